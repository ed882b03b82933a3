/*
 * Builds and runs the on-screen function keyboard. InitItemInfo fills the item list from two
 * constant tables: icon buttons in one row along the top, and text keys at fixed positions. It
 * builds the list unlocked and swaps it in whole. Mouse moves and presses map the point to an item
 * through ItemAt and update the hovered and pressed indices under the lock. Only after the lock is
 * released do they set the cursor and tooltip or send NOTIFY_PRESS. Drawing goes through
 * PaintItems, which picks a strip frame per item from Frame and shrinks or breaks any legend that
 * does not fit its key.
 */
#include "pelta/keyboard/key_func_control.h"

#include <algorithm>

#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"

namespace Pelta {

// Item states (drawn with the 3-frame strip: normal, hover, selected):
//
//   event                         effect
//   move onto item i              hovered = i; hand cursor; tooltip of i when its data > 231 and it has a text
//   move off every item           hovered = -1; arrow cursor; tooltip hidden
//   left press                    pressed = hovered (-1 over no item); NOTIFY_PRESS(pressed)
//   SetItemCheckByItemData        checked = first match (or -1); pressed = -1
//
// An item shows frame 2 when checked or pressed, else 1 when hovered, else 0.

namespace {

// One icon item: its image file, relative to the skin folder, and the function code that becomes
// the item's data.
struct IconButton {
    const char16_t* file;
    int data;
};
// Each of these codes (232..249) is above the 231 that OnControlMouseMove requires for a tooltip.
// No text key in kKeys has data above 231, so only icon items can show a tip, and only once
// SetItemDesc gives them a text, since they start with an empty desc.
constexpr IconButton kIcons[] = {
    {u"icon//icon_pc.png", 249},          {u"icon//icon_cal.png", 242},         {u"icon//icon_email.png", 240},
    {u"icon//icon_multimedia.png", 232},  {u"icon//icon_playpause.png", 238},   {u"icon//icon_stop.png", 236},
    {u"icon//icon_pre.png", 237},         {u"icon//icon_next.png", 239},        {u"icon//icon_vol_down.png", 233},
    {u"icon//icon_vol_up.png", 234},      {u"icon//icon_vol_mute.png", 235},    {u"icon//icon_home.png", 241},
    {u"icon//icon_web_refresh.png", 246}, {u"icon//icon_web_stop.png", 245},    {u"icon//icon_web_backward.png", 243},
    {u"icon//icon_web_foreward.png", 244}, {u"icon//icon_favorites.png", 248}, {u"icon//icon_web_search.png", 247},
};

// One labelled key; x, y, w and h are relative to the control's top-left and are copied unchanged
// into the item's rect.
struct TextKey {
    const char16_t* label;
    int data; // HID keyboard usage
    int x, y, w, h;
};

// Key cells are 36 x 28 on a 39-pixel pitch; the main block starts at x 0, the navigation block
// at 615 and the keypad at 750.
constexpr int kCell = 36, kRowH = 28;
// Row tops: the number row sits 38 below the function row, and later rows are 33 apart (a 28-pixel
// key plus a 5-pixel gap). The space row therefore ends at 208 + 28 = 236, the control's height.
constexpr int R2 = 38, R3 = 76, R4 = 109, R5 = 142, R6 = 175, R7 = 208;
constexpr int kNav = 615, kPad = 750;
// The x of the i-th cell in a run starting at base. For example, P(kNav, 2) = 615 + 2 x 39 = 693.
constexpr int P(int base, int i) { return base + 39 * i; }

// Widths are set so the main block's rows all end at x 595. For example, the backslash key is 595
// - P(78, 12) = 595 - 546 = 49 wide, and Back ends at 507 + 88 = 595. The keypad + spans from R4
// down to 170, and keypad Enter spans from R6 down to 236. The rightmost column ends at 867 + 36 =
// 903, the control's width.
constexpr TextKey kKeys[] = {
    // Function row.
    {u"Esc", 41, 0, R2, kCell, kRowH},
    {u"F1", 58, 78, R2, kCell, kRowH}, {u"F2", 59, 117, R2, kCell, kRowH}, {u"F3", 60, 156, R2, kCell, kRowH},
    {u"F4", 61, 195, R2, kCell, kRowH}, {u"F5", 62, 260, R2, kCell, kRowH}, {u"F6", 63, 299, R2, kCell, kRowH},
    {u"F7", 64, 338, R2, kCell, kRowH}, {u"F8", 65, 377, R2, kCell, kRowH}, {u"F9", 66, 442, R2, kCell, kRowH},
    {u"F10", 67, 481, R2, kCell, kRowH}, {u"F11", 68, 520, R2, kCell, kRowH}, {u"F12", 69, 559, R2, kCell, kRowH},
    {u"Print", 70, P(kNav, 0), R2, kCell, kRowH}, {u"Scroll Lock", 71, P(kNav, 1), R2, kCell, kRowH},
    {u"Pause", 72, P(kNav, 2), R2, kCell, kRowH},
    // Number row.
    {u"~", 53, P(0, 0), R3, kCell, kRowH}, {u"1", 30, P(0, 1), R3, kCell, kRowH}, {u"2", 31, P(0, 2), R3, kCell, kRowH},
    {u"3", 32, P(0, 3), R3, kCell, kRowH}, {u"4", 33, P(0, 4), R3, kCell, kRowH}, {u"5", 34, P(0, 5), R3, kCell, kRowH},
    {u"6", 35, P(0, 6), R3, kCell, kRowH}, {u"7", 36, P(0, 7), R3, kCell, kRowH}, {u"8", 37, P(0, 8), R3, kCell, kRowH},
    {u"9", 38, P(0, 9), R3, kCell, kRowH}, {u"0", 39, P(0, 10), R3, kCell, kRowH},
    {u"-", 45, P(0, 11), R3, kCell, kRowH}, {u"=", 46, P(0, 12), R3, kCell, kRowH},
    {u"Back", 42, 507, R3, 88, kRowH},
    {u"Ins", 73, P(kNav, 0), R3, kCell, kRowH}, {u"Home", 74, P(kNav, 1), R3, kCell, kRowH},
    {u"PgUp", 75, P(kNav, 2), R3, kCell, kRowH},
    {u"NumLock", 83, P(kPad, 0), R3, kCell, kRowH}, {u"/", 84, P(kPad, 1), R3, kCell, kRowH},
    {u"*", 85, P(kPad, 2), R3, kCell, kRowH}, {u"-", 86, P(kPad, 3), R3, kCell, kRowH},
    // Top letter row.
    {u"Tab", 43, 0, R4, 75, kRowH},
    {u"Q", 20, P(78, 0), R4, kCell, kRowH}, {u"W", 26, P(78, 1), R4, kCell, kRowH}, {u"E", 8, P(78, 2), R4, kCell, kRowH},
    {u"R", 21, P(78, 3), R4, kCell, kRowH}, {u"T", 23, P(78, 4), R4, kCell, kRowH}, {u"Y", 28, P(78, 5), R4, kCell, kRowH},
    {u"U", 24, P(78, 6), R4, kCell, kRowH}, {u"I", 12, P(78, 7), R4, kCell, kRowH}, {u"O", 18, P(78, 8), R4, kCell, kRowH},
    {u"P", 19, P(78, 9), R4, kCell, kRowH},
    {u"[", 47, P(78, 10), R4, kCell, kRowH}, {u"]", 48, P(78, 11), R4, kCell, kRowH},
    {u"\\", 49, P(78, 12), R4, 595 - P(78, 12), kRowH},
    {u"Del", 76, P(kNav, 0), R4, kCell, kRowH}, {u"End", 77, P(kNav, 1), R4, kCell, kRowH},
    {u"PgDn", 78, P(kNav, 2), R4, kCell, kRowH},
    {u"7", 95, P(kPad, 0), R4, kCell, kRowH}, {u"8", 96, P(kPad, 1), R4, kCell, kRowH},
    {u"9", 97, P(kPad, 2), R4, kCell, kRowH}, {u"+", 87, 867, R4, kCell, 170 - R4},
    // Home row.
    {u"Caps", 57, 0, R5, 85, kRowH},
    {u"A", 4, P(88, 0), R5, kCell, kRowH}, {u"S", 22, P(88, 1), R5, kCell, kRowH}, {u"D", 7, P(88, 2), R5, kCell, kRowH},
    {u"F", 9, P(88, 3), R5, kCell, kRowH}, {u"G", 10, P(88, 4), R5, kCell, kRowH}, {u"H", 11, P(88, 5), R5, kCell, kRowH},
    {u"J", 13, P(88, 6), R5, kCell, kRowH}, {u"K", 14, P(88, 7), R5, kCell, kRowH}, {u"L", 15, P(88, 8), R5, kCell, kRowH},
    {u";", 51, P(88, 9), R5, kCell, kRowH}, {u"'", 52, P(88, 10), R5, kCell, kRowH},
    {u"Enter", 40, 517, R5, 78, kRowH},
    {u"4", 92, P(kPad, 0), R5, kCell, kRowH}, {u"5", 93, P(kPad, 1), R5, kCell, kRowH},
    {u"6", 94, P(kPad, 2), R5, kCell, kRowH},
    // Bottom letter row.
    {u"Shift", 225, 0, R6, 101, kRowH},
    {u"Z", 29, P(104, 0), R6, kCell, kRowH}, {u"X", 27, P(104, 1), R6, kCell, kRowH},
    {u"C", 6, P(104, 2), R6, kCell, kRowH}, {u"V", 25, P(104, 3), R6, kCell, kRowH},
    {u"B", 5, P(104, 4), R6, kCell, kRowH}, {u"N", 17, P(104, 5), R6, kCell, kRowH},
    {u"M", 16, P(104, 6), R6, kCell, kRowH},
    {u",<", 54, P(104, 7), R6, kCell, kRowH}, {u".>", 55, P(104, 8), R6, kCell, kRowH},
    {u"/?", 56, P(104, 9), R6, kCell, kRowH},
    {u"Shift", 229, 494, R6, 101, kRowH},
    {u"Up", 82, P(kNav, 1), R6, kCell, kRowH},
    {u"1", 89, P(kPad, 0), R6, kCell, kRowH}, {u"2", 90, P(kPad, 1), R6, kCell, kRowH},
    {u"3", 91, P(kPad, 2), R6, kCell, kRowH}, {u"Enter", 88, 867, R6, kCell, 236 - R6},
    // Space row.
    {u"Ctrl", 224, 0, R7, 50, kRowH}, {u"Win", 227, 53, R7, 50, kRowH}, {u"Alt", 226, 106, R7, 50, kRowH},
    {u"Space", 44, 159, R7, 224, kRowH},
    {u"Alt", 230, 386, R7, 67, kRowH}, {u"App", 101, 456, R7, 67, kRowH}, {u"Ctrl", 228, 526, R7, 69, kRowH},
    {u"Left", 80, P(kNav, 0), R7, kCell, kRowH}, {u"Down", 81, P(kNav, 1), R7, kCell, kRowH},
    {u"Right", 79, P(kNav, 2), R7, kCell, kRowH},
    {u"0", 98, kPad, R7, kCell, kRowH}, {u".", 99, 789, R7, 75, kRowH},
};
// 18 icons plus 103 keys must equal 121. Adding or removing an entry in either table fails the
// build until kItemCount changes with it.
static_assert(std::size(kIcons) + std::size(kKeys) == KeyFuncControl::kItemCount);

} // namespace

KeyFuncControl::KeyFuncControl(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, u"", visible, 1, 1) {
    count_ = 3;
}

KeyFuncControl::~KeyFuncControl() = default;

// The new list is built and its images are loaded without the lock, so readers only wait for the
// final swap.
void KeyFuncControl::InitItemInfo() {
    std::vector<std::unique_ptr<KeyFuncItem>> items;
    items.reserve(kItemCount);
    const std::filesystem::path skin = Manager::GetSkinFolder();
    for (size_t i = 0; i < std::size(kIcons); ++i) {
        auto item = std::make_unique<KeyFuncItem>();
        item->data = kIcons[i].data;
        // An item with no icon is drawn as a text legend by PaintItems. Icon items have no desc
        // here, so such an item shows an empty legend.
        item->icon = Image::LoadFromFile(skin / ToUtf8(kIcons[i].file));
        // Icon items are 43 x 28 on a 50-pixel pitch along y 0. The 18th starts at 17 x 50 = 850
        // and ends at 893, inside the 903-wide control.
        item->rect = CRect::FromSize(static_cast<int>(i) * 50, 0, 43, 28);
        items.push_back(std::move(item));
    }
    for (const TextKey& k : kKeys) {
        auto item = std::make_unique<KeyFuncItem>();
        item->desc = k.label;
        item->data = k.data;
        item->rect = CRect::FromSize(k.x, k.y, k.w, k.h);
        items.push_back(std::move(item));
    }
    {
        std::lock_guard lock(lock_);
        items_ = std::move(items);
        // The old indices point into the replaced list and could be past its end. Frame,
        // GetCurItemData and OnControlMouseMove index with them, so all four are reset together
        // with the swap.
        hovered_ = pressed_ = checked_ = tooltipItem_ = -1;
    }
    // UpdateControl is called only after the lock is released.
    UpdateControl(1, 0);
}

void KeyFuncControl::ClearItems() {
    {
        std::lock_guard lock(lock_);
        items_.clear();
        hovered_ = pressed_ = checked_ = tooltipItem_ = -1;
    }
    UpdateControl(1, 0);
}

int KeyFuncControl::GetItemCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

void KeyFuncControl::SetItemDesc(int data, const std::u16string& text) {
    std::lock_guard lock(lock_);
    for (auto& item : items_)
        if (item->data == data) {
            item->desc = text;
            return;
        }
}

// Both pressed_ and checked_ are cleared, so afterwards frame 2 marks only the program's checked
// item and not a leftover press. Data 0 never checks anything, even if an item with data 0 matches
// a and b.
void KeyFuncControl::SetItemCheckByItemData(int data, int a, int b) {
    {
        std::lock_guard lock(lock_);
        checked_ = -1;
        pressed_ = -1;
        if (data != 0)
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i]->data == data && items_[i]->a == a && items_[i]->b == b) {
                    checked_ = static_cast<int>(i);
                    break;
                }
    }
    UpdateControl(1, 0);
}

