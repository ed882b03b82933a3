/*
 * Builds a colour picker out of eight preset swatches, an HSL palette, a current swatch, three
 * red/green/blue spinners and a six-digit hexadecimal entry, and keeps them in step. The children
 * are made once, on the first InitControl, by class name through the factory. Layout places them
 * again whenever the panel's rect changes. Every colour change arrives in OnMessage: the child
 * that reported it is left alone and the others are updated. SetSelItemColor then gives the colour
 * to the checked current swatch and sends it on.
 */
#include "pelta/keyboard/color_palette.h"

#include <string>

#include "pelta/controls/edit.h"
#include "pelta/controls/spin_button.h"
#include "pelta/core/factory.h"
#include "pelta/core/messages.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/hsl_palette.h"

namespace Pelta {

namespace {
// Label texts, top to bottom: the three channel rows, then the hex row.
constexpr const char16_t* kLabels[4] = {u"R", u"G", u"B", u"#"};
}

CColorPalette::CColorPalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                             int enabled)
    : MPanel(parent, id, rect, title, visible, enabled) {}

MPalette* CColorPalette::GetPalette() const { return dynamic_cast<MPalette*>(GetControl(kPaletteId)); }
CColorButton* CColorPalette::GetCurrentSwatch() const { return dynamic_cast<CColorButton*>(GetControl(kSwatchId)); }
CColorButton* CColorPalette::GetPreset(int index) const {
    // Indexes outside 0..kPresets-1 give nullptr, so no id outside 631..638 is looked up.
    if (index < 0 || index >= kPresets) return nullptr;
    return dynamic_cast<CColorButton*>(GetControl(kFirstPresetId + static_cast<unsigned>(index)));
}

void CColorPalette::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager);
    // InitControl may run more than once; the base class is initialised each time, but made_ keeps
    // the children from being created twice.
    if (made_) return;
    made_ = true;
    MakeChildren();
    // Layout runs straight after creation, so its rects replace the ones given at creation; the
    // current swatch, for one, ends up at top+5 and 52 pixels tall.
    Layout();
}

void CColorPalette::MakeChildren() {
    const CRect r = rect_;
    for (int k = 0; k < kPresets; ++k)
        if (auto* preset = dynamic_cast<CColorButton*>(CreateControl(u"CColorButton", kFirstPresetId + k,
                                                                     CRect::FromSize(r.left + 25 * k, r.top + 5, 20, 20), u"", 1, 1))) {
            preset->SetColor(kPresetColours[k]);
            preset->SetGroupName(u"clr_palette_group");
        }
    if (auto* palette = dynamic_cast<MPalette*>(
            CreateControl(u"MPalette", kPaletteId, CRect(r.left, r.top + 27, r.left + 233, r.bottom - 4), u"", 1, 1)))
        palette->SetThumbImage(u"img_palette_thumb.png");
    if (auto* swatch = dynamic_cast<CColorButton*>(
            CreateControl(u"CColorButton", kSwatchId, CRect(r.left + 235, r.top + 27, r.left + 285, r.top + 77), u"", 1, 1))) {
        swatch->SetColor(0x00E1FF);
        swatch->SetGroupName(u"clr_sel_group");
        // Checked from the start, so SetSelItemColor updates it as soon as a colour is chosen.
        swatch->SetCheck(1);
    }
    for (int row = 0; row < 4; ++row)
        CreateArea(u"MText", kFirstLabelId + row, CRect::FromSize(r.left + 235, r.top + 52 + 28 * row, 20, 24), kLabels[row], 1, 1);
    for (int row = 0; row < 3; ++row)
        if (auto* spin = dynamic_cast<MSpinButton*>(CreateControl(
                u"MSpinButton", kFirstSpinId + row, CRect::FromSize(r.left + 260, r.top + 52 + 28 * row, 60, 24), u"", 1, 1)))
            spin->SetRange(0, 255);
    if (auto* edit = dynamic_cast<MEdit*>(
            CreateControl(u"MEdit", kEditId, CRect::FromSize(r.left + 260, r.top + 52 + 28 * 3, 60, 24), u"", 1, 1))) {
        edit->SetFontWidth(12);
        // Six characters, the only length HexToColor accepts.
        edit->SetLimitText(6);
        edit->SetEditBkColor(0xDADADA);
    }
    // The spinners and the entry start from the palette's colour, or from 0 (black) when the
    // palette could not be made.
    const COLORREF initial = GetSelectColor();
    ShowChannels(initial);
    ShowHex(initial);
}

