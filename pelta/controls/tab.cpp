/*
 * Implements a tab strip and a page panel type. MTabCtrl keeps its items in items_, and every
 * change to the set, visibility, type, sizes or separator goes through RefreshItems, which lays
 * out the visible items' rects in window coordinates, repairs an invalid selection and shows only
 * the selected item's page. Drawing renders four copies of the whole strip side by side into one
 * cache, each with icon frames and title colours chosen by the copy index; DrawControl blits copy
 * 0 and pastes the hovered and selected items from copies 1 and 2, fading the selection in on a
 * timer. Wheel and key input go to the visible selected page.
 */
#include "pelta/controls/tab.h"

#include <algorithm>

#include "pelta/core/factory.h"
#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"

namespace Pelta {

namespace {
constexpr unsigned kAnimateTimer = 100;
constexpr unsigned kAnimatePeriodMs = 30;
constexpr int kAnimateSteps = 5;
constexpr int kTitleSize = 13;
constexpr ARGB kTitle = 0xFFFFFFFF, kTitleActive = 0xFF11A9FD;

std::shared_ptr<Image> LoadSkinImage(const char16_t* file) {
    // A null or empty file name loads nothing; the image is returned under shared ownership.
    if (!file || !*file) return nullptr;
    return std::shared_ptr<Image>(Image::LoadFromFile(Manager::GetSkinFolder() / ToUtf8(file)));
}
} // namespace

// --- MTabLayout -------------------------------------------------------------------------------

MTabLayout::MTabLayout(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MPanel(parent, id, rect, u"", visible, enabled) {}

int MTabLayout::PtInRect(CPoint pt) const {
    // A layout page counts as hit only where a visible, responding child is under the point, so
    // its empty areas let the point through.
    if (!visible_ || !rect_.PtInRect(pt)) return 0;
    const CPoint off = GetScrollOffset();
    // Children other than scroll bars are tested in content coordinates: with a scroll offset of
    // (0, 100), the point (10, 20) is tested as (10, 120).
    const CPoint content{pt.x + off.x, pt.y + off.y};
    for (MControl* c : GetControls())
        if (c->IsVisible() && c->GetRresponse() && c->PtInRect(IsScrollBar(c) ? pt : content)) return 1;
    return 0;
}

// --- MTabCtrl: items --------------------------------------------------------------------------

MTabCtrl::MTabCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, u"", visible, enabled, 1) {}

int MTabCtrl::InsertItem(unsigned id, const char16_t* text, const char16_t* image, MControl* page, int frameCount,
                         int width) {
    TabItemInfo item;
    item.id = id;
    item.text = text ? text : u"";
    item.page = page;
    // Non-positive frame counts become 3.
    item.frameCount = frameCount == -1 || frameCount <= 0 ? 3 : frameCount;
    item.image = LoadSkinImage(image);
    if (item.image) {
        item.frameWidth = item.image->Width() / item.frameCount;
        item.frameHeight = item.image->Height();
        if (item.frameWidth == 0) item.image.reset(); // narrower than its frame count
    }
    // Without an explicit width the item takes its frame width, which is 0 without a picture;
    // ItemWidth then falls back to tabWidth_.
    item.width = width > 0 ? width : item.frameWidth;
    // The new item is appended at the end, and the call returns 1.
    InsertItem(GetItemCount(), item);
    return 1;
}

int MTabCtrl::InsertItem(int index, const TabItemInfo& item) {
    // An out-of-range index appends the item.
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    items_.insert(items_.begin() + index, item);
    // items_ has already grown, so the upper bound is the old count; with three items, selection 1
    // and an insert at 0, the selection becomes 2, while an invalid selection is left for
    // RefreshItems.
    if (selected_ >= index && selected_ < GetItemCount() - 1) ++selected_; // the same item stays selected
    // A hover index the insert shifted is cleared instead of being moved.
    if (hover_ >= index) hover_ = -1;
    RefreshItems();
    return index;
}

void MTabCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return;
    if (MControl* page = items_[static_cast<size_t>(index)].page) {
        const std::vector<MControl*> own = GetControls();
        // A page this control owns is removed with it; a page owned elsewhere is only hidden.
        if (std::find(own.begin(), own.end(), page) != own.end())
            RemoveControl(page);
        else
            page->SetVisible(0);
    }
    items_.erase(items_.begin() + index);
    // The selection follows its item when an earlier item is removed; deleting the selected item
    // leaves the index on the next item, or past the end, where RefreshItems moves it to the last
    // visible item.
    if (index < selected_) --selected_;
    hover_ = -1;
    RefreshItems();
}

