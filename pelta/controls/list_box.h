// MListBox: a scrolling single-column list of rows (icon from an MImageList, text, item data) with a
// selection, in-place renaming of the selected row and a drag image of a row.
//
// Row states, as the input handlers apply them (the tests walk this table):
//   event                         effect                                        notifies
//   move over row r               hover = r (repaint on change)
//   press on row r                selected = r; renaming of another row ends   NOTIFY_PRESS (wParam r)
//   release on row r              selected = r                                  NOTIFY_CLICK (wParam r)
//   double click                  -                                             NOTIFY_DBLCLICK (current row)
//   right release inside          selected = hover (or -1)                      NOTIFY_RCLICK (that row)
//   wheel, rows not fitting       10 steps of the bar per notch; renaming ends
//   ShowEdit (renaming allowed, enabled, a row selected): the row's text is edited in place
//   Enter, focus loss, press on another row: renaming ends        NOTIFY_EDITEND (lParam row) if the text changed
//   Escape: renaming ends, the text is kept as it was
#pragma once

#include <mutex>
#include <vector>

#include "pelta/controls/in_place_edit.h"
#include "pelta/controls/panel.h"
#include "pelta/core/image_list.h"

namespace Pelta {

struct ListBoxItem {
    std::u16string text;
    int image = -1;
    long data = 0;
};

class PELTA_API MListBox : public MPanel {
public:
    MListBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~MListBox() override;

    int AddString(const std::u16string& text, int imageIndex = -1) { return AddString(text, 0, imageIndex); }
    // The new index.
    int AddString(const std::u16string& text, long data, int imageIndex);
    // -1 appends, 0 to count - 1 inserts before; other indices give -1. Returns the new count - 1.
    int InsertString(int index, const std::u16string& text, int imageIndex, long data);
    // 0 for a bad index.
    int DeleteItem(int index);
    void DeleteAllItems();
    // Nothing for equal or bad indices.
    void SwapItem(int a, int b);
    int FindString(const std::u16string& text) const;
    int FindItemData(long data) const;
    // -1 to count - 1; 0 for anything else.
    int SetCurSel(int index);
    int GetCurSel() const { return selected_; }
    // Selects the first item with that data: its index, or -1.
    int SetCurData(long data);
    long GetCurData() const;
    std::u16string GetItemText(int index) const;
    bool ModifyItemString(int index, const std::u16string& text);
    bool SetItemData(int index, long data);
    long GetItemData(int index) const;
    int GetItemCount() const;
    // Window coordinates as drawn now; empty for a bad index.
    CRect GetItemRect(int index) const;
    void SetItemHeight(int height);
    int GetItemHeight() const { return rowHeight_; }
    void SetImageList(MImageList* list);
    void EnableShowEdit(int enable) { editAllowed_ = enable; }
    void ShowEdit();
    // Ends renaming: with commit, a changed text is stored and NOTIFY_EDITEND sent.
    void HideEdit(bool commit = true);
    bool IsEditing() const { return edited_ >= 0; }
    int GetEditedRow() const { return edited_; }
    InPlaceEdit& GetInPlaceEdit() { return edit_; }
    int GetHoverRow() const { return hover_; }

    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    long OnControlRButtonUp(unsigned flags, CPoint pt) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    int SetControlFocus(int focus) override;
    SurfacePtr GetControlDropBitmap() override;

protected:
    int RowAt(CPoint pt) const;
    CRect RowRect(int row) const; // window coordinates, scrolled
    CRect EditRect(int row) const;
    void UpdateRange(bool toEnd);
    void OnScrollPositionChange() override;
    void Apply(unsigned result);
    void Render(cairo_t* screen);
    void DrawRow(cairo_t* cr, const ListBoxItem& item, int row, CRect r) const;
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

    mutable std::recursive_mutex lock_;
    std::vector<ListBoxItem> items_;
    int rowHeight_ = 32;
    int textLeft_ = 50;
    int hover_ = -1;
    int selected_ = -1;
    int edited_ = -1;
    int editAllowed_ = 0;
    MImageList* images_ = nullptr;
    ARGB hoverColour_ = 0xFF285055;
    ARGB selectColour_ = 0xFF285055;
    COLORREF editBack_ = 0x351806;
    InPlaceEdit edit_;
};

void RegisterListBoxControls();

} // namespace Pelta