// pressed_ is -1 after a press over no item, and after SetItemCheckByItemData, InitItemInfo or
// ClearItems. In that case the outputs keep their values.
bool KeyFuncControl::GetCurItemData(int&, int& data, int& a, int& b, std::u16string& desc) const {
    std::lock_guard lock(lock_);
    if (pressed_ < 0 || pressed_ >= static_cast<int>(items_.size())) return false;
    const KeyFuncItem& item = *items_[pressed_];
    data = item.data;
    a = item.a;
    b = item.b;
    desc = item.desc;
    return true;
}

bool KeyFuncControl::GetItem(int index, std::u16string& desc, int& data, CRect& rect, bool& hasIcon) const {
    std::lock_guard lock(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    const KeyFuncItem& item = *items_[index];
    desc = item.desc;
    data = item.data;
    rect = item.rect;
    hasIcon = item.icon != nullptr;
    return true;
}

// The caller holds lock_. pt is in the same coordinates as rect_ and is converted to item-local
// ones. The first item in list order whose rect contains it wins.
int KeyFuncControl::ItemAt(CPoint pt) const {
    if (!rect_.PtInRect(pt)) return -1;
    const CPoint local{pt.x - rect_.left, pt.y - rect_.top};
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->rect.PtInRect(local)) return static_cast<int>(i);
    return -1;
}

