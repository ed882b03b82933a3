// The key assignment dialog: binds a macro or a system shortcut to the selected key. It stores the
// key function itself on OK; the opener refreshes the page and queues the keyboard write.
#pragma once

#include "app/macros/macros.h"
#include "app/ui/page_host.h"
#include "pelta/core/dialog.h"

namespace Pelta {
class MComboBox;
}

namespace vantrel::ui {

class CustomKeyDlg : public Pelta::MDialog {
public:
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 360;
    // Control ids inside the dialog.
    static constexpr unsigned kCloseId = 4;
    static constexpr unsigned kKindListId = 7;
    static constexpr unsigned kValueListId = 8;
    static constexpr unsigned kOkId = 9;

    // `kind` is 3 (macro) or 7 (system shortcut).
    CustomKeyDlg(PageHost& host, Macros& macros, int profile, int kind, int keyCode);
    ~CustomKeyDlg() override;

    // Makes the window, centred over the main window; false when it cannot be made.
    bool Open();
    // Runs it modally; true only when OK stored the key function.
    bool RunModal();

    // OK: stores the chosen function and closes; false (the dialog stays open) when refused.
    bool Confirm();
    bool Stored() const { return stored_; }
    Pelta::MComboBox* Values() const { return values_; }
    Pelta::MComboBox* Kinds() const { return kinds_; }
    std::u16string KeyCapText() const;
    // Where the OK and close buttons stand (client coordinates), for a pointer to find them.
    static Pelta::CRect OkRect() { return {kWidth - 160, kHeight - 70, kWidth - 40, kHeight - 32}; }
    static Pelta::CRect CloseRect() { return {kWidth - 45, 12, kWidth - 15, 42}; }

    // MDialog
    const char16_t* GetWindowClassName() const override { return u"CustomKeyDlg"; }
    void InitUI(Pelta::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;

private:
    std::u16string Text(int number) const;

    PageHost& host_;
    Macros& macros_;
    const int profile_;
    const int kind_;
    const int keyCode_;
    bool stored_ = false;
    Pelta::MComboBox* kinds_ = nullptr;
    Pelta::MComboBox* values_ = nullptr;
};

} // namespace vantrel::ui
