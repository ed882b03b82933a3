// The push-button state machine shared by the keyboard folder's buttons (badge, download and colour
// buttons, the colour combo), kept apart from any drawing so it can be walked in tests.
//
// State (also the cache frame shown): 0 normal, 1 hover, 2 pressed, 3 disabled.
//   event    | condition                      | new state | notifies      | cursor
//   move     | enabled, not pressed, inside   | 1         |               | hand
//   move     | enabled, not pressed, outside  | 0         |               | arrow
//   move     | pressed (state 2)              | 2         |               |
//   press    | enabled, inside                | 2         | NOTIFY_PRESS  | hand
//   press    | enabled, outside               | unchanged |               |
//   release  | enabled, inside, was pressed   | 1         | NOTIFY_CLICK  |
//   release  | enabled, inside, not pressed   | 1         | NOTIFY_CLICK only when clickWithoutPress
//   release  | enabled, outside               | 0         |               |
//   disable  |                                | 3         |               |
//   enable   |                                | 0         |               |
// A disabled button ignores every mouse event.
#pragma once

#include "pelta/controls/button.h"
#include "pelta/core/control.h"
#include "pelta/core/messages.h"

namespace Pelta {

enum PushStateValue : int { PUSH_NORMAL = 0, PUSH_HOVER = 1, PUSH_PRESSED = 2, PUSH_DISABLED = 3 };
// Named apart from the standard buttons' PushStep: both live in namespace Pelta.
struct PushTransition {
    int state;             // the state after the event
    unsigned notify = 0;   // 0 or the code to send (wParam 0, lParam 0)
    CursorKind cursor = CursorKind::Unset;
};

struct PushState {
    int state = PUSH_NORMAL;
    bool clickWithoutPress = false;

    // What the event does; the caller applies the step (repaint, cursor, notification).
    PushTransition Next(PushEvent event, bool enabled, bool inside) const {
        if (!enabled) return {state};
        switch (event) {
        case PushEvent::Move:
            if (state == PUSH_PRESSED) return {state};
            return inside ? PushTransition{PUSH_HOVER, 0, CursorKind::Hand} : PushTransition{PUSH_NORMAL, 0, CursorKind::Arrow};
        case PushEvent::Press:
            if (!inside) return {state};
            return {PUSH_PRESSED, NOTIFY_PRESS, CursorKind::Hand};
        case PushEvent::Release:
            if (!inside) return {PUSH_NORMAL};
            return {PUSH_HOVER, state == PUSH_PRESSED || clickWithoutPress ? unsigned(NOTIFY_CLICK) : 0u};
        }
        return {state};
    }
    static int ForEnabled(int enabled) { return enabled ? PUSH_NORMAL : PUSH_DISABLED; }
};

} // namespace Pelta
