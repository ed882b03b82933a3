// KeyFuncControl: the on-screen function keyboard of the key-assignment page. 121 buttons: a row of
// 18 media and web functions (icons) above a full-size keyboard of 103 keys (labels); each item's
// data is the function code the program assigns. A press picks an item (NOTIFY_PRESS); the program
// marks the key's current function with SetItemCheckByItemData.
//
// Threads: the item list has its own lock, held for every walk, never while notifying.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/core/image.h"

namespace Pelta {

struct PELTA_API KeyFuncItem {
    std::u16string desc;
    int data = 0;
    int a = 0; // the two further values belong to the program; stored and compared only
    int b = 0;
    std::unique_ptr<Image> icon;
    CRect rect; // relative to the control's top-left
};

class PELTA_API KeyFuncControl : public MPanel {
public:
    static constexpr int kItemCount = 121;
    static constexpr int kWidth = 903;
    static constexpr int kHeight = 236;

    KeyFuncControl(MObject* parent, unsigned id, CRect rect, int visible);
    ~KeyFuncControl() override;
    const char16_t* GetClassNameW() const override { return u"KeyFuncControl"; }

    // Clears the list and adds the built-in table.
    void InitItemInfo();
    void ClearItems();
    int GetItemCount() const;
    void SetItemDesc(int data, const std::u16string& text);
    // Checks the first item with these three values; data 0 or no match leaves nothing checked.
    void SetItemCheckByItemData(int data, int a, int b);
    // False when nothing was pressed; the first output is left alone.
    bool GetCurItemData(int& unused, int& data, int& a, int& b, std::u16string& desc) const;
    // Snapshot of one item (for the program's and tests' inspection); false for a bad index.
    bool GetItem(int index, std::u16string& desc, int& data, CRect& rect, bool& hasIcon) const;
    int GetHotItem() const { return hovered_; }
    int GetPressedItem() const { return pressed_; }
    int GetCheckedItem() const { return checked_; }

    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlScroll(int, unsigned, CPoint) override { return 1; } // the wheel stops here

private:
    int ItemAt(CPoint pt) const; // under the lock
    int Frame(int index) const;  // strip frame: 0 normal, 1 hover, 2 checked or pressed
    void PaintItems(cairo_t* cr) const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<KeyFuncItem>> items_;
    int hovered_ = -1;
    int pressed_ = -1;
    int checked_ = -1;
    int tooltipItem_ = -1;
};

} // namespace Pelta
