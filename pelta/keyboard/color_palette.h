// CColorPalette: eight preset swatches, an HSL palette, the current swatch, red/green/blue spinners
// and a hexadecimal entry, kept in step with one another.
//
//   child message                 | handling                                             | passed on
//   palette 620 NOTIFY_COLOR      | its colour to the spinners and the hex text; SetSelItemColor | no
//   spinner 654..656 NOTIFY_SPIN  | colour of the three values to the palette and the hex text;  | yes
//                                 | SetSelItemColor                                      |
//   current swatch 622 PRESS      | its colour to spinners, palette, hex text; SetSelItemColor   | yes
//   preset 631..638 PRESS         | the first checked preset whose colour is not 0: the same     | yes
//   edit 657 NOTIFY_TEXTCHANGE    | six hexadecimal digits: the colour to spinners, palette,     | yes
//                                 | SetSelItemColor; any other text changes nothing             | no
// SetSelItemColor(c): the current swatch takes c while it is checked; NOTIFY_COLOR (0, c) is sent.
//
// Children are made through the panel's factory by class name. A record of the channels and the hex
// text is kept here too, so a child that could not be made leaves the rest working.
#pragma once

#include <array>
#include <string>

#include "pelta/controls/panel.h"
#include "pelta/keyboard/color_math.h"

namespace Pelta {

class CColorButton;
class MPalette;

class PELTA_API CColorPalette : public MPanel {
public:
    static constexpr unsigned kPaletteId = 620, kSwatchId = 622, kFirstPresetId = 631, kFirstLabelId = 650,
                              kFirstSpinId = 654, kEditId = 657;
    static constexpr int kPresets = 8;
    static constexpr COLORREF kPresetColours[kPresets] = {0x001B55, 0x23A2F9, 0x31FEFE, 0x29FF4C,
                                                          0xFEFF50, 0xFC1517, 0x7F007C, 0xFC00F7};

    CColorPalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    COLORREF GetSelectColor() const;
    void SetSelectColor(COLORREF colour);
    void SetThumbImage(const char16_t* file);
    int SetImage(const char16_t* file, int count) override;
    void SetTextColor(ARGB colour) override;
    void SetControlEnabled(int enabled) override;
    void UpdateControlEx(int flag);

    // Applies the text of the hexadecimal entry; false (and nothing changed) unless it is six
    // hexadecimal digits.
    bool ApplyHexText(std::u16string_view text);
    std::u16string GetHexText() const { return hex_; }
    std::array<int, 3> GetChannels() const { return rgb_; }

    MPalette* GetPalette() const;
    CColorButton* GetCurrentSwatch() const;
    CColorButton* GetPreset(int index) const;

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    // Typed text reaches the window's top-level controls only: hand it to the entry inside.
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;

private:
    void MakeChildren();
    void Layout();
    // The colour shown by the spinners and the hex text.
    void ShowChannels(COLORREF colour);
    // The spinners' values into the record of the channels.
    void ReadChannels();
    void ShowHex(COLORREF colour);
    void SetSelItemColor(COLORREF colour);
    // A colour chosen elsewhere (a swatch): spinners, palette and hex text follow.
    void TakeColour(COLORREF colour);
    std::u16string EditText() const;

    bool made_ = false;
    std::array<int, 3> rgb_{};
    std::u16string hex_;
};

void RegisterColorPalette();

} // namespace Pelta
