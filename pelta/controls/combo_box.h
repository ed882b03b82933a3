// MComboBox: a drop-down list box. Its list opens in a popup window of its own (CComboBoxWnd holding
// a CComboBoxList), placed below the control, or above it when it would pass the bottom of the
// screen's work area, and closes on a click outside it.
//
// Combo states, as InputStep applies them (the tests walk this table):
//   from      event              to   effect
//   0         move inside        1
//   1         move outside       0
//   0, 1      press inside       2    no notification; remembers whether the list was open
//   2         release inside     1    opens the list, unless it was open at the press (then it stays shut)
//   2         release outside    0
//   open      row clicked        -    SetCurSel(row), NOTIFY_CLICK (wParam row), the list closes
//   open      click elsewhere    -    the list closes (code 22 clears the open flag)
//   disabled (3): no input. Frame 2 is shown while the list is open.
//
// The item list is locked: other threads may add or read items while the window's thread draws.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/core/popup.h"

namespace Pelta {

struct ComboItem {
    std::u16string text;
    std::u16string icon;
    long data = 0;
    ARGB colour = 0xFF000000;
    CRect rect;
};

// The rows of an open drop-down: 30 pixels each, hover and selection filled with the select colour.
// Release on the row pressed sends (id, NOTIFY_CLICK, row, 19) to the parent.
class PELTA_API CComboBoxList : public MPanel {
public:
    static constexpr int kRowHeight = 30;
    static constexpr long kRowClick = 19;

    CComboBoxList(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    int AddItem(const std::u16string& text, long data, const std::u16string& icon, ARGB colour);
    int GetCount() const;
    void SetCurSel(int row);
    int GetCurSel() const { return selected_; }
    int GetHoverRow() const { return hover_; }
    // Scrolls so that row is in view.
    void EnsureVisible(int row);

    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    int RowAt(CPoint pt) const;
    CRect RowRect(int row) const; // window coordinates, scrolled
    void OnScrollPositionChange() override;
    void Render(cairo_t* screen);

    mutable std::mutex lock_;
    std::vector<ComboItem> items_;
    int selected_ = -1;
    int hover_ = -1;
    int pressed_ = -1;
};

// The popup window of a drop-down. Tells its parent (code 22) when it is destroyed.
class PELTA_API CComboBoxWnd : public MPopupWnd {
public:
    CComboBoxList* GetList() const { return list_; }
    void InitUI(CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnDestroy() override;

private:
    CComboBoxList* list_ = nullptr;
};

class PELTA_API MComboBox : public MControlFont {
public:
    MComboBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~MComboBox() override;

    // Both return the new count - 1, or -1 for an index outside -1 to count - 1 (-1 appends).
    int AddItem(const std::u16string& text, long data = 0, const std::u16string& icon = u"", ARGB colour = 0xFF000000);
    int InsertItem(int index, const std::u16string& text, long data = 0, const std::u16string& icon = u"",
                   ARGB colour = 0xFF000000);
    bool DeleteItem(int index);
    void DelAllItems();
    bool SetItemData(int index, long data);
    long GetItemData(int index) const;
    bool SetItemText(int index, const std::u16string& text);
    std::u16string GetItemText(int index) const;
    int FindData(long data) const;
    bool SelectData(long data);
    // -1 clears the selection and the title; false for any other index outside the list.
    bool SetCurSel(int index);
    int GetCurSel() const;
    long GetCurData() const;
    int GetCount() const;

    void SetTextRect(CRect rect);
    void ResetTextRect();
    CRect GetTextRect() const { return textRect_; }
    void SetListBackImage(const std::u16string& file) { listImage_ = file; }
    void SetScrollResID(unsigned vertical, unsigned horizontal) { scrollV_ = vertical, scrollH_ = horizontal; }

    // Opens the drop-down now (what a click does); false when there is nothing to show or no window.
    bool OpenDropDown();
    void CloseDropDown();
    int IsOpen() const { return open_; }
    int GetState() const { return state_; }
    // The open (or last) drop-down window; null before the first opening.
    CComboBoxWnd* GetDropDown() const { return dropDown_.get(); }
    // Where the drop-down goes, in screen coordinates, for the control's current place.
    CRect DropDownRect() const;

    long OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    void SetControlRect(CRect rect) override;
    void SetControlEnabled(int enabled) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    enum class Event { Move, Press, Release };
    void InputStep(Event event, CPoint pt);
    void SetState(int state);
    void RenderFrames(cairo_t* screen);
    bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

    mutable std::recursive_mutex lock_;
    std::vector<ComboItem> items_;
    int selected_ = -1;
    int state_ = 0;
    int open_ = 0;
    bool openAtPress_ = false;
    CRect textRect_;
    bool fixedTextRect_ = false;
    std::u16string listImage_;
    unsigned scrollV_ = 0, scrollH_ = 0;
    std::unique_ptr<CComboBoxWnd> dropDown_;
};

void RegisterComboBoxControls();

} // namespace Pelta
