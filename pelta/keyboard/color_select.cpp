/*
 * Shows a column of seven fixed colour swatches in one colour group and reports the one that is
 * checked. The constructor creates the swatches as panel children, and SetControlRect places them.
 * A press on any swatch makes OnMessage find the first checked swatch and send NOTIFY_COLOR with
 * its index and colour before passing the press on.
 */
#include "pelta/keyboard/color_select.h"

#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/keyboard/color_button.h"

namespace Pelta {

CColorSelect::CColorSelect(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : MPanel(parent, id, rect, title, visible, enabled) {
    for (int k = 0; k < kCount; ++k) {
        auto swatch = std::make_unique<CColorButton>(this, kFirstId + k, CRect{}, u"", 1, 1);
        swatch->SetColor(kColours[k]);
        swatch->SetGroupName(u"clr_palette_group");
        // Only the last swatch, the white one, draws a border.
        swatch->SetVisibleBorder(k == kCount - 1);
        AddControl(std::move(swatch));
    }
    // Places the swatches at once, since they are created with empty rects.
    SetControlRect(rect);
}

CColorButton* CColorSelect::GetSwatch(int index) const {
    if (index < 0 || index >= kCount) return nullptr;
    return dynamic_cast<CColorButton*>(GetControl(kFirstId + static_cast<unsigned>(index)));
}

void CColorSelect::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    for (int k = 0; k < kCount; ++k)
        if (CColorButton* swatch = GetSwatch(k)) swatch->SetRect(CRect::FromSize(rect.left, rect.top + 5 + 25 * k, 20, 20));
}

void CColorSelect::SetColorIndex(int index) {
    if (index == -1) {
        for (int k = 0; k < kCount; ++k)
            if (CColorButton* swatch = GetSwatch(k)) swatch->SetCheck(0);
        return;
    }
    // Indexes outside 0..6 find no swatch and change nothing.
    if (CColorButton* swatch = GetSwatch(index)) swatch->SetCheck(1);
}

long CColorSelect::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    if (code == NOTIFY_PRESS && id >= kFirstId && id < kFirstId + kCount) {
        for (int k = 0; k < kCount; ++k) {
            CColorButton* swatch = GetSwatch(k);
            if (!swatch || !swatch->GetCheck()) continue;
            // A checked swatch of colour 0 ends the search without a report.
            if (swatch->GetColor() != 0) SendMessageW(NOTIFY_COLOR, static_cast<unsigned>(k), static_cast<long>(swatch->GetColor()));
            break;
        }
    }
    return MPanel::OnMessage(id, code, wParam, lParam);
}

void RegisterColorSelect() {
    ControlFactory::Register(u"CColorSelect", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                 int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CColorSelect>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