// State is read and changed under the lock. The cursor, tooltip and repaint calls come after it is
// released.
long KeyFuncControl::OnControlMouseMove(unsigned, CPoint pt) {
    int was, now;
    std::u16string tip;
    CRect tipRect;
    bool showTip = false;
    {
        std::lock_guard lock(lock_);
        was = hovered_;
        now = hovered_ = ItemAt(pt);
        // Staying on the item whose tip is already shown does nothing, so the tip is not set again
        // on every move. Moving from one tipped item straight to another replaces the tip.
        if (now >= 0 && now != tooltipItem_) {
            const KeyFuncItem& item = *items_[now];
            if (item.data > 231 && !item.desc.empty()) {
                tip = item.desc;
                // Item rects are control-relative, so the tip rect is moved back into rect_'s
                // coordinates.
                tipRect = item.rect.Offset(rect_.left, rect_.top);
                showTip = true;
                tooltipItem_ = now;
            }
        }
        // Another item without a tip (or none): the previous item's tip must not linger over it.
        if (now != was && !showTip) tooltipItem_ = -1;
    }
    // The hand cursor is set on every move over an item. The arrow is set only on the move that
    // leaves the last item.
    if (manager_) {
        if (now >= 0)
            manager_->SetCursor(CursorKind::Hand);
        else if (was >= 0)
            manager_->SetCursor(CursorKind::Arrow);
    }
    if (showTip)
        SetTooltip(tip, tipRect);
    else if (now != was)
        ClearTooltip();
    // A repaint is requested only when the hovered item changed, so moves within one item cost
    // nothing.
    if (now != was) UpdateControl(1, 0);
    return now >= 0 ? 1 : 0;
}

