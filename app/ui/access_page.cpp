/*
 * Shows the help for keyboards that could not be opened, and handles its buttons. Build finds the
 * access fix and pkexec, then creates the controls. Layout places them in rows. Show fills them
 * from the latest scan, and ApplyTexts re-runs Show with the kept list after the texts change. The
 * install button runs the fix script through pkexec on a detached thread. The outcome is posted
 * back to the window's thread, guarded by a shared alive flag. Describe reports what is visible as
 * text.
 */
#include "app/ui/access_page.h"

#include "app/core/device_task_queue.h"
#include "app/core/language.h"
#include "app/core/text_encoding.h"
#include "app/session/session.h"
#include "pelta/controls/button.h"
#include "pelta/controls/clipboard.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/dialog.h"

#include <cstdio>
#include <thread>

namespace vantrel::ui {
namespace {

constexpr Pelta::ARGB kWhite = 0xFFFFFFFF;
constexpr Pelta::ARGB kSoftWhite = 0xFFE6E6E6;
constexpr Pelta::ARGB kCommandColour = 0xFFE0C080;

constexpr int kTextExplain = 761, kTextCopy = 762, kTextInstall = 763, kTextRescan = 764, kTextNote = 765;
constexpr int kTextCopied = 766, kTextDismissed = 767, kTextInstallFailed = 768;

// The first "%s" or "%d" of a language text replaced by `value`.
std::u16string Fill(std::u16string text, const std::u16string& value) {
    // Only the first mark found is replaced, and "%s" is searched before "%d". In "Error %d in %s"
    // the "%s" is replaced even though "%d" comes first. A text with neither mark comes back
    // unchanged.
    for (const char16_t* mark : {u"%s", u"%d"})
        if (const size_t at = text.find(mark); at != std::u16string::npos) return text.replace(at, 2, value);
    return text;
}

} // namespace

AccessPage::AccessPage(PageHost& host) : host_(host) {}

AccessPage::~AccessPage() {
    *alive_ = false;
}

std::u16string AccessPage::Text(int number) const {
    return host_.Texts().GetLanguageText(number);
}

void AccessPage::Build() {
    fix_ = FindAccessFix(host_.GetSession().GetFolders().resources);
    // An empty path means no pkexec. Layout and Show then leave the install button out.
    pkexec_ = FindOnPath("pkexec");
    Pelta::MDialog& w = host_.Window();
    auto text = [&](unsigned id, int size, Pelta::ARGB colour) {
        // Controls start with an empty rectangle, and Layout gives them their place.
        if (auto* t = static_cast<Pelta::MText*>(w.CreateControl(u"MText", id, {}, u"", 0, 1))) {
            t->SetFont(u"", size, 0);
            t->SetTextColor(colour);
            t->SetAlignment(1, 4);
            t->EnableMultiLine(1);
            t->EnableVCenter(1);
        }
    };
    text(kAccessTextId, 14, kSoftWhite);
    text(kAccessCommandId, 12, kCommandColour);
    text(kAccessResultId, 12, kSoftWhite);
    for (unsigned id : {kAccessCopyId, kAccessInstallId, kAccessRescanId})
        if (auto* button = static_cast<Pelta::MButton*>(w.CreateControl(u"MButton", id, {}, u"", 0, 1))) {
            button->SetImage(u"btn_apply.png", 4);
            button->SetFrameSize(8);
            button->SetFont(u"", 13, 0);
            button->SetTextColor(kWhite);
        }
    // ApplyTexts ends with Show(shown_). Before any scan has reported, that hides every control of
    // the page.
    ApplyTexts();
}

void AccessPage::Layout(Pelta::CRect client) {
    // The rows span from left - 170 to left + 542. With a client 1000 wide, left is 320, so the
    // text runs from 150 to 862.
    const int left = (client.Width() - 360) / 2;
    auto place = [&](unsigned id, Pelta::CRect r) {
        if (Pelta::MControl* c = host_.Window().GetControl(id)) c->SetRect(r);
    };
    // Below the device list, above the copyright line.
    place(kAccessTextId, {left - 170, 560, left + 542, 600});
    place(kAccessCommandId, {left - 170, 600, left + 542, 628});
    // The buttons in one centred row; without pkexec the install button is left out of it.
    const int centre = left + 186, count = pkexec_.empty() ? 2 : 3, width = 160, gap = 20;
    // With left 320 the centre is 506. Three buttons need 3*160 + 2*20 = 520, so the row starts at
    // 246. Two buttons need 340, so it starts at 336.
    int x = centre - (count * width + (count - 1) * gap) / 2;
    for (unsigned id : {kAccessCopyId, kAccessInstallId, kAccessRescanId}) {
        if (id == kAccessInstallId && pkexec_.empty()) continue;
        place(id, {x, 632, x + width, 662});
        x += width + gap;
    }
    place(kAccessResultId, {left - 170, 662, left + 542, 680});
}

void AccessPage::ApplyTexts() {
    Pelta::MDialog& w = host_.Window();
    for (auto [id, number] : {std::pair{kAccessCopyId, kTextCopy}, std::pair{kAccessInstallId, kTextInstall},
                              std::pair{kAccessRescanId, kTextRescan}})
        if (auto* c = dynamic_cast<Pelta::MControlFont*>(w.GetControl(id))) c->SetTitle(Text(number).c_str());
    Show(shown_);
}

void AccessPage::Show(const std::vector<InaccessibleInterface>& interfaces) {
    shown_ = interfaces;
    Pelta::MDialog& w = host_.Window();
    // Only the first interface supplies the ids used for the model name.
    const bool blocked = !interfaces.empty();
    std::u16string model;
    if (blocked) {
        DeviceInfo& info = host_.GetSession().Info();
        // A mode matching the first interface's vendor and product ids leads, through its device
        // type, to a model name. The model.empty() test keeps the first name found when several
        // match.
        for (const ModelRecord& mode : info.Modes())
            if (mode.vendorId == interfaces.front().vendorId && mode.productId == interfaces.front().productId)
                for (const ModelRecord& m : info.Models())
                    if (m.deviceType == mode.deviceType && model.empty()) model = m.name;
        if (model.empty()) {
            char ids[16];
            // The fallback shows the ids in hex, four digits each. Vendor 0x1 and product 0x2a
            // show as "0001:002a".
            std::snprintf(ids, sizeof ids, "%04x:%04x", interfaces.front().vendorId, interfaces.front().productId);
            model = Utf8ToWide(ids);
        }
    }
    if (auto* t = dynamic_cast<Pelta::MText*>(w.GetControl(kAccessTextId))) {
        t->SetTitle(blocked ? Fill(Text(kTextExplain), model).c_str() : u"");
        t->SetVisible(blocked);
    }
    if (auto* t = dynamic_cast<Pelta::MText*>(w.GetControl(kAccessCommandId))) {
        t->SetTitle(blocked ? Utf8ToWide(fix_.command).c_str() : u"");
        t->SetVisible(blocked);
    }
    if (Pelta::MControl* c = w.GetControl(kAccessCopyId)) c->SetVisible(blocked);
    if (Pelta::MControl* c = w.GetControl(kAccessInstallId)) c->SetVisible(blocked && !pkexec_.empty());
    if (Pelta::MControl* c = w.GetControl(kAccessRescanId)) c->SetVisible(blocked);
    // Hiding the help also clears the last button's result.
    if (!blocked) SetResult(u"");
}

void AccessPage::SetResult(const std::u16string& text) {
    if (auto* t = dynamic_cast<Pelta::MText*>(host_.Window().GetControl(kAccessResultId))) {
        t->SetTitle(text.c_str());
        t->SetVisible(!text.empty());
    }
}

bool AccessPage::OnMessage(unsigned id, unsigned code, unsigned, long, long* result) {
    // Every id from the explanation text to the result line counts as this page's, so the notices
    // of the text controls are consumed too.
    if (id < kAccessTextId || id > kAccessResultId) return false;
    *result = 0;
    if (code != Pelta::NOTIFY_CLICK) return true;
    switch (id) {
    case kAccessCopyId:
        // The result line changes only when the clipboard accepts the text.
        if (Pelta::Clipboard::Current().SetText(Utf8ToWide(fix_.command))) SetResult(Text(kTextCopied));
        break;
    case kAccessInstallId: Install(); break;
    case kAccessRescanId:
        SetResult(u"");
        host_.GetSession().Queue(kDeviceArrived);
        break;
    default: break;
    }
    return true;
}

void AccessPage::Install() {
    // installing_ stops a second prompt while one is up. It is cleared only on the window's
    // thread, when the result comes back.
    if (installing_ || pkexec_.empty()) return;
    installing_ = true;
    SetResult(u"");
    // The password prompt may stay up for minutes: the window keeps working meanwhile. The rule's
    // trigger sends change notices, which rescan by themselves.
    std::thread([this, alive = alive_, pkexec = pkexec_, script = fix_.script, &ui = host_.Ui()] {
        const int status = RunWithPkexec(pkexec, script);
        ui.Post([this, alive, status] {
            // The page may have been destroyed while the prompt was open.
            if (!*alive) return;
            installing_ = false;
            if (status == 0) {
                host_.GetSession().Queue(kDeviceArrived);
            } else if (status == 126 || status == 127) {
                SetResult(Text(kTextDismissed));
            } else {
                SetResult(Fill(Text(kTextInstallFailed), Utf8ToWide(std::to_string(status))));
            }
        });
    }).detach();
}

void AccessPage::Reload(ReloadReason reason) {
    // Other reload reasons leave the texts as they are.
    if (reason == ReloadReason::kLanguage || reason == ReloadReason::kAll) ApplyTexts();
}

std::string AccessPage::Describe() const {
    Pelta::MDialog& w = host_.Window();
    auto title = [&](unsigned id) {
        const auto* c = dynamic_cast<const Pelta::MControlFont*>(w.GetControl(id));
        // A hidden control reports an empty title. A page with no blocked keyboard therefore
        // describes as "hint " with nothing after it.
        return c && c->IsVisible() ? WideToUtf8(c->GetTitle()) : std::string();
    };
    auto shown = [&](unsigned id) {
        const Pelta::MControl* c = w.GetControl(id);
        return c && c->IsVisible() ? "1" : "0";
    };
    // For a hidden page the result is "hint \naccess-command \naccess-buttons 0 0 0\naccess-result
    // \n".
    return "hint " + title(kAccessTextId) + "\naccess-command " + title(kAccessCommandId) + "\naccess-buttons " +
           shown(kAccessCopyId) + " " + shown(kAccessInstallId) + " " + shown(kAccessRescanId) + "\naccess-result " +
           title(kAccessResultId) + "\n";
}

} // namespace vantrel::ui
