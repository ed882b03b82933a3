// CDeviceCtrl: the list of keyboard models, connected ones first and listed ones greyed.
//
// Entry states: 0 DEVICE_HIDDEN (not drawn, not clickable), 1 DEVICE_CONNECTED, 2 DEVICE_LISTED,
// 3 DEVICE_NO_ACCESS (found but may not be opened: drawn with its note, not clickable).
//   operation                 | effect
//   AddDevice(.., listed)     | new entry in state 2 when listed, else 0; no repaint
//   SetDeviceState(type, s)   | first entry of that type gets s; s 1 or 2 makes it the current device;
//                             | connected count recounted; repaint (content)
//   ResetAllState()           | every entry 0; count and current device kept; repaint (content)
//   ClearList()               | no entries; count 0, hovered and current -1; repaint (content)
//   move over a drawn entry   | hovered := that entry (hand cursor); repaint (content) when it changed
//   move elsewhere / outside  | hovered := -1 (arrow cursor); repaint (content) when it changed
//   press on a drawn entry    | current := it; NOTIFY_PRESS (index, 0)
// Rows are laid out whenever the states change: nothing while no entry is connected or without
// access, else one row per connected entry, then one per entry without access, then one per listed
// entry, in the order added. Disabled: no input.
//
// Threads: the entry list has its own lock, so a device thread may change states while the window
// paints; notifications and repaint requests are made after the lock is released.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelta/core/control_font.h"

namespace Pelta {

enum DeviceState : int { DEVICE_HIDDEN = 0, DEVICE_CONNECTED = 1, DEVICE_LISTED = 2, DEVICE_NO_ACCESS = 3 };

struct DeviceItem {
    std::u16string name;
    int param1 = 0; // the two numbers given to AddDevice; kept, never read
    int param2 = 0;
    int deviceType = 0;
    int state = DEVICE_HIDDEN;
    bool listed = false;
    CRect rect; // relative to the control's top-left; empty while not drawn
};

class PELTA_API CDeviceCtrl : public MControlFont {
public:
    static constexpr int kRowHeight = 38;
    static constexpr int kRowPitch = 50;
    static constexpr int kGridBorder = 12;

    CDeviceCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void AddDevice(const std::u16string& name, int param1, int param2, int deviceType, bool listed);
    void SetDeviceState(int deviceType, int state);
    void ResetAllState();
    int GetCurDeviceType() const;
    int GetConnectCount() const;
    void ClearList();
    // The words drawn after the name of an entry without access ("not accessible").
    void SetNoAccessNote(const std::u16string& note);

    // For tests and the host: a copy of the entries and the hovered / current indexes.
    std::vector<DeviceItem> GetItems() const;
    int GetHoverIndex() const;
    int GetCurIndex() const;

    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;

private:
    void LayoutLocked();
    // The entry whose row holds pt (window coordinates), -1 when none.
    int HitLocked(CPoint pt) const;
    // Updates the hovered entry for a pointer at pt; true when it changed.
    bool TrackLocked(CPoint pt, CursorKind& cursor);

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<DeviceItem>> items_;
    int connected_ = 0;
    int hovered_ = -1;
    int currentIndex_ = -1;
    int noAccess_ = 0;
    std::u16string noAccessNote_;
};

void RegisterDeviceCtrl();

} // namespace Pelta