long KeyFuncControl::OnControlLButtonDown(unsigned, CPoint pt) {
    int pressed;
    {
        std::lock_guard lock(lock_);
        hovered_ = ItemAt(pt); // a press without a move before it still finds its item
        pressed = pressed_ = hovered_;
    }
    // Over no item, pressed is -1 and goes out as 0xFFFFFFFF. It is sent outside the lock so that
    // a handler may call back into the control.
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(pressed), 0);
    UpdateControl(1, 0);
    return 1;
}

// The caller holds lock_ (PaintItems does). Checked or pressed outranks hover: an item that is
// both hovered and checked shows frame 2.
int KeyFuncControl::Frame(int index) const {
    if (index == checked_ || index == pressed_) return 2;
    return index == hovered_ ? 1 : 0;
}

void KeyFuncControl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The items are painted into the memory surface only when UpdateMemDC returns true; otherwise
    // the previous picture is copied again. The surface is cleared to transparent first, because
    // the items are painted with OVER and would otherwise blend onto the last picture.
    if (UpdateMemDC(w, h)) {
        ContextPtr c(cairo_create(GetMemSurface()));
        cairo_set_operator(c.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(c.get());
        cairo_set_operator(c.get(), CAIRO_OPERATOR_OVER);
        PaintItems(c.get());
        cairo_surface_flush(GetMemSurface());
    }
    MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

namespace {

constexpr int kMinLegendPx = 8; // smaller is no longer readable on a key
constexpr int kLegendMargin = 2;

// Where a legend may break into two lines: at its space, else where a capital follows a small
// letter ("NumLock"). npos when nowhere.
size_t LegendBreak(std::u16string_view text) {
    // A space wins over a case change, so "Scroll Lock" breaks at index 6 into "Scroll" and
    // "Lock".
    if (const size_t space = text.find(u' '); space != std::u16string_view::npos) return space;
    // This scans for a small letter followed by a capital. In "NumLock", 'm' then 'L' gives index
    // 3, so the lines are "Num" and "Lock".
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i - 1] >= u'a' && text[i - 1] <= u'z' && text[i] >= u'A' && text[i] <= u'Z') return i;
    return std::u16string_view::npos;
}

