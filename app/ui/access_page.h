// The home page's help for a keyboard this user may not open: what is wrong, the one command that
// fixes it (installing the udev rule we ship), a button that copies it, one that installs it with
// the desktop's password prompt where pkexec exists, and one that looks for keyboards again.
#pragma once

#include "app/device/access_rule.h"
#include "app/device/hid_device_list.h"
#include "app/ui/page_host.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::ui {

enum AccessId : unsigned {
    kAccessTextId = 252,    // what is wrong
    kAccessCommandId = 253, // the command
    kAccessCopyId = 254,
    kAccessInstallId = 255,
    kAccessRescanId = 256,
    kAccessResultId = 257,  // what the last button did
};

class AccessPage final : public Page {
public:
    explicit AccessPage(PageHost& host);
    ~AccessPage() override;

    void Build() override;
    void Layout(Pelta::CRect client) override;
    bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) override;
    void Reload(ReloadReason reason) override;

    // After each scan: the interfaces that could not be opened (empty: the help goes away).
    void Show(const std::vector<InaccessibleInterface>& interfaces);
    // "hint ...", "access-command ...", "access-buttons COPY INSTALL RESCAN" (shown 1 or 0).
    std::string Describe() const;

private:
    std::u16string Text(int number) const;
    void ApplyTexts();
    void SetResult(const std::u16string& text);
    void Install();

    PageHost& host_;
    AccessFix fix_;
    std::filesystem::path pkexec_;
    std::vector<InaccessibleInterface> shown_;
    // Cleared when the page goes, so that an install finishing later touches nothing.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    bool installing_ = false;
};

} // namespace vantrel::ui
