// PaintManager's drawing half: merged invalidation, the off-screen frame, background and overlay.
#include <algorithm>
#include <chrono>

#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/timer_service.h"
#include "pelta/core/window.h"

namespace Pelta {

namespace {
// Paints are at least this far apart, so a storm of invalidations costs one frame per period.
constexpr int64_t kMinFrameNs = 15'000'000;

// Monotonic nanoseconds, so frame spacing is not thrown off by wall-clock changes.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Set while the control that keeps a backdrop passes its own update up to the window: what that
// invalidates changed above the backdrop, not beneath it.
thread_local bool tlOwnerUpdate = false;

// Example: outer (0,0,100,100) contains inner (10,10,50,50), because their intersection is inner
// itself.
bool Contains(CRect outer, CRect inner) { return outer.Intersect(inner) == inner; }
} // namespace

PaintManager::OwnerUpdateScope::OwnerUpdateScope() { tlOwnerUpdate = true; }
// The flag is per thread, so only invalidations made on the thread holding the scope count as
// owner updates.
PaintManager::OwnerUpdateScope::~OwnerUpdateScope() { tlOwnerUpdate = false; }

void PaintManager::Invalidate() { InvalidateRect(GetClientRect()); }

void PaintManager::InvalidateRect(CRect area, int) {
    if (!hwnd_) return;
    // A layered window is always redrawn whole.
    if (layered_) area = GetClientRect();
    {
        std::lock_guard lock(dirtyLock_);
        // dirty_ is the union of every rectangle since the last Paint. dirtyLock_ guards it
        // because Paint swaps it out under the same lock.
        dirty_ = dirty_.Union(area);
        // Only a change that touches the owner's recorded place, outside an owner update, makes
        // the kept copy stale.
        if (!tlOwnerUpdate && area.Intersects(backdropArea_)) beneathChanged_ = true;
    }
    SchedulePaint();
}

void PaintManager::SchedulePaint() {
    // Only the first invalidation after a Paint schedules one. Later ones just grow dirty_ until
    // that paint runs.
    if (paintPending_.exchange(true)) return;
    const HWND hwnd = hwnd_;
    // Example: the last paint was 5 ms ago, so wait is 10,000,000 ns and the timer gets 11 ms. The
    // added millisecond keeps it from firing before the 15 ms period ends.
    const int64_t wait = lastPaintNs_ + kMinFrameNs - NowNs();
    if (wait <= 0) {
        WindowSystem::PostToInstalled({hwnd, WM_PAINT, 0, 0});
        return;
    }
    // A paint done at once clears paintPending_ while the timer is still on its way; that timer's
    // paint serves the next invalidation too, so a window never has more than one.
    if (paintTimerPending_->exchange(true)) return;
    TimerService::Instance().Start(static_cast<unsigned>(wait / 1'000'000 + 1),
                                   [hwnd, pending = paintTimerPending_] {
                                       pending->store(false);
                                       WindowSystem::PostToInstalled({hwnd, WM_PAINT, 0, 0});
                                   },
                                   true);
}

void PaintManager::Resize() {
    // Dropping the surface makes ComposeFrame create one of the new size and compose the whole
    // client.
    offscreen_.reset();
    Invalidate();
}

void PaintManager::Paint() {
    // Cleared before the dirty area is taken, so an invalidation in between schedules a paint.
    paintPending_ = false;
    // The owner's rect is read here and stored as backdropArea_ under the lock. Invalidations from
    // then on are tested against where the owner sits in this frame.
    MControl* owner = backdropOwner_.load();
    const CRect ownerRect = owner ? owner->GetRect() : CRect{};
    CRect area;
    bool beneathChanged = false;
    {
        std::lock_guard lock(dirtyLock_);
        area = dirty_;
        dirty_ = {};
        beneathChanged = beneathChanged_;
        beneathChanged_ = false;
        // From here on, a change beneath the owner's place is a change beneath what this paint copies.
        backdropArea_ = ownerRect;
    }
    if (beneathChanged) backdropValid_ = false;
    // The dirty area has already been taken, so a minimised window simply paints nothing.
    if (!window_ || window_->IsIconic()) return;
    area = area.Intersect(GetClientRect());
    if (area.IsRectEmpty()) return;
    ComposeFrame(area, false);
    // Only the dirty part is copied to the screen; the rest of offscreen_ keeps the previous
    // frame.
    if (window_->Native()) window_->Native()->Present(offscreen_.get(), area);
    // Recorded after presenting, as the start of the next 15 ms spacing.
    lastPaintNs_ = NowNs();
    ++paints_;
}

// Passing true marks everything beneath as changed, so this composition never reuses the kept
// copy.
void PaintManager::Compose(CRect area) { ComposeFrame(area, true); }

void PaintManager::ComposeFrame(CRect area, bool beneathChanged) {
    const CRect client = GetClientRect();
    if (client.IsRectEmpty()) return;
    // A missing surface, or one of another size, is replaced. A new surface holds nothing, so the
    // whole client is composed and the copy is invalidated.
    if (!offscreen_ || cairo_image_surface_get_width(offscreen_.get()) != client.Width() ||
        cairo_image_surface_get_height(offscreen_.get()) != client.Height()) {
        offscreen_ = CreateArgbSurface(client.Width(), client.Height());
        area = client;
        beneathChanged = true;
    }
    if (!offscreen_) return;
    if (beneathChanged) backdropValid_ = false;
    ContextPtr holder(cairo_create(offscreen_.get()));
    cairo_t* cr = holder.get();
    // Drawing is clipped to the dirty area, or to the whole client for a layered window.
    const CRect clip = layered_ ? client : area;
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    drawStack_.clear();
    // Only what contained the owner when it was copied is entered; the copy stands for the rest.
    overBackdrop_ = CanComposeOverBackdrop(clip);
    // Without the copy, the area is cleared to transparent and the background drawn. With the
    // copy, both are left out: CanComposeOverBackdrop only allows a clip inside the copied rect,
    // and BeforeDraw pastes the copy there.
    if (!overBackdrop_) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        DrawBackground(cr);
    }
    // Areas are drawn before controls, so controls cover them.
    for (MControl* c : GetAreas()) c->Draw(cr, clip);
    for (MControl* c : GetControls()) c->Draw(cr, clip);
    // BeforeDraw resets overBackdrop_ when it reaches the owner, so still being set means nothing
    // below the owner was redrawn. The context is freed before composing again. The second pass
    // has the copy marked invalid, so it cannot recurse further.
    if (overBackdrop_) {
        // The owner was not reached (its container does not enclose it): compose the whole way.
        overBackdrop_ = false;
        backdropValid_ = false;
        holder.reset();
        ComposeFrame(area, true);
        return;
    }
    // The custom painter and then the overlay come last, over every control.
    if (painter_) painter_(cr);
    DrawOverlay(cr);
    cairo_surface_flush(offscreen_.get());
}