MControl* MTabCtrl::CreatePanel(const char16_t* className, unsigned id, CRect rect) {
    // A null or empty class name creates an MTabLayout.
    const std::u16string name = className && *className ? className : u"MTabLayout";
    // The page is created hidden and enabled; ShowPages makes it visible only once an item holding
    // it is selected.
    std::unique_ptr<MControl> page = ControlFactory::Create(name, ControlFactory::Panel, this, id, rect, u"", 0, 1);
    if (!page) return nullptr;
    MControl* raw = page.get();
    if (manager_) raw->SetManager(manager_);
    // The tab control takes ownership; the returned pointer does not own the page.
    AddChild(std::move(page), 1);
    return raw;
}

unsigned MTabCtrl::GetItemID(int index) const {
    // An out-of-range index gives the id 0.
    return index >= 0 && index < GetItemCount() ? items_[static_cast<size_t>(index)].id : 0;
}

TabItemInfo* MTabCtrl::GetItemInfo(int index) {
    return index >= 0 && index < GetItemCount() ? &items_[static_cast<size_t>(index)] : nullptr;
}

void MTabCtrl::SetItemText(int index, const std::u16string& text) {
    TabItemInfo* item = GetItemInfo(index);
    if (!item || item->text == text) return;
    item->text = text;
    UpdateControl(1, 0);
}

void MTabCtrl::SetItemVisible(int index, int visible) {
    TabItemInfo* item = GetItemInfo(index);
    // Visibility is compared as a boolean, so changing 1 to 2 does nothing.
    if (!item || !item->visible == !visible) return;
    item->visible = visible ? 1 : 0;
    RefreshItems();
}

int MTabCtrl::GetItemVisible(int index) const {
    return index >= 0 && index < GetItemCount() ? items_[static_cast<size_t>(index)].visible : 0;
}

void MTabCtrl::SetTabType(TAB_TYPE type) {
    type_ = type;
    RefreshItems();
}

void MTabCtrl::SetTabTooltip(int index, const std::u16string& text) {
    // Tooltips are read on hover and need no repaint.
    if (TabItemInfo* item = GetItemInfo(index)) item->tooltip = text;
}

void MTabCtrl::SetItemWidth(int max, int min, int refresh) {
    itemWidthMax_ = max;
    itemWidthMin_ = min;
    // With refresh 0, a caller can set both widths and heights and lay out once.
    if (refresh) RefreshItems();
}

void MTabCtrl::SetItemHeight(int max, int min, int refresh) {
    itemHeightMax_ = max;
    itemHeightMin_ = min;
    if (refresh) RefreshItems();
}

int MTabCtrl::SetSeparatorImage(const char16_t* file) {
    separator_ = LoadSkinImage(file);
    RefreshItems();
    return separator_ ? 1 : 0;
}

int MTabCtrl::SetButtonImage(const char16_t* file, int count) {
    button_ = LoadSkinImage(file);
    buttonCount_ = count > 0 ? count : 3;
    // A strip too narrow for its frame count is dropped, so no frame width of 0 is used later.
    if (button_ && button_->Width() / buttonCount_ == 0) button_.reset();
    UpdateControl(1, 0);
    return button_ ? 1 : 0;
}

void MTabCtrl::SetItemButtonRect(int index, CRect rect) {
    if (TabItemInfo* item = GetItemInfo(index)) {
        // buttonRect is in control-local coordinates, as the press handler and DrawItem use it.
        item->buttonRect = rect;
        UpdateControl(1, 0);
    }
}

// --- layout -----------------------------------------------------------------------------------

int MTabCtrl::ItemWidth(int visibleCount, const TabItemInfo& item) const {
    if (itemWidthMin_ > 0 && visibleCount > 0) {
        // With a minimum set, the visible items share the inner width, clamped between the minimum
        // and the larger of the two bounds: width 400, pads 10 and 10, four items and min 60, max
        // 120 give 95 each.
        const int share = (rect_.Width() - padLeft_ - padRight_) / visibleCount;
        return std::clamp(share, itemWidthMin_, std::max(itemWidthMin_, itemWidthMax_));
    }
    // Otherwise a positive maximum is a fixed width, then the item's own width, then tabWidth_.
    if (itemWidthMax_ > 0) return itemWidthMax_;
    return item.width > 0 ? item.width : tabWidth_;
}