void CColorPalette::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    Layout();
}

void CColorPalette::Layout() {
    const CRect r = rect_;
    for (int k = 0; k < kPresets; ++k)
        if (CColorButton* preset = GetPreset(k)) preset->SetRect(CRect::FromSize(r.left + 25 * k, r.top + 5, 20, 20));
    if (MPalette* palette = GetPalette()) {
        const CRect place(r.left, r.top + 27, r.left + 233, r.bottom - 4);
        palette->SetPalletHeight(place.Height() - 2);
        palette->SetRect(place);
    }
    if (CColorButton* swatch = GetCurrentSwatch()) swatch->SetRect(CRect(r.left + 235, r.top + 5, r.left + 320, r.top + 57));
    for (int row = 0; row < 4; ++row)
        if (MControl* label = GetControl(kFirstLabelId + row))
            label->SetRect(CRect::FromSize(r.left + 235, r.top + 62 + 28 * row, 20, 24));
    for (int row = 0; row < 3; ++row)
        if (MControl* spin = GetControl(kFirstSpinId + row)) spin->SetRect(CRect::FromSize(r.left + 260, r.top + 62 + 28 * row, 60, 24));
    if (MControl* edit = GetControl(kEditId)) edit->SetRect(CRect::FromSize(r.left + 260, r.top + 146, 60, 24));
}

COLORREF CColorPalette::GetSelectColor() const {
    const MPalette* palette = GetPalette();
    return palette ? palette->GetSelectColor() : 0;
}

void CColorPalette::SetSelectColor(COLORREF colour) {
    if (MPalette* palette = GetPalette()) palette->SetSelectColor(colour);
}

void CColorPalette::SetThumbImage(const char16_t* file) {
    if (MPalette* palette = GetPalette()) palette->SetThumbImage(file);
}

int CColorPalette::SetImage(const char16_t* file, int count) {
    // Each child's result is and-ed in after its call, so every spinner and the entry get the
    // image even after one fails. The result is 1 only when all found children loaded it, or when
    // none was found.
    int loaded = 1;
    for (unsigned id : {kFirstSpinId, kFirstSpinId + 1, kFirstSpinId + 2, kEditId})
        if (auto* child = dynamic_cast<MControlFont*>(GetControl(id))) loaded = child->SetImage(file, count) && loaded;
    return loaded;
}

void CColorPalette::SetTextColor(ARGB colour) {
    MPanel::SetTextColor(colour);
    // Ids 650..657 cover the four labels, the three spinners and the entry.
    for (unsigned id = kFirstLabelId; id <= kEditId; ++id)
        if (auto* child = dynamic_cast<MControlFont*>(GetControl(id))) child->SetTextColor(colour);
}

void CColorPalette::SetControlEnabled(int enabled) {
    MPanel::SetControlEnabled(enabled);
    // Both areas (the labels) and controls follow the panel, except scroll bars, which are left
    // out.
    for (const auto& list : {GetAreas(), GetControls()})
        for (MControl* c : list)
            if (!IsScrollBar(c)) c->SetEnabled(enabled);
}

void CColorPalette::UpdateControlEx(int flag) {
    UpdateControl(flag, 0);
    for (const auto& list : {GetAreas(), GetControls()})
        for (MControl* c : list)
            if (!IsScrollBar(c)) c->UpdateControl(flag, 0);
}

void CColorPalette::ShowChannels(COLORREF colour) {
    // rgb_ is set even when a spinner is missing; only spinners whose shown value differs are set
    // again.
    rgb_ = {RedOf(colour), GreenOf(colour), BlueOf(colour)};
    for (int k = 0; k < 3; ++k)
        if (auto* spin = dynamic_cast<MSpinButton*>(GetControl(kFirstSpinId + k)); spin && spin->GetCurValue() != rgb_[k])
            spin->SetCurValue(rgb_[k]);
}