// --- kept backdrop ----------------------------------------------------------------------------

PaintManager::DrawScope::DrawScope(PaintManager* manager, MControl* control) : manager_(manager) {
    // drawStack_ holds the chain of controls being drawn at this moment. BeforeDraw saves it as
    // the path to the owner.
    if (manager_) manager_->drawStack_.push_back(control);
}

PaintManager::DrawScope::~DrawScope() {
    if (manager_ && !manager_->drawStack_.empty()) manager_->drawStack_.pop_back();
}

void PaintManager::KeepBackdrop(MControl* control) {
    // Setting the same owner again keeps its copy. A null control always clears the owner and its
    // copy.
    if (control && backdropOwner_.load() == control) return;
    backdropOwner_ = control;
    backdropValid_ = false;
    backdrop_.reset();
    std::lock_guard lock(dirtyLock_);
    // backdropArea_ stays empty until the next Paint records the new owner's place.
    // beneathChanged_ forces that Paint to drop any copy.
    backdropArea_ = {};
    beneathChanged_ = true;
}

bool PaintManager::CanComposeOverBackdrop(CRect area) const {
    const MControl* owner = backdropOwner_.load();
    // Reuse needs a valid copy of a visible owner that has not moved or resized, a window that is
    // not layered, and a clip inside the copy. Example: copy at (10,10,110,60) with clip
    // (20,20,50,40) reuses it; clip (0,0,50,40) does not.
    return owner && backdropValid_ && backdrop_ && !layered_ && owner->IsVisible() && owner->IsParentVisible() &&
           owner->GetRect() == backdropRect_ && Contains(backdropRect_, area);
}