int MTabCtrl::TabHeight(int visibleCount) const {
    if (itemHeightMin_ > 0 && visibleCount > 0) {
        // Heights are shared the same way down the inner height; without any setting a vertical
        // tab is 80 tall and a horizontal one fills the inner height.
        const int share = (rect_.Height() - padTop_ - padBottom_) / visibleCount;
        return std::clamp(share, itemHeightMin_, std::max(itemHeightMin_, itemHeightMax_));
    }
    if (itemHeightMax_ > 0) return itemHeightMax_;
    if (tabHeight_ > 0) return tabHeight_;
    return type_ == TAB_TYPE_VERTICAL ? 80 : rect_.Height() - padTop_ - padBottom_;
}

void MTabCtrl::RefreshItems() {
    const int visibleCount =
        static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const TabItemInfo& i) { return i.visible; }));
    const int height = TabHeight(visibleCount);
    const int sepW = separator_ ? separator_->Width() : 0, sepH = separator_ ? separator_->Height() : 0;
    // Item rects are in window coordinates, starting inside the padding.
    int x = rect_.left + padLeft_, y = rect_.top + padTop_;
    int lastVisible = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        TabItemInfo& item = items_[i];
        if (!item.visible) {
            // Hidden items get an empty rect, so hit tests and the selection paste skip them.
            item.rect = {};
            continue;
        }
        lastVisible = static_cast<int>(i);
        if (type_ == TAB_TYPE_VERTICAL) {
            item.rect = CRect::FromSize(x, y, tabWidth_, height);
            // Vertical items are tabWidth_ wide and stacked height + 1 + separator height apart.
            y += height + 1 + sepH;
        } else {
            const int w = ItemWidth(visibleCount, item);
            item.rect = CRect::FromSize(x, y, w, height);
            // Horizontal items are placed end to end with a separator's width between them: left
            // 0, padLeft 5, widths 80 and separator 2 give x 5, 87 and 169.
            x += w + sepW;
        }
    }
    // An invalid selection moves to the last visible item, or -1 when none is visible, without a
    // notification.
    if (selected_ < 0 || selected_ >= GetItemCount()) selected_ = lastVisible;
    ShowPages();
    UpdateControl(1, 0);
}

void MTabCtrl::ShowPages() {
    for (size_t i = 0; i < items_.size(); ++i)
        if (MControl* page = items_[i].page; page && static_cast<int>(i) != selected_) page->SetVisible(0);
    if (MControl* page = SelectedPage()) page->SetVisible(1);
}

MControl* MTabCtrl::SelectedPage() const {
    return selected_ >= 0 && selected_ < GetItemCount() ? items_[static_cast<size_t>(selected_)].page : nullptr;
}

void MTabCtrl::SetControlRect(CRect rect) {
    rect_ = rect;
    // Layout is recomputed for the new rect.
    RefreshItems();
}

void MTabCtrl::InitControl(PaintManager* manager) {
    // Each child control, such as a page made by CreatePanel, receives the manager.
    for (MControl* c : GetControls()) c->SetManager(manager);
}

// --- selection --------------------------------------------------------------------------------

int MTabCtrl::SetSelectItem(int index) {
    // Re-selecting the current item or an out-of-range index returns the current selection without
    // notifying; otherwise the previous selection is returned.
    if (index == selected_ || index < 0 || index >= GetItemCount()) return selected_;
    previous_ = selected_;
    selected_ = index;
    // wParam carries the new index; the notification is sent before the pages switch.
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(index), 0);
    ShowPages();
    if (MControl* page = SelectedPage()) page->UpdateControl(1, 0);
    // The fade starts at step 1 with a timer every 30 ms; DrawControl draws the selection at alpha
    // step / 5, so 0.2, 0.4 and so on up to 1.0.
    if (animate_ && manager_) {
        animStep_ = 1;
        manager_->SetTimer(this, kAnimateTimer, kAnimatePeriodMs);
    }
    UpdateControl(0, 0);
    return previous_;
}

long MTabCtrl::OnControlTimer() {
    if (animStep_ == 0) return 0;
    // Past the last step the timer is killed and the step reset, so later ticks do nothing and the
    // selection is drawn fully opaque.
    if (++animStep_ > kAnimateSteps) {
        animStep_ = 0;
        if (manager_) manager_->KillTimer(this, kAnimateTimer);
    }
    UpdateControl(0, 0);
    return 1;
}

