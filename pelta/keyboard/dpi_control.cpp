/*
 * A selectable tile showing a sensitivity number, with a check box and a colour swatch child made
 * on the first InitControl and re-placed on every rect change. A press checks it and unchecks
 * same-group DPIControl siblings. Child messages are re-sent to the owner before the panel handles
 * them. Both looks, unchecked and checked, are cached side by side, and the half that check_
 * selects is copied out.
 */
#include "pelta/keyboard/dpi_control.h"

#include <algorithm>
#include <string>

#include "pelta/controls/check_button.h"
#include "pelta/core/dialog.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

DPIControl::DPIControl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MPanel(parent, id, rect, title, visible, enabled) {}

CColorButton* DPIControl::GetSwatch() const { return dynamic_cast<CColorButton*>(GetControl(kSwatchId)); }

void DPIControl::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager);
    // The flag stops a second InitControl call from making a second pair of children with ids 30
    // and 31.
    if (childrenMade_) return;
    childrenMade_ = true;
    if (MControl* made = CreateControl(u"CCheckButton", kCheckBoxId, {}, u"", 1, 1))
        if (auto* box = dynamic_cast<CCheckButton*>(made)) {
            box->SetImage(u"btn_checkbox.png", 8);
            box->SetCheck(1);
        }
    if (MControl* made = CreateControl(u"CColorButton", kSwatchId, {}, u"", 1, 1))
        if (auto* swatch = dynamic_cast<CColorButton*>(made)) {
            swatch->SetImage(u"btn_checkbox.png", 4);
            swatch->SetColor(colour_);
            swatch->SetCheck(1);
        }
    LayoutChildren();
}

void DPIControl::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    LayoutChildren();
}

void DPIControl::LayoutChildren() {
    // For rect (100, 50, 220, 130) the check box gets (100, 80, 124, 130), the left 24 pixels, and
    // the swatch gets (200, 85, 220, 125), the right 20.
    if (MControl* box = GetCheckBox()) box->SetRect(CRect(rect_.left, rect_.top + 30, rect_.left + 24, rect_.bottom));
    if (MControl* swatch = GetSwatch())
        swatch->SetRect(CRect(rect_.right - 20, rect_.top + 35, rect_.right, rect_.bottom - 5));
}

void DPIControl::SetDPIValue(int value) {
    if (value == dpi_) return;
    dpi_ = value;
    UpdateControl(1, 0);
}

void DPIControl::SetColor(COLORREF colour) {
    colour_ = colour;
    if (CColorButton* swatch = GetSwatch()) swatch->SetColor(colour); // repaints itself when it changed
}

int DPIControl::SetCheck(int check) {
    if (check != check_) {
        check_ = check;
        UpdateControl(0, 0);
    }
    return 1;
}

void DPIControl::ResetGroupCheck() {
    if (!parent_) return;
    std::vector<MControl*> siblings;
    // Only a parent that is an MDialog or an MControl yields siblings. Any other parent leaves the
    // list empty, so nothing is unchecked.
    if (auto* dialog = dynamic_cast<MDialog*>(parent_); dialog && parent_->IsClass(u"MDialog"))
        siblings = dialog->GetControls();
    else if (auto* control = dynamic_cast<MControl*>(parent_))
        siblings = control->GetControls();
    for (MControl* c : siblings) {
        if (c == this || !c->IsClass(u"DPIControl")) continue;
        auto* other = static_cast<DPIControl*>(c);
        if (other->group_ != group_) continue;
        other->SetCheck(0);
    }
}

long DPIControl::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // lParam 1 marks the check box and 2 the swatch; the child's message still reaches MPanel
    // afterwards.
    if (id == kCheckBoxId) SendMessageW(code, 0, 1);
    if (id == kSwatchId) SendMessageW(code, 0, 2);
    return MPanel::OnMessage(id, code, wParam, lParam);
}

long DPIControl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    // check_ is set directly, and the tile repaints even when it was already checked; nothing is
    // sent to the owner.
    check_ = 1;
    ResetGroupCheck();
    UpdateControl(0, 0);
    return 1;
}

void DPIControl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(2 * w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        cairo_t* c = cache.get();
        FontSpec titleFont = GetFontSpec();
        titleFont.sizePx = std::max(1, titleFont.sizePx - 2);
        const std::string value = std::to_string(dpi_);
        // Frame 0 (x 0 .. w) is the unchecked look and frame 1 (x w .. 2w) the checked one; frame
        // 1 draws the value in a second colour.
        for (int i = 0; i < 2; ++i) {
            const int x = i * w;
            KeyboardDraw::CopyBackground(c, cr, rect_, x);
            DrawFrameGrid(c, i, CRect(x + 22, 35, x + w - 22, h - 5), 4);
            if (title_.empty()) continue;
            MRender::DrawText(c, CRect::FromSize(x, 10, w, 20), title_, textColour_, titleFont, {1, 4});
            MRender::DrawText(c, CRect::FromSize(x + 22, 35, w - 44, 20), std::u16string(value.begin(), value.end()),
                              i == 0 ? textColour_ : 0xFECA5180, GetFontSpec(), {1, 4});
        }
        cairo_surface_flush(GetMemSurface());
    }
    // With w = 120, a checked tile copies cache columns 120 .. 239 and an unchecked one columns 0
    // .. 119.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, check_ ? w : 0, 0, w, h);
}

} // namespace Pelta