PaintManager::DrawStep PaintManager::BeforeDraw(MControl* control, cairo_t* cr, CRect clip) {
    MControl* owner = backdropOwner_.load(std::memory_order_relaxed);
    if (!owner) return DrawStep::kDraw;
    if (control == owner) {
        const CRect r = control->GetRect();
        // When composing over the copy, it is pasted at the owner's place with SOURCE, replacing
        // the pixels there, and the owner then draws over it.
        if (overBackdrop_) {
            overBackdrop_ = false;
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, backdrop_.get(), r.left, r.top);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_fill(cr);
            cairo_restore(cr);
            ++backdropPaints_;
        } else if (cairo_get_target(cr) == offscreen_.get() && Contains(clip, r) && !r.IsRectEmpty()) {
            // Everything beneath the owner is drawn now and nothing of it yet: copy it.
            if (!backdrop_ || cairo_image_surface_get_width(backdrop_.get()) != r.Width() ||
                cairo_image_surface_get_height(backdrop_.get()) != r.Height())
                backdrop_ = CreateArgbSurface(r.Width(), r.Height());
            if (backdrop_) {
                // The copy is taken only while drawing straight to offscreen_ with the owner
                // wholly inside the clip, so it holds complete pixels. Pending drawing is flushed
                // first so the copy reads them.
                cairo_surface_flush(offscreen_.get());
                ContextPtr copy(cairo_create(backdrop_.get()));
                cairo_set_operator(copy.get(), CAIRO_OPERATOR_SOURCE);
                // The offset puts the owner's top-left corner at the copy's origin.
                cairo_set_source_surface(copy.get(), offscreen_.get(), -r.left, -r.top);
                cairo_paint(copy.get());
                cairo_surface_flush(backdrop_.get());
                backdropRect_ = r;
                // The path lists the controls whose drawing enclosed the owner at the time of the
                // copy.
                backdropPath_ = drawStack_;
                backdropValid_ = true;
            }
        }
        return DrawStep::kDraw;
    }
    // Outside a copy-reusing pass, or once the owner has been reached, every control draws.
    if (!overBackdrop_) return DrawStep::kDraw;
    // Before the owner is reached, controls that enclosed it descend toward it. All others are
    // skipped, since their pixels are already in the copy.
    return std::find(backdropPath_.begin(), backdropPath_.end(), control) != backdropPath_.end() ? DrawStep::kDescend
                                                                                                : DrawStep::kSkip;
}

