// DListBox: a scrolling one-column list of named items (profiles, macros) with a two-frame icon
// (normal, selected), per-item data, in-place renaming and dragging a row out.
//
// Threads: the items have their own lock, held for every walk (drawing included), never while
// notifying.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/keyboard/list_rows.h"

namespace Pelta {

class CListEdit;
class MImageList;
struct ImgResInfo;

struct PELTA_API DListItem {
    std::u16string text;
    int image = 0; // stored only
    long data = 0;
    CRect rect; // the row as last drawn (window coordinates)
};

class PELTA_API DListBox : public MPanel {
public:
    static constexpr unsigned kEditId = 3;
    static constexpr int kDragMaxWidth = 300;

    DListBox(MObject* parent, unsigned id, CRect rect, int visible);
    ~DListBox() override;
    const char16_t* GetClassNameW() const override { return u"DListBox"; }

    int AddString(const wchar_t* text, int imageIndex) { return AddString(text, 0L, imageIndex); }
    int AddString(const wchar_t* text, long data, int imageIndex);
    int AddString(const std::u16string& text, long data = 0, int imageIndex = 0) {
        return InsertString(-1, text, imageIndex, data);
    }
    // -1 appends, 0 .. count - 1 inserts before; the index the item took, or -1 for another index.
    int InsertString(int index, const std::u16string& text, int imageIndex, long data);
    int DeleteItem(int index); // 1, or 0 for a bad index
    void DeleteAllItems();
    int SetItemData(int index, long data); // 1, or 0 for a bad index
    long GetItemData(int index) const;     // 0 for a bad index
    int ModifyItemString(int index, const std::u16string& text);
    std::u16string GetItemText(int index) const;
    CRect GetItemRect(int index) const;
    int GetItemCount() const;
    int FindString(const std::u16string& text) const;
    int FindItemData(long data) const;
    int SetCurSel(int index); // 1, or 0 outside -1 .. count - 1
    int GetCurSel() const { return selected_; }
    int SetCurData(long data); // the index selected, or -1 (selection kept)
    long GetCurData() const;
    int GetHotItem() const { return hovered_; }
    // The edit box's background: frame 1 of a 4-frame strip, whatever count says.
    int SetEditImage(const char16_t* file, int count);
    void EnableShowEdit(int enable) { allowEdit_ = enable; }
    void SetItemHeight(int height);
    void SetImageList(MImageList* list) { imageList_ = list; }
    void SwapItem(int a, int b);
    void SetHoverColor(ARGB colour) { hoverColour_ = colour; }
    void SetSelectColor(ARGB colour) { selectColour_ = colour; }

    // Renaming the selected row.
    void ShowEdit();
    void HideEdit();
    bool IsEditing() const;
    int GetEditRow() const { return edited_; }
    CListEdit* GetEdit() const { return edit_; }

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlRButtonUp(unsigned flags, CPoint pt) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    // Typed characters go to an open edit box.
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    SurfacePtr GetControlDropBitmap() override;

protected:
    void OnScrollPositionChange() override;

private:
    ListRows Rows() const; // under the lock
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }
    void UpdateRange();
    void RenameDone(bool commit);
    void PaintRows(cairo_t* cr);
    void DrawIcon(cairo_t* cr, CRect row, bool selected) const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<DListItem>> items_;
    int rowHeight_ = 32;
    int hovered_ = -1;
    int selected_ = -1;
    int edited_ = -1;
    int textLeft_ = 50;
    int allowEdit_ = 0;
    const ImgResInfo* editImage_ = nullptr;
    ARGB hoverColour_ = 0xFF285055;
    ARGB selectColour_ = 0xFF285055;
    ARGB rowText_ = 0xFFFFFFFF;
    COLORREF editBack_ = 0x351806;
    MImageList* imageList_ = nullptr;
    CListEdit* edit_ = nullptr; // child, owned by the control list
};

} // namespace Pelta