// A legend wider than its key ("Scroll Lock", "NumLock") is drawn at the largest size at which
// it fits, on one line or broken into two lines, rather than clipped at both ends.
void DrawLegend(cairo_t* cr, CRect box, std::u16string_view text, ARGB colour, FontSpec font) {
    const int room = box.Width() - 2 * kLegendMargin;
    const size_t at = LegendBreak(text);
    const std::u16string_view first = text.substr(0, at);
    std::u16string_view second;
    // A break at a space drops the space. A break at a case change keeps the capital as the first
    // character of line two.
    if (at != std::u16string_view::npos) second = text.substr(text[at] == u' ' ? at + 1 : at);
    const int largest = font.sizePx;
    // For each size from the font's own size down to kMinLegendPx, one line is tried before two.
    // The first size at which either fits is used.
    for (int px = largest; px >= kMinLegendPx; --px) {
        font.sizePx = px;
        if (MRender::GetTextBounds(font, text).cx <= room) {
            MRender::DrawText(cr, box, text, colour, font, {1, 4, false});
            return;
        }
        if (second.empty()) continue;
        const CSize a = MRender::GetTextBounds(font, first), b = MRender::GetTextBounds(font, second);
        // Lines sit at the font's size apart: the bounds' extra pixel would not let two fit a key.
        const int line = px + px / 5;
        if (std::max(a.cx, b.cx) > room || 2 * line > box.Height()) continue;
        // The pair is centred vertically. At px 10 in a 28-high key, the lines are 12 each, so the
        // top is box.top + (28 - 24) / 2 = box.top + 2.
        const int top = box.top + (box.Height() - 2 * line) / 2;
        MRender::DrawText(cr, CRect(box.left, top, box.right, top + line), first, colour, font, {1, 4, false});
        MRender::DrawText(cr, CRect(box.left, top + line, box.right, top + 2 * line), second, colour, font, {1, 4, false});
        return;
    }
    // Nothing fit at any size, so the text is drawn on one line at the smallest size and may run
    // past the key.
    font.sizePx = kMinLegendPx;
    MRender::DrawText(cr, box, text, colour, font, {1, 4, false});
}

} // namespace

