/*
 * Implements PaintManager's window setup, control ownership, focus order, update widening,
 * teardown, and its lazily made tooltip, balloon and shadow windows. Controls live in two lists:
 * areas (kind 0) and controls (kind 1). Every path that takes a control out of a list runs
 * ForgetControl before the control can be destroyed, so hover, focus, drag, tooltip, timer and
 * backdrop state never point at a freed control. Destruction waits in graveyard_ while a message
 * is being dispatched. DestroyData, which the destructor also runs, releases all of it.
 */
#include "pelta/core/paint_manager.h"

#include <algorithm>

#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/shadow.h"
#include "pelta/core/manager.h"
#include "pelta/core/text.h"
#include "pelta/core/tooltip.h"
#include "pelta/core/window.h"

namespace Pelta {

PaintManager::PaintManager() = default;

PaintManager::~PaintManager() { DestroyData(); }

void PaintManager::Init(MWindow* window, MObject* owner) {
    window_ = window;
    owner_ = owner;
    hwnd_ = window ? window->GetSafeHwnd() : 0;
    const std::filesystem::path fonts = Manager::GetResourceFolder() / "font";
    // Each window registers the bundled fonts from the resource folder's "font" sub-folder, so
    // SetResourceFolder must run before Init to take effect here.
    fonts_.AddTempFont("SourceHanSansCN-Regular", fonts / "SourceHanSansCN-Regular.otf");
    fonts_.AddTempFont("Arial", fonts / "Arial.ttf");
    scrollV_ = 102;
    scrollH_ = 101;
    initialized_ = true;
}

CRect PaintManager::GetClientRect() const { return window_ ? window_->GetClientRect() : CRect{}; }
CRect PaintManager::GetWindowRect() const { return window_ ? window_->GetWindowRect() : CRect{}; }
CSize PaintManager::GetClientSize() const {
    const CRect r = GetClientRect();
    return {r.Width(), r.Height()};
}

void PaintManager::SetWindowMaxSize(int w, int h) {
    maxSize_ = {w, h};
    // Both limits are passed each time, so setting one keeps the other as last stored.
    if (window_ && window_->Native()) window_->Native()->SetSizeLimits(minSize_, maxSize_);
}

void PaintManager::SetWindowMixSize(int w, int h) {
    minSize_ = {w, h};
    if (window_ && window_->Native()) window_->Native()->SetSizeLimits(minSize_, maxSize_);
}

void PaintManager::SetCapture() {
    // captured_ keeps repeated calls from capturing twice. The flag is still set when there is no
    // window.
    if (window_ && !captured_) window_->SetCapture();
    captured_ = true;
}

void PaintManager::ReleaseCapture() {
    if (window_ && captured_) window_->ReleaseCapture();
    captured_ = false;
}

void PaintManager::SetBackColor(COLORREF inner, COLORREF border) {
    inner_ = inner;
    border_ = border;
    Invalidate();
}

void PaintManager::SetBackMode(enumBackMode mode, int value) {
    backMode_ = mode;
    backValue_ = value;
    Invalidate();
}

int PaintManager::LoadBKImage(const std::u16string& file) {
    // The file name is relative to the current skin folder. On failure the previous background
    // stays and 0 is returned.
    std::unique_ptr<Image> image = Image::LoadFromFile(Manager::GetSkinFolder() / ToUtf8(file));
    if (!image) return 0;
    background_ = std::move(image);
    Invalidate();
    return 1;
}

void PaintManager::SetCursor(CursorKind cursor) {
    if (window_ && window_->Native()) window_->Native()->SetCursor(cursor);
}

std::string PaintManager::DefaultFamily() { return fonts_.FindTempFont().value_or(""); }

// --- controls ---------------------------------------------------------------------------------

MControl* PaintManager::CreateControl(unsigned kind, MObject* parent, const std::u16string& className, unsigned id,
                                      CRect rect, const std::u16string& text, int p1, int p2) {
    // Any other kind would leave the control owned by no list.
    if (kind > 1) return nullptr;
    std::unique_ptr<MControl> control =
        ControlFactory::Create(className, ControlFactory::Dialog, parent, id, rect, text, p1, p2);
    if (!control) return nullptr;
    control->SetManager(this);
    return AddControl(std::move(control), kind);
}

MControl* PaintManager::AddControl(std::unique_ptr<MControl> control, unsigned kind) {
    MControl* raw = control.get();
    if (!raw || kind > 1) return nullptr;
    if (raw->GetManager() != this) raw->SetManager(this);
    (kind == 0 ? areas_ : controls_).Add(std::move(control));
    InvalidateRect(raw->GetRect());
    return raw;
}

int PaintManager::RemoveControl(MControl* control) {
    std::unique_ptr<MControl> owned = controls_.Take(control);
    if (!owned) owned = areas_.Take(control);
    if (!owned) return 0;
    // The rect is read before ownership moves into DeleteLater, because owned may be destroyed
    // there.
    const CRect where = owned->GetRect();
    ForgetControl(control);
    DeleteLater(std::move(owned));
    InvalidateRect(where);
    return 1;
}

std::unique_ptr<MControl> PaintManager::TakeControl(MControl* control, unsigned* kind) {
    // Defaults to 1 and becomes 0 only when the control was found in areas_.
    unsigned from = 1;
    std::unique_ptr<MControl> owned = controls_.Take(control);
    if (!owned) {
        owned = areas_.Take(control);
        from = 0;
    }
    if (!owned) return nullptr;
    ForgetControl(control);
    InvalidateRect(owned->GetRect());
    if (kind) *kind = from;
    return owned;
}

void PaintManager::RemoveAllControls() {
    // Both lists are emptied before anything is forgotten, so lookups during ForgetControl no
    // longer find these controls.
    std::vector<std::unique_ptr<MControl>> areas = areas_.TakeAll(), controls = controls_.TakeAll();
    for (auto* list : {&areas, &controls})
        for (auto& c : *list) {
            ForgetControl(c.get());
            DeleteLater(std::move(c));
        }
}

void PaintManager::ForgetControl(MControl* control) {
    // Runs over the control and its whole subtree, since children can hold hover, focus or timers
    // too.
    control->ForEachInTree([this](MControl* c) {
        if (backdropOwner_.load() == c) KeepBackdrop(nullptr);
        if (hover_ == c) hover_ = nullptr;
        if (focus_ == c) {
            c->SetControlFocus(0);
            focus_ = nullptr;
        }
        if (dragControl_ == c) dragControl_ = nullptr, dragging_ = false;
        // A tooltip owner of 0 means none. Otherwise it is matched by control ID, not by pointer.
        if (tooltipOwner_ != 0 && tooltipOwner_ == static_cast<int>(c->GetControlID())) ClearTooltip();
        DeleteFSTimer(c);
        KillTimer(c);
    });
}

void PaintManager::DeleteLater(std::unique_ptr<MControl> control) {
    // dispatchDepth_ above zero means a message is being routed and may still hold this control,
    // so it is parked until routing ends.
    if (dispatchDepth_ > 0)
        graveyard_.push_back(std::move(control));
    // Otherwise it goes now, with the unique_ptr.
}

void PaintManager::SetFocusControl(MControl* control) {
    if (focus_ == control) return;
    // The old control loses focus before the new one gains it. Passing nullptr just clears focus.
    if (focus_) focus_->SetControlFocus(0);
    focus_ = control;
    if (focus_) focus_->SetControlFocus(1);
}

namespace {
bool Focusable(const MControl* c) { return c->IsVisible() && c->IsEnabled() && c->IsTabStop(); }
} // namespace

MControl* PaintManager::GetNextFocusableControl() const {
    // Only top-level controls are cycled, never areas.
    const std::vector<MControl*> list = GetControls();
    if (list.empty()) return nullptr;
    const auto at = std::find(list.begin(), list.end(), focus_);
    // With no focused control in the list, start is the last index, so the first step wraps to
    // index 0. With 3 controls and focus at 1, indices 2, 0, 1 are tried. The focused control
    // itself comes last, so it is returned when it is the only focusable one.
    const size_t start = at == list.end() ? list.size() - 1 : static_cast<size_t>(at - list.begin());
    for (size_t step = 1; step <= list.size(); ++step) {
        MControl* c = list[(start + step) % list.size()];
        if (Focusable(c)) return c;
    }
    return nullptr;
}

MControl* PaintManager::GetPrevFocusableControl() const {
    const std::vector<MControl*> list = GetControls();
    if (list.empty()) return nullptr;
    const auto at = std::find(list.begin(), list.end(), focus_);
    // With no focus, start 0 makes the first step land on the last control. Adding list.size()
    // before subtracting keeps the unsigned index from wrapping below zero.
    const size_t start = at == list.end() ? 0 : static_cast<size_t>(at - list.begin());
    for (size_t step = 1; step <= list.size(); ++step) {
        MControl* c = list[(start + list.size() - step) % list.size()];
        if (Focusable(c)) return c;
    }
    return nullptr;
}

// --- messages ---------------------------------------------------------------------------------

long PaintManager::OnControlUpdate(CRect area, int changed, MControl* control) {
    // Only the changed control's cache is marked stale here. Siblings are handled below.
    if (changed && control) control->SetUpdate(0);
    // Later siblings are drawn on top of the area: their caches are stale too.
    CRect widened = area;
    bool after = false;
    // Areas then controls form one drawing order. A null control never sets after, so only the
    // given area is invalidated.
    for (const auto& list : {GetAreas(), GetControls()})
        for (MControl* c : list) {
            if (c == control) {
                after = true;
            } else if (after && c->IsVisible() && c->GetRect().Intersects(area)) {
                c->SetUpdate(0);
                // The whole sibling rect is added, since its stale cache must be redrawn entirely.
                widened = widened.Union(c->GetRect());
            }
        }
    InvalidateRect(widened);
    return 0;
}

void PaintManager::DestroyData() {
    // Timers stop first, so no tick or timer callback reaches controls that are being torn down.
    KillMTimer();
    RKTimer::KillTimer();
    ClearTimers();
    if (tooltip_) tooltip_.reset();
    balloon_.reset();
    shadow_.reset();
    hover_ = focus_ = dragControl_ = nullptr;
    {
        // tickList_ is shared with the animation timer's thread, hence the lock.
        std::lock_guard lock(tickLock_);
        tickList_.clear();
    }
    background_.reset();
    offscreen_.reset();
    KeepBackdrop(nullptr);
    RemoveAllControls();
    // While dispatching, the graveyard is left for the end of dispatch so that routing code still
    // holding a control stays valid.
    if (dispatchDepth_ == 0) graveyard_.clear();
    images_.ClearImgResInfo();
    fonts_.ClearTempFont();
    // Cleared last, after RemoveAllControls, whose ForgetControl calls still use the window.
    hwnd_ = 0;
    window_ = nullptr;
}

// --- tooltip ----------------------------------------------------------------------------------

// The tip follows the pointer, so the owner's area is not needed to place it.
int PaintManager::SetTooltip(const std::u16string& text, CRect) {
    if (!window_) return 0;
    // Empty text only hides the tip and counts as success.
    if (text.empty()) {
        if (tooltip_) tooltip_->Activate(false);
        return 1;
    }
    if (!tooltip_) {
        tooltip_ = std::make_unique<TooltipWnd>();
        if (!tooltip_->CreateFor(*window_)) {
            // A tip window that could not be created is dropped, so the next call tries again.
            tooltip_.reset();
            return 0;
        }
    }
    tooltip_->SetText(text);
    const CPoint cursor = WindowSystem::Current().CursorPos();
    // The tip is placed 20 pixels below the pointer.
    tooltip_->Activate(true, {cursor.x, cursor.y + 20});
    return 1;
}

void PaintManager::ClearTooltip() {
    if (tooltip_) {
        tooltip_->SetText(u"");
        tooltip_->Activate(false);
    }
    tooltipOwner_ = 0;
}

// --- balloon tip and shadow -------------------------------------------------------------------

void PaintManager::SetAirBladderMsg(const std::u16string& text, CPoint anchor, int type, int mode) {
    if (!window_) return;
    if (!balloon_) {
        balloon_ = std::make_unique<MAirBladder>();
        if (!balloon_->CreateFor(*window_)) {
            balloon_.reset();
            return;
        }
    }
    const int before = balloon_->ChangeCount();
    balloon_->SetAirBladderMsg(text, anchor, static_cast<AIRBLADDER_TYPE>(type), static_cast<AIRBLADDER_MODE>(mode));
    // The balloon is shown only when the call moved its change count, so repeating the same
    // message does not re-show it.
    if (balloon_->ChangeCount() != before) balloon_->ShowAirBladder(1, 0);
}

int PaintManager::ShowAirBladder(int show, int ownerId) { return balloon_ ? balloon_->ShowAirBladder(show, ownerId) : 0; }

void PaintManager::CreateShadow(int show) {
    if (!shadow_) {
        shadow_ = std::make_unique<MShadow>();
        // On failure shadow_ stays empty, so every shadow setter below returns 0 until
        // CreateShadow succeeds.
        if (!shadow_->Create(this)) {
            shadow_.reset();
            return;
        }
    }
    shadow_->ShowShadow(show);
}

int PaintManager::SetShadowShow(int show) { return shadow_ ? (shadow_->ShowShadow(show), 1) : 0; }
int PaintManager::DisableShadow(int disable) { return shadow_ ? (shadow_->DisableShadow(disable), 1) : 0; }
int PaintManager::SetShadowColor(COLORREF c) { return shadow_ ? shadow_->SetColor(c) : 0; }
int PaintManager::SetShadowImage(const std::u16string& file, CRect corner) {
    return shadow_ ? shadow_->SetImage(file, corner) : 0;
}
int PaintManager::SetSize(int size) { return shadow_ ? shadow_->SetSize(size) : 0; }
int PaintManager::SetSharpness(unsigned sharpness) { return shadow_ ? shadow_->SetSharpness(sharpness) : 0; }
int PaintManager::SetDarkness(unsigned darkness) { return shadow_ ? shadow_->SetDarkness(darkness) : 0; }
int PaintManager::SetPosition(int x, int y) { return shadow_ ? shadow_->SetPosition(x, y) : 0; }
void PaintManager::UpdateShadow() {
    if (shadow_) shadow_->Update();
}

} // namespace Pelta