// --- input ------------------------------------------------------------------------------------

int MTabCtrl::ItemAt(CPoint pt) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].visible && items_[i].rect.PtInRect(pt)) return static_cast<int>(i);
    return -1;
}

void MTabCtrl::SetHover(int index) {
    if (index == hover_) return;
    hover_ = index;
    // Only an item with a tooltip sets one; moving onto an item without one leaves the tooltip as
    // it is.
    if (index >= 0 && !items_[static_cast<size_t>(index)].tooltip.empty())
        SetTooltip(items_[static_cast<size_t>(index)].tooltip, items_[static_cast<size_t>(index)].rect);
    UpdateControl(0, 0);
}

long MTabCtrl::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    SetHover(ItemAt(pt));
    // The move is claimed only while the pointer is over an item.
    return hover_ >= 0 ? 1 : 0;
}

long MTabCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    SetHover(ItemAt(pt));
    // Without a button picture, item buttons are not hit-tested at all.
    if (!button_) return hover_ >= 0 ? 1 : 0;
    const CPoint local{pt.x - rect_.left, pt.y - rect_.top};
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].visible && items_[i].buttonRect.PtInRect(local)) {
            // State 2 draws the pressed button frame; the press is reported as NOTIFY_PARTPRESS
            // with the item index and does not change the selection.
            items_[i].buttonState = 2;
            UpdateControl(1, 0);
            SendMessageW(NOTIFY_PARTPRESS, static_cast<unsigned>(i), 0);
            return 1;
        }
    return hover_ >= 0 ? 1 : 0;
}

long MTabCtrl::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    bool buttonDown = false;
    for (TabItemInfo& item : items_)
        if (item.buttonState != 0) {
            item.buttonState = 0;
            buttonDown = true;
        }
    if (buttonDown) UpdateControl(1, 0);
    const int under = ItemAt(pt);
    // Selection needs a release over the item that was hovered, and a release that ends a button
    // press never selects.
    if (under >= 0 && under == hover_ && !buttonDown) SetSelectItem(under);
    return 1;
}

long MTabCtrl::OnControlScroll(int direction, unsigned down, CPoint pt) {
    MControl* page = SelectedPage();
    // Wheel and keys reach the selected page only while it is visible; otherwise they return 0.
    return page && page->IsVisible() ? page->OnControlScroll(direction, down, pt) : 0;
}

long MTabCtrl::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    MControl* page = SelectedPage();
    return page && page->IsVisible() ? page->OnKeyDown(vk, repeat, modifier) : 0;
}

// --- upward channels --------------------------------------------------------------------------

long MTabCtrl::OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // Base messages go straight to the parent; without a parent they return 0.
    return parent_ ? parent_->OnBaseMessage(id, code, wParam, lParam) : 0;
}

long MTabCtrl::OnControlUpdate(CRect area, int changed, MControl* control) {
    // A changed child is marked for redraw, and the request goes up as this control's own with
    // changed 0; nothing goes up while the strip is hidden.
    if (changed && control) control->SetUpdate(0);
    return visible_ && parent_ ? parent_->OnControlUpdate(area, 0, this) : 0;
}

// --- drawing ----------------------------------------------------------------------------------