void KeyFuncControl::PaintItems(cairo_t* cr) const {
    // The font is built before taking the lock, so the lock covers only the walk.
    const FontSpec font{GetFontFamily(face_).value_or(""), size_, FontStyleRegular};
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < items_.size(); ++i) {
        const KeyFuncItem& item = *items_[i];
        const int frame = Frame(static_cast<int>(i));
        // Icon items (43 wide) and single keys go through DrawFrame. Wider keys such as Tab (75),
        // Back (88) or Space (224) go through DrawFrameGrid.
        if (item.rect.Width() <= 60)
            DrawFrame(cr, frame, item.rect);
        else
            DrawFrameGrid(cr, frame, item.rect, 8);
        if (item.icon) {
            // The whole image is scaled into a 20 x 20 box centred in the item. In a 43 x 28 icon
            // item that box sits 11 across and 4 down.
            const int x = item.rect.left + (item.rect.Width() - 20) / 2, y = item.rect.top + (item.rect.Height() - 20) / 2;
            MRender::DrawImage(cr, item.icon->Frame(0), CRect::FromSize(x, y, 20, 20), 0, 0, item.icon->Width(),
                               item.icon->Height());
        } else {
            DrawLegend(cr, item.rect, item.desc, textColour_, font);
        }
    }
}

} // namespace Pelta