void CColorPalette::ReadChannels() {
    for (int k = 0; k < 3; ++k)
        if (auto* spin = dynamic_cast<MSpinButton*>(GetControl(kFirstSpinId + k))) rgb_[k] = spin->GetCurValue();
}

void CColorPalette::ShowHex(COLORREF colour) {
    // For example, colour 0x0080FF (red 255, green 128, blue 0) is shown as FF8000.
    hex_ = ColorToHex(colour);
    if (auto* edit = dynamic_cast<MControlFont*>(GetControl(kEditId))) edit->SetTitle(hex_.c_str());
}

std::u16string CColorPalette::EditText() const {
    auto* edit = dynamic_cast<MControlFont*>(GetControl(kEditId));
    // Without the entry, the recorded hex_ stands in for its text.
    return edit ? edit->GetTitle() : hex_;
}

void CColorPalette::SetSelItemColor(COLORREF colour) {
    CColorButton* swatch = GetCurrentSwatch();
    // The swatch follows only while checked, and only when its colour differs; the NOTIFY_COLOR
    // (0, colour) is sent in every case.
    if (swatch && swatch->GetCheck() && swatch->GetColor() != colour) swatch->SetColor(colour);
    SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(colour));
}

void CColorPalette::TakeColour(COLORREF colour) {
    ShowChannels(colour);
    SetSelectColor(colour);
    ShowHex(colour);
    SetSelItemColor(colour);
}

bool CColorPalette::ApplyHexText(std::u16string_view text) {
    const std::optional<COLORREF> colour = HexToColor(text);
    if (!colour) return false;
    // ShowHex is not called here, so the entry keeps the text as typed, lower case included, and
    // hex_ records that same text.
    hex_ = std::u16string(text);
    ShowChannels(*colour);
    SetSelectColor(*colour);
    SetSelItemColor(*colour);
    return true;
}

// Hands the message to each child control in turn and stops at the first that takes it; the
// labels, made as areas, are not asked.
long CColorPalette::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    for (MControl* c : GetControls())
        if (c->OnWindowMessage(msg, wParam, lParam)) return 1;
    return 0;
}

long CColorPalette::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // A pick in the palette updates the other children and is not passed on to the base panel.
    if (id == kPaletteId && code == NOTIFY_COLOR) {
        const COLORREF colour = GetSelectColor();
        ShowChannels(colour);
        ShowHex(colour);
        SetSelItemColor(colour);
        return 0;
    }
    if (id >= kFirstSpinId && id < kFirstSpinId + 3 && code == NOTIFY_SPIN) {
        // All three spinners are read, so a change in one keeps the other two: values 255, 128, 0
        // give 0x0080FF and the text FF8000.
        ReadChannels();
        const COLORREF colour = MakeColorref(rgb_[0], rgb_[1], rgb_[2]);
        SetSelectColor(colour);
        ShowHex(colour);
        SetSelItemColor(colour);
    } else if (id == kSwatchId && code == NOTIFY_PRESS) {
        if (CColorButton* swatch = GetCurrentSwatch()) TakeColour(swatch->GetColor());
    } else if (id >= kFirstPresetId && id < kFirstPresetId + kPresets && code == NOTIFY_PRESS) {
        // The press is judged by check state, not by which preset reported it. The first checked
        // preset is used, and when its colour is 0 nothing is taken.
        for (int k = 0; k < kPresets; ++k) {
            CColorButton* preset = GetPreset(k);
            if (!preset || !preset->GetCheck()) continue;
            if (preset->GetColor() != 0) TakeColour(preset->GetColor());
            break;
        }
    } else if (id == kEditId && code == NOTIFY_TEXTCHANGE) {
        // Text that is not six hexadecimal digits, such as the five digits of a colour still being
        // typed, stops here and is not passed on.
        if (!ApplyHexText(EditText())) return 0;
    }
    return MPanel::OnMessage(id, code, wParam, lParam);
}

// Lets the factory make a CColorPalette by that class name.
void RegisterColorPalette() {
    ControlFactory::Register(u"CColorPalette", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                  int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CColorPalette>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
