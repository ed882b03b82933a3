// The notification-area icon: what the main window asks of it and what it reports back. The real
// one is a StatusNotifierItem on the session bus (sni_tray.h); tests may stand in their own.
#pragma once

#include <functional>
#include <string>

namespace vantrel::ui {

// Tray menu command ids: the close-behaviour dialog and exit.
inline constexpr int kTrayCloseBehaviourCommand = 200;
inline constexpr int kTrayExitCommand = 100;
// Texts of the two menu items and of the icon's tooltip.
inline constexpr int kTrayCloseBehaviourText = 10;
inline constexpr int kTrayExitText = 11;

class Tray {
public:
    // Called on the window's thread: a click on the icon (raise the window) and a menu command.
    struct Events {
        std::function<void()> activate;
        std::function<void(int command)> command;
    };

    virtual ~Tray() = default;

    // True while a notification area shows the icon; without one a hidden window could not be
    // brought back, so the close button only minimises it.
    virtual bool Available() const = 0;
    // The icon follows the keyboard's connection.
    virtual void SetConnected(bool connected) = 0;
    // Tooltip title and the two menu items, after a language change.
    virtual void SetTexts(const std::u16string& title, const std::u16string& closeBehaviour,
                          const std::u16string& exit) = 0;
};

} // namespace vantrel::ui