void MTabCtrl::DrawItem(cairo_t* cr, const TabItemInfo& item, int copy, int x0) {
    // The item's window rect is moved into the cache: the window origin is removed and the copy's
    // offset x0 is added.
    const CRect r = item.rect.Offset(x0 - rect_.left, -rect_.top);
    const int iconH = item.image ? item.frameHeight : 0;
    // The title uses the family for face_ (empty when none), size 13 and style_.
    const FontSpec font{GetFontFamily(face_).value_or(""), kTitleSize, style_};
    // Copy 0 draws plain titles; every other copy uses the active colour.
    const ARGB colour = copy == 0 ? kTitle : kTitleActive;
    if (type_ == TAB_TYPE_VERTICAL) {
        if (item.image) {
            // The icon frame is the copy index capped to the last frame, so a three-frame icon
            // shows frame 2 in copy 3.
            const int frame = std::min(copy, item.frameCount - 1);
            const CRect dest = CRect::FromSize(r.left + (r.Width() - item.frameWidth) / 2 + padLeft_,
                                               r.top + (r.Height() - iconH - 25) / 2, item.frameWidth, iconH);
            MRender::DrawImage(cr, item.image->Frame(0), dest, frame * item.frameWidth, 0, item.frameWidth, iconH);
        }
        if (!item.text.empty()) {
            const int top = r.top + iconH + (r.Height() - iconH - 36) / 2 + 3;
            MRender::DrawText(cr, CRect::FromSize(r.left, top, r.Width(), 36), item.text, colour, font, {1, 4});
        }
        return;
    }
    if (item.image) {
        const int frame = std::min(copy, item.frameCount - 1);
        // Horizontal items put the icon 10 px below the top, centred across the item.
        const CRect dest = CRect::FromSize(r.left + (r.Width() - item.frameWidth) / 2, r.top + 10, item.frameWidth, iconH);
        MRender::DrawImage(cr, item.image->Frame(0), dest, frame * item.frameWidth, 0, item.frameWidth, iconH);
    }
    if (!item.text.empty()) {
        // Below the icon when there is one, else centred in the item.
        const CRect box = item.image ? CRect{r.left, r.top + 10 + iconH, r.right, r.bottom} : r;
        MRender::DrawText(cr, box, item.text, colour, font, {1, 4});
    }
    if (button_ && !item.buttonRect.IsRectEmpty()) {
        const int fw = button_->Width() / buttonCount_;
        // The button shows frame 2 while pressed and frame 0 otherwise, capped to the strip's
        // frame count.
        const int frame = std::min(item.buttonState >= 2 ? 2 : 0, buttonCount_ - 1);
        // buttonRect is already local, so only the copy offset is added.
        MRender::DrawImage(cr, button_->Frame(0), item.buttonRect.Offset(x0, 0), frame * fw, 0, fw, button_->Height());
    }
}

void MTabCtrl::RenderCopies(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    for (int copy = 0; copy < 4; ++copy) {
        const int x0 = copy * w;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), x0, 0, w, h);
        cairo_clip(cr.get());
        // Each copy is clipped to its own slot and filled with the screen pixels under the control
        // before the items are drawn over them.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr.get(), below, x0 - rect_.left, -rect_.top);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        for (const TabItemInfo& item : items_)
            if (item.visible) DrawItem(cr.get(), item, copy, x0);
        // Separators are drawn only in horizontal mode, at each visible item's right edge.
        if (separator_ && type_ == TAB_TYPE_HORIZONTAL)
            for (const TabItemInfo& item : items_)
                if (item.visible)
                    MRender::DrawImage(cr.get(), separator_->Frame(0),
                                       CRect::FromSize(x0 + item.rect.right - rect_.left, item.rect.top - rect_.top,
                                                       separator_->Width(), separator_->Height()),
                                       0, 0, separator_->Width(), separator_->Height());
        cairo_restore(cr.get());
    }
    cairo_surface_flush(GetMemSurface());
}

void MTabCtrl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The cache is four controls wide, one slot per copy.
    if (UpdateMemDC(w * 4, h)) RenderCopies(cr);
    cairo_surface_t* cache = GetMemSurface();
    if (!cache) return;
    MRender::DrawImage(cr, cache, rect_, 0, 0, w, h);
    auto copyItem = [&](int index, int copy, double alpha) {
        if (index < 0 || index >= GetItemCount()) return;
        // Pasted areas are limited to the control's own rect, and the source x falls in the chosen
        // copy's slot.
        const CRect r = items_[static_cast<size_t>(index)].rect.Intersect(rect_);
        if (r.IsRectEmpty()) return;
        MRender::DrawImage(cr, cache, r, copy * w + r.left - rect_.left, r.top - rect_.top, r.Width(), r.Height(), alpha);
    };
    // The hovered item comes from copy 1 unless it is also the selection, which comes from copy 2
    // and is drawn last.
    if (hover_ != selected_) copyItem(hover_, 1, 1.0);
    copyItem(selected_, 2, animStep_ > 0 ? static_cast<double>(animStep_) / kAnimateSteps : 1.0);
}

void RegisterTabControls() {
    // Both the tab control and its default page class are registered.
    ControlFactory::Register(u"MTabCtrl", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                             int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MTabCtrl>(parent, id, rect, visible, enabled);
    });
    ControlFactory::Register(u"MTabLayout", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                               int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MTabLayout>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
