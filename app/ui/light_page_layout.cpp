// Where the light page's controls sit: the keyboard across the top of the page, the mode list
// below it on the left, and the parameter panel beside the list in three columns (sliders and
// direction; preset colours, swatch and slot; colour wheel with its channels). The music and area
// groups share the second and third columns, as no mode shows them together with those controls.
#include "app/ui/light_page.h"

#include "pelta/core/control.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <algorithm>

namespace vantrel::ui {

using namespace light_ids;
using Pelta::CRect;

namespace {

constexpr int kPageLeft = 80, kPageTop = 50;
constexpr int kKeyboardTop = 60;
constexpr int kDefaultKeyboardHeight = 310;

} // namespace

void LightPage::PlaceKeyboard() {
    auto* preview = Preview();
    if (!preview) return;
    const int w = client_.Width();
    // The description gives the picture's size; the page keeps it whole and centres it.
    const int height = keyboardRect_.bottom > keyboardRect_.top ? keyboardRect_.bottom - keyboardRect_.top
                                                                 : kDefaultKeyboardHeight;
    preview->SetRect(CRect{kPageLeft + 10, kKeyboardTop, w - 10, kKeyboardTop + height});
}

void LightPage::Layout(CRect client) {
    client_ = client;
    const int w = client.Width(), h = client.Height();
    auto place = [&](unsigned id, CRect r) {
        if (auto* c = Get(id)) c->SetRect(r);
    };
    auto at = [](int x, int y, int cw, int ch) { return CRect::FromSize(x, y, cw, ch); };

    place(kBackground, CRect{kPageLeft, kPageTop, w - 1, h - 1});
    PlaceKeyboard();
    const int keyboardBottom = Preview() ? Preview()->GetRect().bottom : kKeyboardTop + kDefaultKeyboardHeight;
    const int top = std::min(keyboardBottom + 12, h - 300);
    place(kModeList, CRect{kPageLeft + 20, top, kPageLeft + 220, h - 16});
    // The window's copyright line takes the bottom of the page under the panel.
    place(kPanel, CRect{kPageLeft + 232, top, w - 16, h - 40});

    // Column 1: brightness, speed, direction.
    const int c1 = kPageLeft + 252, y = top + 14;
    place(kBrightnessLabel, at(c1, y, 260, 24));
    place(kBrightness, at(c1, y + 26, 260, 36));
    place(kSpeedLabel, at(c1, y + 72, 260, 24));
    place(kSpeed, at(c1, y + 98, 260, 36));
    place(kDirectionLabel, at(c1, y + 144, 260, 24));
    place(kLeft, at(c1, y + 172, 36, 30));
    place(kRight, at(c1 + 46, y + 172, 36, 30));
    place(kUp, at(c1, y + 172, 36, 30));
    place(kDown, at(c1 + 46, y + 172, 36, 30));
    place(kSlot, at(c1, y + 222, 120, 36));
    place(kSlotButton, at(c1 + 130, y + 224, 100, 32));

    // Column 2: preset colours, swatch and colourful.
    const int c2 = c1 + 280;
    place(kPreset1Label, at(c2, y, 260, 24));
    place(kPreset2Label, at(c2, y, 260, 24));
    for (unsigned i = 0; i < 8; ++i) {
        place(kPreset1First + i, at(c2 + 32 * static_cast<int>(i), y + 30, 24, 24));
        place(kPreset2First + i, at(c2 + 32 * static_cast<int>(i), y + 30, 24, 24));
    }
    place(kSwatch, at(c2, y + 76, 40, 28));
    place(kColourful, at(c2 + 54, y + 80, 120, 20));
    place(kColourfulText, at(c2 + 54, y + 104, 250, 22));
    place(kScreenNote, at(c1, y, 700, 24));
    // The preview's note: the foot of the panel, which the effect modes leave free.
    place(kPreviewNote, CRect{c1, h - 40 - 30, w - 28, h - 40 - 8});
    for (unsigned i = 0; i < 9; ++i) place(kQuickFirst + i, at(c2 + 30 * static_cast<int>(i), y + 150, 24, 24));

    // Column 3: the colour wheel and the red, green and blue channels.
    const int c3 = c2 + 280;
    place(kWheelArea, at(c3, y, 150, 150));
    place(kWheel, at(c3 + 5, y + 5, 140, 140));
    for (unsigned c = 0; c < 3; ++c) {
        const int ry = y + 18 + 48 * static_cast<int>(c);
        const int right = w - 16 - 12; // inside the panel's edge
        place(kCaptionR + c, at(c3 + 160, ry, 16, 30));
        place(kRed + c, at(c3 + 180, ry - 3, std::max(60, right - 56 - 8 - (c3 + 180)), 36));
        place(kRedEdit + c, at(right - 56, ry, 56, 30));
    }

    // Areas: three per column in columns 2 and 3.
    for (unsigned area = 0; area < 6; ++area) {
        const int ax = area < 3 ? c2 : c3, ay = y + 40 * static_cast<int>(area % 3);
        place(kAreaLabelFirst + 8 * area, at(ax, ay, 70, 28));
        for (unsigned i = 0; i < 7; ++i) place(kAreaFirst + 8 * area + i, at(ax + 74 + 30 * static_cast<int>(i), ay + 2, 24, 24));
    }

    // Music settings: one label and one control per row, across columns 2 and 3.
    const unsigned familyA[4][2] = {{kForegroundLabel, kForeground}, {kGainLabel, kGain},
                                    {kBackgroundLabel, kBackgroundPattern}, {kBackLightLabel, kBackLight}};
    const unsigned familyB[4][2] = {{kEffectLabel, kEffect}, {kLevelGainLabel, kLevelGain},
                                    {kPeriodLabel, kPeriod}, {kLevelColourLabel, 0}};
    for (int row = 0; row < 4; ++row) {
        const int ry = y + 48 * row;
        for (const auto* rows : {familyA, familyB}) {
            place(rows[row][0], at(c2, ry + 6, 210, 24));
            if (rows[row][1] == 0) continue;
            const bool isCombo = rows[row][1] == kForeground || rows[row][1] == kBackgroundPattern ||
                                 rows[row][1] == kEffect || rows[row][1] == kPeriod;
            place(rows[row][1], isCombo ? at(c2 + 220, ry, 200, 36) : at(c2 + 220, ry, 300, 36));
        }
    }
    for (unsigned i = 0; i < 7; ++i) place(kLevelColourFirst + i, at(c2 + 220 + 32 * static_cast<int>(i), y + 150, 24, 24));
}

} // namespace vantrel::ui
