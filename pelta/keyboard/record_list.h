// CRecordList: the events of a macro, one row each (name, "Key Down"/"Key Up", delay), with the
// delay edited in place: a press in the delay column of a row opens a digits-only box of at most
// five characters; leaving it stores the new delay (an empty box means 10) and reports
// NOTIFY_EDITEND with the row.
//
// Threads: the rows have their own lock, held for every walk (drawing included), never while
// notifying.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/keyboard/list_rows.h"

namespace Pelta {

class CListEdit;
class MImageList;

struct PELTA_API RecordItem {
    std::u16string text;
    int kind = 0; // 2 "Key Down", 3 "Key Up", anything else shows nothing
    int code = 0; // the program's; not drawn
    int delay = 0;
    CRect rect; // the row as last drawn (window coordinates)
};

class PELTA_API CRecordList : public MPanel {
public:
    static constexpr int kDelayLeft = 300;
    static constexpr int kDelayRight = 420;
    static constexpr int kEmptyDelay = 10;
    static constexpr int kDelayDigits = 5;
    static constexpr unsigned kEditId = 3;

    CRecordList(MObject* parent, unsigned id, CRect rect, int visible);
    ~CRecordList() override;
    const char16_t* GetClassNameW() const override { return u"CRecordList"; }

    int AddString(const std::u16string& text, int kind, int code, int delay);
    bool UpdateDelayTime(int delay);
    int DeleteItem(int index); // 1, or 0 for a bad index
    void DeleteAllItems();
    void SwapItem(int a, int b);
    int SetCurSel(int index); // 1, or 0 outside -1 .. count - 1
    int GetCurSel() const { return selected_; }
    int GetHotItem() const { return hovered_; }
    int GetItemCount() const;
    void SetItemHeight(int height);
    void SetImageList(MImageList* list) { imageList_ = list; }
    std::vector<RecordItem*> GetRecordItems() const;
    void SetSelectColor(ARGB colour) { selectColour_ = colour; }
    void SetHoverColor(ARGB colour) { hoverColour_ = colour; }
    // The names of the press (2) and release (3) kinds in the program's language; English until set.
    void SetKindText(int kind, std::u16string text);

    // In-place delay editing of the selected row.
    void ShowEdit();
    // Ends editing, storing the typed delay; force ends it even while the list is disabled.
    void HideEdit(int force);
    bool IsEditing() const;
    int GetEditRow() const { return edited_; }
    CListEdit* GetEdit() const { return edit_; }
    // Where the delay box of the selected row goes (window coordinates, as drawn now).
    bool GetTextRect(CRect& rect) const;

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    int SetControlFocus(int focus) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlRButtonUp(unsigned flags, CPoint pt) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    // Typed characters go to an open edit box.
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;

protected:
    void OnScrollPositionChange() override;

private:
    std::u16string KindName(int kind) const;
    ListRows Rows() const; // under the lock
    void UpdateRange();
    void EditDone(bool commit);
    void PaintRows(cairo_t* cr);

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<RecordItem>> items_;
    int rowHeight_ = 41;
    int hovered_ = -1;
    int selected_ = -1;
    int edited_ = -1;
    int first_ = 0;
    int last_ = -1;
    ARGB selectColour_;
    ARGB hoverColour_;
    ARGB rowText_ = 0xFFFFFFFF;
    MImageList* imageList_ = nullptr;
    CListEdit* edit_ = nullptr; // child, owned by the control list
    std::map<int, std::u16string> kindTexts_;
};

} // namespace Pelta