void PaintManager::DrawBackground(cairo_t* cr) {
    const CRect client = GetClientRect();
    if (background_) {
        // Only the image's first frame is drawn.
        cairo_surface_t* image = background_->Frame(0);
        // In frame mode the image is drawn across the whole client with backValue_. Otherwise it
        // is drawn once, at its own size, at the origin.
        if (backMode_ == BACK_MODE_FRAME)
            MRender::DrawImageFrame(cr, image, client, 0, 0, background_->Width(), background_->Height(), backValue_);
        else
            MRender::DrawImage(cr, image, CRect::FromSize(0, 0, background_->Width(), background_->Height()), 0, 0,
                               background_->Width(), background_->Height());
        return;
    }
    // Without an image, the client is filled with the border colour. Its inside, one pixel in, is
    // then filled with the inner colour, leaving a one-pixel border. SOURCE replaces the pixels
    // rather than blending.
    MRender::DrawColor(cr, client, ArgbFromColorref(border_, 254));
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    MRender::SetSource(cr, ArgbFromColorref(inner_, 254));
    const CRect inner = client.Inflate(-1);
    cairo_rectangle(cr, inner.left, inner.top, inner.Width(), inner.Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- overlay ----------------------------------------------------------------------------------

void PaintManager::DrawOverlay(cairo_t* cr) {
    // A nearly faded overlay (alpha 10 or less) or one without text draws nothing.
    if (overlayAlpha_ <= 10 || overlayText_.empty()) return;
    const CRect box = overlayRect_;
    const double a = overlayAlpha_ / 255.0;
    cairo_save(cr);
    // The box is drawn into a group and painted with a single alpha, so all its parts fade
    // together instead of each blending on its own.
    cairo_push_group(cr);
    MRender::DrawColor(cr, box, 0xFFE6E6E6);
    MRender::DrawColor(cr, box.Inflate(-2), 0xFFFEFEFE);
    const FontSpec font{DefaultFamily(), 12, FontStyleRegular};
    if (!overlayHasProgress_) {
        MRender::DrawText(cr, CRect::FromSize(box.left + 5, box.top + 5, 190, 50), overlayText_, 0xFF050505, font,
                          {0, 4, true});
    } else {
        MRender::DrawText(cr, CRect{box.left, box.top, box.right, box.top + 30}, overlayText_, 0xFF050505, font, {1, 4});
        MRender::DrawColor(cr, CRect{box.left + 10, box.bottom - 15, box.right - 20, box.bottom - 14}, 0xC8C8C8C8);
        // Example: a 220-pixel box at 50 percent gives a bar (220 - 20) * 50 / 100 = 100 pixels
        // wide.
        const int width = (box.Width() - 20) * std::clamp(shownProgress_, 0, 100) / 100;
        MRender::DrawColor(cr, CRect::FromSize(box.left + 10, box.bottom - 16, width, 3), 0xFEFFE100);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, a);
    cairo_restore(cr);
}

void PaintManager::StartFade() {
    if (!window_) return;
    window_->KillTimer(TIMER_MESSAGE_FADE);
    // The fade starts only once the hold timer fires, 3000 ms from now.
    window_->SetTimer(TIMER_MESSAGE_HOLD, 3000);
}

void PaintManager::SetMessage(const std::u16string& text, CRect rect, MsgLevel level) {
    if (!window_) return;
    window_->KillTimer(TIMER_MESSAGE_HOLD);
    window_->KillTimer(TIMER_MESSAGE_FADE);
    overlayAlpha_ = 255;
    overlayText_ = text;
    overlayLevel_ = level;
    overlayHasProgress_ = false;
    shownProgress_ = targetProgress_ = 0;
    // Default box: 200 wide, centred, 58 tall, ending two pixels above the bottom, then moved by
    // overlayOffset_. Example: a client 800 wide gives left 300.
    if (rect.IsRectEmpty()) {
        const CRect c = GetClientRect();
        const int left = (c.Width() - 200) / 2;
        rect = CRect{left, c.bottom - 60, left + 200, c.bottom - 2}.Offset(0, overlayOffset_);
    }
    overlayRect_ = rect;
    InvalidateRect(rect);
    window_->SetTimer(TIMER_MESSAGE_HOLD, 3000);
}

void PaintManager::SetProgress(int percent, const std::u16string& text, CRect rect) {
    // Repeating the current target does nothing.
    if (!window_ || percent == targetProgress_) return;
    // A run starting anew (under 5 percent) cancels any hold or fade left from an earlier message.
    if (percent < 5) {
        window_->KillTimer(TIMER_MESSAGE_HOLD);
        window_->KillTimer(TIMER_MESSAGE_FADE);
    }
    overlayAlpha_ = 255;
    overlayText_ = text;
    overlayHasProgress_ = true;
    targetProgress_ = percent;
    if (rect.IsRectEmpty()) {
        const CRect c = GetClientRect();
        rect = CRect{0, c.bottom - 60, c.right, c.bottom - 2};
    }
    overlayRect_ = rect;
    // A rise of under 6 shows at once, and so does any fall. A larger rise animates through
    // TIMER_PROGRESS, 2 percent every 10 ms. Example: shown 10 with target 40 takes 15 ticks.
    if (targetProgress_ - shownProgress_ < 6) {
        shownProgress_ = targetProgress_;
        if (shownProgress_ >= 100) StartFade();
    } else {
        window_->SetTimer(TIMER_PROGRESS, 10);
    }
    InvalidateRect(rect);
}

} // namespace Pelta
