// The light page's controls: created once, hidden or shown later by the selected mode.
#include "app/ui/light_page.h"

#include "app/core/language.h"
#include "app/lighting/level_capture.h"
#include "app/session/session.h"
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/dialog.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <memory>
#include <string>

namespace vantrel::ui {

using namespace light_ids;

namespace {

// Used as the text colour of every label, list and combo box this file creates, and set again by
// ApplyTexts.
constexpr Pelta::ARGB kTextColour = 0xFFE6E6E6;
constexpr Pelta::COLORREF kPanelColour = 0x00555028;

// The preset, quick and area colours, 0x00BBGGRR.
constexpr int kPreset1[8] = {-1, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Unlike kPreset1, whose first entry is -1 so that colourButton leaves that button's own colour
// and gives it the colourful image instead, the second row starts with black.
constexpr int kPreset2[8] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Nine entries for the nine ids kQuickFirst through kQuickLast, 117 to 125, with black at both
// ends.
constexpr int kQuick[9] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0x000000};
// Used for both the six area rows and the level colour row; a button's index here is the value
// compared with the session's Levels().colour.
constexpr int kSeven[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Pattern types and their names for the two pattern lists of family A.
constexpr std::pair<int, int> kForegroundPatterns[] = {{9, 106},  {13, 107}, {14, 108}, {17, 109},
                                                       {19, 110}, {1, 111},  {2, 112},  {3, 113},
                                                       {4, 114},  {5, 115},  {7, 118}};
// Each pair is the combo item's data and the language text number of its name. The list holds the
// foreground types in another order, plus type 0 with text 117.
constexpr std::pair<int, int> kBackgroundPatterns[] = {{0, 117},  {1, 111},  {2, 112},  {3, 113},
                                                       {4, 114},  {7, 118},  {5, 115},  {9, 106},
                                                       {13, 107}, {14, 108}, {17, 109}, {19, 110}};

} // namespace

// Creates each control once, hidden or shown as the builders decide. ApplyTexts runs last because
// it finds controls by id and silently skips any that do not exist yet. built_ is set only after
// all of them exist.
void LightPage::Build() {
    Pelta::MDialog& w = host_.Window();
    // The window's factory may return null, so each created control is checked before it is
    // configured.
    auto* background = static_cast<Pelta::CArea*>(w.CreateArea(u"CArea", kBackground, {}, u"", 1, 1));
    if (background) background->SetTransparent(70, 70, kPanelColour);
    auto* panel = static_cast<Pelta::CArea*>(w.CreateArea(u"CArea", kPanel, {}, u"", 1, 1));
    if (panel) panel->SetTransparent(70, 70, kPanelColour);

    // The factory makes list boxes of this kind only inside panels; the page's container is one
    // only after the window adopts the page, so the list is made here directly.
    if (auto* list = dynamic_cast<Pelta::DListBox*>(
            w.GetPaintManager().AddControl(std::make_unique<Pelta::DListBox>(&w, kModeList, Pelta::CRect{}, 1)))) {
        list->SetImage(u"icon/icon_circle.png", 2);
        list->SetItemHeight(34);
        list->SetTextColor(kTextColour);
    }
    // The preview is found later through its id, so a failed cast here only leaves it
    // unconfigured.
    if (auto* preview = dynamic_cast<Pelta::KeyboardCtrl*>(w.CreateControl(u"KeyboardCtrl", kPreview, {}, u"", 1, 1))) {
        preview->SetKeyboardCtrlMode(kPreviewLightMode);
        preview->EnableFrameSelect(0);
    }
    // Registers this page as the lighting page's KeyboardViewSink, so the window's keyboard layout
    // steps reach ClearKeys, SetKeyboard and AddKey; the preview exists by this point.
    host_.OwnKeyboardView(kPageLighting, this);
    BuildModeControls();
    BuildColourControls();
    BuildMusicControls();
    ApplyTexts();
    built_ = true;
}

void LightPage::BuildModeControls() {
    Pelta::MDialog& w = host_.Window();
    // Creates a slider with the range 1 to max. If creation fails it returns without configuring
    // anything, so a missing slider only shows up as a null from Get later.
    auto slider = [&](unsigned id, int max, int position) {
        auto* s = static_cast<Pelta::MSlider*>(w.CreateControl(u"MSlider", id, {}, u"", 1, 1));
        if (!s) return;
        s->SetImage(u"img_slider_back.png", 1);
        s->SetThumbImage(u"img_thumb.png");
        s->SetShowText(0);
        s->SetMinProgress(1);
        s->SetMaxProgress(max);
        s->SetProgress(position);
    };
    for (unsigned id : {kBrightnessLabel, kSpeedLabel, kDirectionLabel}) w.CreateControl(u"MText", id, {}, u"", 1, 1);
    // Brightness starts at 4 of 4 and speed at 3 of 4, both with a minimum of 1.
    slider(kBrightness, 4, 4);
    slider(kSpeed, 4, 3);
    struct Direction {
        unsigned id;
        const char16_t* image;
        const char16_t* group;
        bool checked;
    };
    // Two radio groups: left/right and up/down. The first button of each group starts checked, so
    // each group has a checked direction before any record is loaded.
    for (const Direction& d : {Direction{kLeft, u"btn_direction_left.png", u"IDC_LIGHT_STC_DIRECTION1", true},
                               Direction{kRight, u"btn_direction_right.png", u"IDC_LIGHT_STC_DIRECTION1", false},
                               Direction{kUp, u"btn_direction_top.png", u"IDC_LIGHT_STC_DIRECTION2", true},
                               Direction{kDown, u"btn_direction_bottom.png", u"IDC_LIGHT_STC_DIRECTION2", false}}) {
        auto* r = dynamic_cast<Pelta::CRadioButton*>(w.CreateControl(u"CRadioButton", d.id, {}, u"", 1, 1));
        if (!r) continue;
        r->SetImage(d.image, 8);
        r->SetGroupName(d.group);
        r->SetControlCheck(d.checked ? 1 : 0);
    }
    // Per-key colour slot and its button; shown only in a per-key mode.
    if (auto* slot = static_cast<Pelta::MComboBox*>(w.CreateControl(u"MComboBox", kSlot, {}, u"", 0, 1))) {
        slot->SetImage(u"img_combobox.png", 4);
        slot->SetTextColor(kTextColour);
    }
    if (auto* apply = static_cast<Pelta::MButton*>(w.CreateControl(u"MButton", kSlotButton, {}, u"", 0, 1)))
        apply->SetImage(u"btn_apply.png", 4);
}

void LightPage::BuildColourControls() {
    Pelta::MDialog& w = host_.Window();
    // Returns null when creation or the cast fails. A negative colour skips SetColor, so the
    // button keeps whatever colour it was created with.
    auto colourButton = [&](unsigned id, int colour, const char16_t* group, bool visible) {
        auto* b = dynamic_cast<Pelta::CColorButton*>(w.CreateControl(u"CColorButton", id, {}, u"", visible ? 1 : 0, 1));
        if (!b) return b;
        if (colour >= 0) b->SetColor(static_cast<Pelta::COLORREF>(colour));
        b->SetGroupName(group);
        return b;
    };
    w.CreateControl(u"MText", kPreset1Label, {}, u"", 0, 1);
    // The if-initializer creates every button, but only index 0, whose colour is -1, gets the
    // colourful image.
    for (unsigned i = 0; i < 8; ++i)
        if (auto* b = colourButton(kPreset1First + i, kPreset1[i], u"IDC_LIGHT_STC_COLORS", false); b && i == 0)
            b->SetImage(u"btn_colorful.png", 4);
    w.CreateControl(u"MText", kPreset2Label, {}, u"", 0, 1);
    // This row has its own group name, separate from the first row's, so its buttons are grouped
    // apart.
    for (unsigned i = 0; i < 8; ++i) colourButton(kPreset2First + i, kPreset2[i], u"IDC_LIGHT_STC_COLORSS", false);

    // The only colour button created visible. It starts at kDefaultFreeColour and has a border.
    if (auto* swatch = colourButton(kSwatch, kDefaultFreeColour, u"IDC_CUSTOMLIGHT_STC_LIGHTCOLOR", true))
        swatch->SetVisibleBorder(true);
    if (auto* check = static_cast<Pelta::CCheckButton*>(w.CreateControl(u"CCheckButton", kColourful, {}, u"", 1, 1))) {
        check->SetImage(u"btn_checkbox.png", 8);
        check->SetTextColor(kTextColour);
    }
    w.CreateControl(u"MText", kColourfulText, {}, u"", 1, 1);
    // Both notes start hidden. ApplyTexts still gives them their texts, so showing them later
    // needs no further set-up.
    w.CreateControl(u"MText", kScreenNote, {}, u"", 0, 1);
    w.CreateControl(u"MText", kPreviewNote, {}, u"", 0, 1);

    w.CreateArea(u"CArea", kWheelArea, {}, u"", 1, 1);
    if (auto* wheel = static_cast<Pelta::CirclePalette*>(w.CreateControl(u"CirclePalette", kWheel, {}, u"", 1, 1)))
        wheel->SetImage(u"img_circlepalette.png", 1);
    // Caption, slider and edit ids run in parallel: R, G and B are +0, +1 and +2 from kCaptionR,
    // kRed and kRedEdit. That puts the sliders at 111 to 113 and the edits at 114 to 116.
    const char16_t* captions[3] = {u"R", u"G", u"B"};
    for (unsigned c = 0; c < 3; ++c) {
        if (auto* t = static_cast<Pelta::MText*>(w.CreateControl(u"MText", kCaptionR + c, {}, captions[c], 1, 1)))
            t->SetTextColor(kTextColour);
        if (auto* s = static_cast<Pelta::MSlider*>(w.CreateControl(u"MSlider", kRed + c, {}, u"", 1, 1))) {
            s->SetImage(u"img_slider_back.png", 1);
            s->SetThumbImage(u"img_thumb.png");
            s->SetShowText(0); // the edit box beside it shows the value
            s->SetMinProgress(0);
            s->SetMaxProgress(255);
            // The sliders and edits both start at red 255 and green and blue 0, so the two sets
            // agree before the first load.
            s->SetProgress(c == 0 ? 255 : 0);
        }
        if (auto* e = static_cast<Pelta::MEdit*>(w.CreateControl(u"MEdit", kRedEdit + c, {}, u"", 1, 1))) {
            e->SetImage(u"img_edit.png", 4);
            e->SetNumberOnly(1);
            // Number-only entry with at most three digits, enough for the 0 to 255 range of the
            // slider beside it.
            e->SetLimitText(3);
            e->SetEditText(c == 0 ? u"255" : u"0");
        }
    }
    for (unsigned i = 0; i < 9; ++i) colourButton(kQuickFirst + i, kQuick[i], u"IDC_LIGHT_STC_DEFAULTCOLOR", false);

    // Each area takes a block of eight ids: the label at kAreaLabelFirst + 8·area and seven
    // buttons after it. For area 5 that is label 188 and buttons 189 to 195, which is kAreaLast.
    for (unsigned area = 0; area < 6; ++area) {
        w.CreateControl(u"MText", kAreaLabelFirst + 8 * area, {}, u"", 0, 1);
        for (unsigned i = 0; i < 7; ++i) {
            // The group name ends in the area's digit, '1' + area, giving AREA1 to AREA6, so each
            // area's seven buttons form their own group.
            const std::u16string group = u"IDC_LIGHT_CUSTOM_STC_AREA" + std::u16string(1, static_cast<char16_t>(u'1' + area));
            colourButton(kAreaFirst + 8 * area + i, kSeven[i], group.c_str(), false);
        }
    }
}

// Every music control is created hidden; ShowMusicControls decides which family's set appears.
void LightPage::BuildMusicControls() {
    Pelta::MDialog& w = host_.Window();
    auto combo = [&](unsigned id) {
        auto* c = static_cast<Pelta::MComboBox*>(w.CreateControl(u"MComboBox", id, {}, u"", 0, 1));
        if (c) {
            c->SetImage(u"img_combobox.png", 4);
            c->SetTextColor(kTextColour);
        }
        return c;
    };
    auto slider = [&](unsigned id, int position) {
        auto* s = static_cast<Pelta::MSlider*>(w.CreateControl(u"MSlider", id, {}, u"", 0, 1));
        if (!s) return;
        s->SetImage(u"img_slider_back.png", 1);
        s->SetThumbImage(u"img_thumb.png");
        s->SetShowText(0);
        s->SetMinProgress(0);
        // The back light slider runs from 0 to 100 and the two gain sliders from 0 to 200.
        s->SetMaxProgress(id == kBackLight ? 100 : 200);
        s->SetProgress(position);
    };
    for (unsigned id : {kForegroundLabel, kGainLabel, kBackgroundLabel, kBackLightLabel, kEffectLabel, kLevelGainLabel,
                        kPeriodLabel, kLevelColourLabel})
        w.CreateControl(u"MText", id, {}, u"", 0, 1);
    combo(kForeground);
    slider(kGain, 60);
    combo(kBackgroundPattern);
    slider(kBackLight, 100);
    combo(kEffect);
    // The level gain slider and the period list start from the session's stored level settings
    // rather than fixed values.
    slider(kLevelGain, host_.GetSession().Levels().gainSlider);
    // Each item's data is the period in milliseconds and its text is, for example, "33ms". The
    // list is then selected by data to match the session's periodMs.
    if (auto* period = combo(kPeriod)) {
        for (int ms : {33, 66, 99}) {
            const std::string text = std::to_string(ms) + "ms";
            period->AddItem(std::u16string(text.begin(), text.end()), ms);
        }
        period->SelectData(host_.GetSession().Levels().periodMs);
    }
    // Only the button whose index equals the session's level colour is checked. A stored value
    // outside 0 to 6 leaves all seven unchecked.
    for (unsigned i = 0; i < 7; ++i) {
        auto* b = dynamic_cast<Pelta::CColorButton*>(
            w.CreateControl(u"CColorButton", kLevelColourFirst + i, {}, u"", 0, 1));
        if (!b) continue;
        b->SetColor(static_cast<Pelta::COLORREF>(kSeven[i]));
        b->SetGroupName(u"IDC_LIGHT_STC_MUSICCOLORS");
        b->SetControlCheck(static_cast<int>(i) == host_.GetSession().Levels().colour ? 1 : 0);
    }
}

// Every text of the page in the current language (again after a language change).
void LightPage::ApplyTexts() {
    // Safe to call again after a language change. Titles are reset, and each combo is refilled
    // while keeping its selected row.
    const LanguageTexts& t = host_.Texts();
    auto text = [&](unsigned id, int number) {
        // Ids whose control is missing or is not an MControlFont are skipped without error.
        if (auto* c = dynamic_cast<Pelta::MControlFont*>(Get(id))) {
            c->SetTitle(t.GetLanguageText(number).c_str());
            c->SetTextColor(kTextColour);
        }
    };
    text(kBrightnessLabel, 82);
    text(kSpeedLabel, 83);
    text(kDirectionLabel, 85);
    // Both preset labels, and the level colour label further down, share text 89.
    text(kPreset1Label, 89);
    text(kPreset2Label, 89);
    text(kColourful, 90);
    text(kColourfulText, 91);
    text(kScreenNote, 420);
    text(kPreviewNote, 421);
    text(kSlotButton, 87);
    text(kForegroundLabel, 100);
    text(kGainLabel, 102);
    text(kBackgroundLabel, 104);
    text(kBackLightLabel, 105);
    text(kEffectLabel, 103);
    text(kLevelGainLabel, 102);
    text(kPeriodLabel, 119);
    text(kLevelColourLabel, 89);
    // Area labels are text 122, a space and the area's number; area 0 reads as that text followed
    // by " 1".
    for (unsigned area = 0; area < 6; ++area)
        if (auto* label = dynamic_cast<Pelta::MControlFont*>(Get(kAreaLabelFirst + 8 * area))) {
            const std::u16string name = t.GetLanguageText(122) + u" " + std::u16string(1, static_cast<char16_t>(u'1' + area));
            label->SetTitle(name.c_str());
            label->SetTextColor(kTextColour);
        }

    // Keeps the selected index, not the data, across the refill; the items come back in the same
    // order, so the index names the same entry. On the first fill the index is -1, so row 0 is
    // selected.
    auto fill = [&](unsigned id, auto&& items) {
        auto* c = Get<Pelta::MComboBox>(id);
        if (!c) return;
        const int selected = c->GetCurSel();
        c->DelAllItems();
        for (const auto& [data, number] : items) c->AddItem(t.GetLanguageText(number), data);
        c->SetCurSel(selected >= 0 ? selected : 0);
    };
    fill(kForeground, kForegroundPatterns);
    fill(kBackgroundPattern, kBackgroundPatterns);
    const std::pair<int, int> effects[] = {{1, 120}, {2, 121}};
    fill(kEffect, effects);
    // Runs after fill, so the effect list always ends up on the session's stored effect, selected
    // by data 1 or 2, instead of the kept row.
    if (auto* e = Get<Pelta::MComboBox>(kEffect)) e->SelectData(host_.GetSession().Levels().effect);
    // The slot list is rebuilt the same way: three items with data 1 to 3, each labelled text 86
    // plus its number.
    if (auto* slot = Get<Pelta::MComboBox>(kSlot)) {
        const int selected = slot->GetCurSel();
        slot->DelAllItems();
        for (int n = 1; n <= 3; ++n)
            slot->AddItem(t.GetLanguageText(86) + u" " + std::u16string(1, static_cast<char16_t>(u'0' + n)), n);
        slot->SetCurSel(selected >= 0 ? selected : 0);
    }
}

} // namespace vantrel::ui
