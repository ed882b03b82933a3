/*
 * StatusPushButton runs mouse events through PushState. It renders normal, hover, pressed and
 * disabled frames side by side into one cached surface four widths wide, and drawing copies the
 * frame at push_.state × width. Subclasses fill in each frame through DrawStripFrame and
 * DrawOverlay. UpgradeButton adds a red badge when status_ is non-zero. DownloadButton draws a
 * single progress frame instead of the strip while progress_ is above 0. The cache is redrawn only
 * when UpdateMemDC returns true.
 */
#include "pelta/keyboard/status_buttons.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

namespace {
std::u16string Percent(int value) {
    const std::string text = std::to_string(value) + "%";
    return std::u16string(text.begin(), text.end());
}
} // namespace

// --- shared push behaviour ---------------------------------------------------------------------

StatusPushButton::StatusPushButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                                   int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    hAlign_ = 1;
    // Starts in the normal frame, or in the disabled frame when created disabled.
    push_.state = PushState::ForEnabled(enabled);
}

void StatusPushButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // Enabling always returns to the normal frame, even with the pointer over the button; hover
    // comes back on the next move.
    push_.state = PushState::ForEnabled(enabled);
    UpdateControl(0, 0);
}

long StatusPushButton::Apply(PushEvent event, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    // A disabled button keeps its state, sends nothing and leaves the cursor alone.
    const PushTransition step = push_.Next(event, enabled_ != 0, inside);
    const bool changed = step.state != push_.state;
    push_.state = step.state;
    if (manager_ && step.cursor != CursorKind::Unset) manager_->SetCursor(step.cursor);
    // Repaints only when the frame index changed.
    if (changed) UpdateControl(0, 0);
    // Sent after the new state is stored, so a handler already sees it; wParam and lParam are 0.
    if (step.notify) SendMessageW(step.notify, 0, 0);
    return inside ? 1 : 0;
}

long StatusPushButton::OnControlMouseMove(unsigned, CPoint pt) { return Apply(PushEvent::Move, pt); }
long StatusPushButton::OnControlLButtonDown(unsigned, CPoint pt) { return Apply(PushEvent::Press, pt); }
long StatusPushButton::OnControlLButtonUp(unsigned, CPoint pt) { return Apply(PushEvent::Release, pt); }

void StatusPushButton::RenderPushFrames(cairo_t* cache, cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    const FontSpec font = GetFontSpec();
    for (int i = 0; i < 4; ++i) {
        // Frame i starts at x = i × w, e.g. with w 80 the pressed frame covers 160–240.
        const CRect frame = CRect::FromSize(i * w, 0, w, h);
        KeyboardDraw::CopyBackground(cache, screen, rect_, frame.left);
        DrawStripFrame(cache, i, frame);
        if (!title_.empty()) {
            // The pressed title is shifted one pixel right and down; the disabled title is drawn
            // grey.
            const CRect box = i == 2 ? frame.Offset(1, 1) : frame;
            MRender::DrawText(cache, box, title_, i == 3 ? 0xFF808080 : textColour_, font, {1, 4});
        }
        DrawOverlay(cache, frame);
    }
}

// --- UpgradeButton -----------------------------------------------------------------------------

UpgradeButton::UpgradeButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                             int enabled)
    : StatusPushButton(parent, id, rect, title, visible, enabled) {}

void UpgradeButton::SetUpgradeStatus(int status) {
    // Repaints only when the status changes.
    if (status == status_) return;
    status_ = status;
    UpdateControl(1, 0);
}

void UpgradeButton::DrawStripFrame(cairo_t* cache, int frame, CRect dest) {
    // A skin frame exactly the button's size is drawn directly; any other size goes through
    // DrawFrameGrid with border_.
    if (frameWidth_ == dest.Width() && frameHeight_ == dest.Height())
        DrawFrame(cache, frame, dest);
    else
        DrawFrameGrid(cache, frame, dest, border_);
}

