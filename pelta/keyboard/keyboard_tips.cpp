/*
 * Builds, positions and paints the tip window. The skin background picture is loaded once at
 * construction. SetAirBladderMsg stores the key name, title, text and anchor; when any of them
 * changed and the name is non-empty, it moves the window and calls Draw. Draw renders the whole
 * window into a fresh ARGB surface and presents it. OnWindowMessage hides the window when the hide
 * timer fires and redraws it on every paint.
 */
#include "pelta/keyboard/keyboard_tips.h"

#include "pelta/core/image.h"
#include "pelta/core/manager.h"

namespace Pelta {

namespace {
// The library's own font: the process font when one is set, else the default sans family.
FontSpec TipFont(int size) { return {"", size, FontStyleRegular}; }
} // namespace

CKeyboardTips::CKeyboardTips() : background_(Image::LoadFromFile(Manager::GetSkinFolder() / "img_tip_bk.png")) {}

CKeyboardTips::~CKeyboardTips() { DestroyWindow(); }

bool CKeyboardTips::CreateFor(MWindow& owner) {
    // A tool window takes no focus and no task-bar entry; as a tooltip-kind window it stays above.
    return Create(owner.GetSafeHwnd(), u"KeyboardTip Window", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_LAYERED,
                  CRect::FromSize(0, 0, kWidth, kHeight)) != 0;
}

bool CKeyboardTips::SetAirBladderMsg(const std::u16string& name, const std::u16string& title,
                                     const std::u16string& text, int x, int y) {
    // Repeated hover updates for the same key and point return here without moving or repainting
    // the window.
    if (name == name_ && title == title_ && text == text_ && anchor_ == CPoint{x, y}) return false;
    name_ = name;
    title_ = title;
    text_ = text;
    anchor_ = {x, y};
    // An empty name still replaces the stored texts, but the window keeps its old position and
    // picture.
    if (!name_.empty()) {
        // Centred above the anchor: for anchor (500, 300) the window spans x 405..595 and y
        // 200..300.
        SetWindowPos(CRect::FromSize(x - kWidth / 2, y - kHeight, kWidth, kHeight));
        Draw();
    }
    return true;
}

void CKeyboardTips::Draw() {
    const CRect client = GetClientRect();
    picture_ = CreateArgbSurface(client.Width(), client.Height());
    // The surface is replaced on every call; nothing is drawn without a native window.
    if (!picture_ || !Native()) return;
    ContextPtr cr(cairo_create(picture_.get()));
    const CRect box{0, 0, client.right - 1, client.bottom - 1};
    if (background_)
        MRender::DrawImageFrame(cr.get(), background_->Frame(0), box, 0, 0, background_->Width(), background_->Height(),
                                6);
    else // no skin picture: a plain dark tip rather than nothing
        MRender::DrawRoundRectange(cr.get(), 0.5f, 0.5f, box.Width() - 1.f, box.Height() - 1.f, 3.f, 0xFF505050, 1.f,
                                   true, 0xF0202020);
    if (!name_.empty()) {
        // The three lines share a column inset 10 pixels on each side and start at y 8, 35 and 63.
        const int w = client.Width() - 20;
        const TextFormat centred{1, 4, false};
        MRender::DrawText(cr.get(), CRect::FromSize(10, 8, w, 20), name_, 0xFFC8C8C8, TipFont(14), centred);
        MRender::DrawText(cr.get(), CRect::FromSize(10, 35, w, 20), title_, 0xFFFFFFFF, TipFont(14), centred);
        MRender::DrawText(cr.get(), CRect::FromSize(10, 63, w, 20), text_, 0xFFFFFFFF, TipFont(18), centred);
    }
    cairo_surface_flush(picture_.get());
    Native()->Present(picture_.get(), client);
}

long CKeyboardTips::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    if (msg == WM_TIMER && wParam == kHideTimer) {
        // The timer is killed before hiding, so it fires only once.
        KillTimer(kHideTimer);
        ShowWindow(SW_HIDE);
        return 0;
    }
    if (msg == WM_PAINT) {
        Draw();
        return 0;
    }
    return MWindow::OnWindowMessage(msg, wParam, lParam);
}

} // namespace Pelta
