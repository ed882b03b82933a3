// The tray icon as a StatusNotifierItem on the session bus, with its two-item menu served over
// com.canonical.dbusmenu and registered with the desktop's StatusNotifierWatcher. The bus is served
// on a thread of its own that sleeps in poll() while nothing happens; clicks and menu commands are
// handed to the window's thread through `post`.
#pragma once

#include "app/ui/tray.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::ui {

class SniTray final : public Tray {
public:
    struct Setup {
        std::string busAddress;           // empty: the user's session bus
        std::string id = "vantrel";       // the item's stable id
        std::u16string title;             // product name: the icon's title and tooltip
        std::u16string closeBehaviour, exit; // the menu items' texts
        std::filesystem::path iconFile;   // a PNG; the icon is greyed while no keyboard is connected
        Events events;
        std::function<void(std::function<void()>)> post; // runs a job on the window's thread
    };

    // Nothing, with the reason in `error`, when there is no session bus to talk to.
    static std::unique_ptr<SniTray> Create(Setup setup, std::string* error);
    ~SniTray() override;

    bool Available() const override;
    void SetConnected(bool connected) override;
    void SetTexts(const std::u16string& title, const std::u16string& closeBehaviour, const std::u16string& exit) override;

    // The bus name the item is served under ("org.kde.StatusNotifierItem-<pid>-<n>").
    std::string ServiceName() const;

    class Impl;

private:
    explicit SniTray(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace vantrel::ui