void UpgradeButton::DrawOverlay(cairo_t* cache, CRect frame) {
    // Status 0 draws no badge; every other value draws the same "1".
    if (status_ == 0) return;
    // A red disc in the top-right corner with "1" on it.
    cairo_save(cache);
    cairo_set_antialias(cache, CAIRO_ANTIALIAS_DEFAULT);
    MRender::SetSource(cache, 0xFFFF0000);
    cairo_new_path(cache);
    // Centre (right − kBadgeSize/2, kBadgeSize/2) with radius kBadgeSize/2, so the disc touches
    // the frame's top and right edges.
    cairo_arc(cache, frame.right - kBadgeSize / 2.0, kBadgeSize / 2.0, kBadgeSize / 2.0, 0, 2 * M_PI);
    cairo_fill(cache);
    cairo_restore(cache);
    FontSpec small = GetFontSpec();
    small.sizePx = 8;
    MRender::DrawText(cache, CRect::FromSize(frame.right - 15, 1, kBadgeSize, kBadgeSize), u"1", textColour_, small,
                      {1, 4});
}

void UpgradeButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // One cache holds all four frames.
    if (UpdateMemDC(4 * w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        RenderPushFrames(cache.get(), cr);
        cairo_surface_flush(GetMemSurface());
    }
    // The source x picks the frame: pressed with w 80 reads from x 160.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, push_.state * w, 0, w, h);
}

// --- DownloadButton ----------------------------------------------------------------------------

DownloadButton::DownloadButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                               int enabled)
    : StatusPushButton(parent, id, rect, title, visible, enabled) {}

void DownloadButton::SetDownloadProcess(int percent) {
    // Below 0 reads as "not downloading"; above 100 would paint past the button.
    percent = std::clamp(percent, 0, 100);
    if (percent == progress_) return;
    progress_ = percent;
    UpdateControl(1, 0);
}

int DownloadButton::SetIconImage(const char16_t* file, int count) {
    std::unique_ptr<Image> image = KeyboardDraw::LoadSkinImage(file ? file : u"");
    // Rejects a missing image, a count of 0 or less, and an image narrower than count (e.g. 30
    // pixels for 40 icons); on failure the previous icon stays and 0 is returned.
    if (!image || count <= 0 || image->Width() / count == 0) return 0;
    icon_ = std::move(image);
    iconCount_ = count;
    return 1;
}

// Download frames always go through the grid, whatever their size.
void DownloadButton::DrawStripFrame(cairo_t* cache, int frame, CRect dest) { DrawFrameGrid(cache, frame, dest, border_); }

void DownloadButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    const bool progress = progress_ > 0;
    // The cache asked for is one width in progress mode and four widths in push mode.
    if (UpdateMemDC(progress ? w : 4 * w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        if (progress) {
            const CRect whole(0, 0, w, h);
            KeyboardDraw::CopyBackground(cache.get(), cr, rect_, 0);
            DrawFrameGrid(cache.get(), 0, whole, border_);
            // The filled part scales with the percentage, e.g. w 120 at 45% is 54 pixels of frame
            // 1 over frame 0.
            const int filled = w * progress_ / 100;
            if (filled > 0) DrawFrameGrid(cache.get(), 1, CRect(0, 0, filled, h), border_);
            MRender::DrawText(cache.get(), whole, Percent(progress_), textColour_, GetFontSpec(), {1, 4});
        } else {
            RenderPushFrames(cache.get(), cr);
        }
        cairo_surface_flush(GetMemSurface());
    }
    // Progress mode has only one frame, so it always reads from x 0.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, progress ? 0 : push_.state * w, 0, w, h);
}

void RegisterStatusButtons() {
    // Unlike RegisterPlain, these makers pass the title and enabled flag through to the
    // constructor.
    ControlFactory::Register(u"UpgradeButton", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                  int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<UpgradeButton>(parent, id, rect, title, visible, enabled);
    });
    ControlFactory::Register(u"DownloadButton", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                   int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<DownloadButton>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
