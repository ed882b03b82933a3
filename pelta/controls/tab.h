// The tab control and its pages.
//
// MTabLayout: a panel used as a tab page; draws nothing itself and takes the mouse only where one of
// its children takes it.
//
// MTabCtrl: a strip of items, each with an icon strip (frames: normal, hover, selected, spare), a
// title and an optional page shown exactly while the item is selected. Horizontal (type 0) or
// vertical (type 1, the program's main navigation). The hovered item is drawn from the cache's copy
// 1 and the selected one from copy 2.
//
// Item states, as the input handlers apply them (the tests walk this table):
//   event                          effect
//   move over item i               hover = i (repaint when it changes); the item's tooltip is set
//   move off every item / leave    hover = -1
//   press on item i's button rect  button state 2, NOTIFY_PARTPRESS (wParam i); only with a button image
//   release on the hovered item i  SetSelectItem(i): nothing when i is already selected, else
//                                  NOTIFY_CLICK (wParam i) and the pages switch
//   key, wheel                     go to the selected item's page
#pragma once

#include <memory>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/core/image.h"

namespace Pelta {

enum TAB_TYPE { TAB_TYPE_HORIZONTAL = 0, TAB_TYPE_VERTICAL = 1 };

struct PELTA_API TabItemInfo {
    int visible = 1;
    std::shared_ptr<Image> image; // loaded from the skin folder; shared by copies of the record
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 3;
    CRect rect; // window coordinates, set by every layout; empty while hidden
    std::u16string text;
    unsigned id = 0;
    CRect buttonRect; // relative to the control
    float buttonState = 0;
    MControl* page = nullptr;
    int width = 0; // the item's own width, used when no item width is set
    std::u16string tooltip;
};

class PELTA_API MTabLayout : public MPanel {
public:
    MTabLayout(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    int PtInRect(CPoint pt) const override;
};

class PELTA_API MTabCtrl : public MControlFont {
public:
    MTabCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // frameCount -1 means 3; width 0 takes the image's frame width. Returns 1.
    int InsertItem(unsigned id, const char16_t* text, const char16_t* image, MControl* page, int frameCount = -1,
                   int width = 0);
    // Inserts before index (out of range appends); returns the index it got.
    int InsertItem(int index, const TabItemInfo& item);
    // Removes the item and its page (deleted when the tab control owns it, else hidden).
    void DeleteItem(int index);
    // A page of class className (an MTabLayout when empty) in the tab control's own list.
    MControl* CreatePanel(const char16_t* className, unsigned id, CRect rect);
    void RefreshItems();

    // The previous selection; the current one (and nothing sent) for the current or a bad index.
    int SetSelectItem(int index);
    int GetSelectItem() const { return selected_; }
    int GetHoverItem() const { return hover_; }
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    unsigned GetItemID(int index) const;
    TabItemInfo* GetItemInfo(int index);
    void SetItemText(int index, const std::u16string& text);
    void SetItemVisible(int index, int visible);
    int GetItemVisible(int index) const;
    void SetTabType(TAB_TYPE type);
    TAB_TYPE GetTabType() const { return type_; }
    void SetTabTooltip(int index, const std::u16string& text);
    void SetItemWidth(int max, int min, int refresh);
    void SetItemHeight(int max, int min, int refresh);
    void SetTabCtrlWidth(int width) { tabWidth_ = width; }
    void SetTabCtrlHeight(int height) { tabHeight_ = height; }
    void SetLeftRightPading(int left, int right) { padLeft_ = left, padRight_ = right; }
    void SetTopBottomPading(int top, int bottom) { padTop_ = top, padBottom_ = bottom; }
    int SetSeparatorImage(const char16_t* file);
    // The items' small buttons (a strip of frames: normal, -, pressed); SetItemButtonRect places one.
    int SetButtonImage(const char16_t* file, int count);
    void SetItemButtonRect(int index, CRect rect);
    void EnableAnimateChangeTab(int enable) { animate_ = enable; }
    // Animation step of a tab change (0 when none runs).
    int GetAnimateStep() const { return animStep_; }

    virtual long OnControlKeyUp(unsigned, unsigned, unsigned) { return 0; }
    long OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnControlUpdate(CRect area, int changed, MControl* control) override;
    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnControlTimer() override;

protected:
    int ItemAt(CPoint pt) const;
    void SetHover(int index);
    void ShowPages();
    int ItemWidth(int visibleCount, const TabItemInfo& item) const;
    int TabHeight(int visibleCount) const;
    MControl* SelectedPage() const;
    void RenderCopies(cairo_t* screen);
    void DrawItem(cairo_t* cr, const TabItemInfo& item, int copy, int x0);

    std::vector<TabItemInfo> items_;
    int selected_ = -1;
    int hover_ = -1;
    int previous_ = -1;
    TAB_TYPE type_ = TAB_TYPE_HORIZONTAL;
    int tabWidth_ = 80;
    int tabHeight_ = 0; // 0: the control's height (horizontal) or 80 (vertical)
    int itemWidthMax_ = 0, itemWidthMin_ = 0;
    int itemHeightMax_ = 0, itemHeightMin_ = 0;
    int padLeft_ = 0, padRight_ = 0, padTop_ = 0, padBottom_ = 0;
    std::shared_ptr<Image> separator_;
    std::shared_ptr<Image> button_;
    int buttonCount_ = 3;
    int animate_ = 0;
    int animStep_ = 0;
};

void RegisterTabControls();

} // namespace Pelta
