// What a page needs of the main window: its controls' window, the session it drives, the
// program's dialogs, and a way to tell the other pages that the stored state changed.
#pragma once

#include "app/core/status.h"
#include "app/ui/file_chooser.h"
#include "app/ui/keyboard_view_sink.h"
#include "app/ui/page.h"
#include "app/ui/ui_thread.h"

#include <string>

namespace Pelta {
class MDialog;
}

namespace vantrel {
class Session;
class LanguageTexts;
class SettingsStore;
} // namespace vantrel

namespace vantrel::ui {

// Tab indexes of the main window's pages (the position in the tab strip).
inline constexpr int kHomeTab = 0;
inline constexpr int kKeysTab = 1;
inline constexpr int kMacrosTab = 2;
inline constexpr int kLightTab = 3;
inline constexpr int kSettingsTab = 4;

// Button sets of the message box; its answers (2 is the negative one).
inline constexpr int kOneButton = 0;
inline constexpr int kTwoButtons = 4;
inline constexpr int kAnswerYes = 1;
inline constexpr int kAnswerNo = 2;

class PageHost {
public:
    virtual ~PageHost() = default;

    // The window the page's controls live on (create them with its CreateControl/CreateArea).
    virtual Pelta::MDialog& Window() = 0;
    virtual Session& GetSession() = 0;
    virtual const LanguageTexts& Texts() const = 0;
    virtual SettingsStore& Settings() = 0;

    // The program's message box over the window, with numbered texts; 1 positive, 2 negative.
    virtual int ShowMessageBox(int text, int caption, int buttons) = 0;
    // The same with texts of their own (a file name, a cause).
    virtual int ShowMessageText(const std::u16string& text, const std::u16string& caption, int buttons) = 0;
    // A failure as a one-button box naming the file and the cause.
    virtual void ShowError(const Status& status) = 0;
    // Queues a device job and shows the wait dialog until the worker ends it.
    virtual void QueueAndWait(int task) = 0;

    virtual FileChooser& Files() = 0;
    virtual UiThread& Ui() = 0;
    // Tab index of the page shown now.
    virtual int CurrentTab() const = 0;
    // Tells every page but `from` to read the stored state again.
    virtual void Broadcast(ReloadReason reason, const Page* from) = 0;
    // The page takes the layout of keyboard view `view` (0x01, 0x04, 0x40) itself; without a
    // sink the window fills the view's control (67, 72, 243) with the keys.
    virtual void OwnKeyboardView(int /*view*/, KeyboardViewSink* /*sink*/) {}
    // The shown page started or stopped moving (Page::Animating).
    virtual void AnimationChanged() {}
};

} // namespace vantrel::ui
