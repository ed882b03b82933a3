/*
 * Turns what the device link reports into text lines on the stream given at construction. Each
 * line is written and flushed under the mutex, so lines from different threads never interleave. A
 * connection report is printed only when it differs from the last one printed, and a message box
 * is printed with its caption and then answered without waiting for anyone.
 */
#include "app/session/headless_host.h"

#include "app/core/text_encoding.h"
#include "app/device/access_rule.h"

#include <cinttypes>

namespace vantrel {

void HeadlessHost::Line(const std::string& text) {
    MutexLock lock(mutex_);
    // The flush after each line makes it appear at once even when the stream is a pipe or a file,
    // which C block-buffers.
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void HeadlessHost::SetStatusText(const std::u16string& text) {
    Line("status: " + WideToUtf8(text));
}

void HeadlessHost::AddUnusableDevice(const std::u16string& name, int, const std::string& why) {
    // Without language texts the reason is empty, giving "model: name:  (why)".
    const std::u16string text = texts_ ? texts_->GetLanguageText(kTextModelUnusable) : u"";
    Line("model: " + WideToUtf8(name) + ": " + WideToUtf8(text) + " (" + why + ")");
}

void HeadlessHost::ShowInaccessible(const std::vector<InaccessibleInterface>& interfaces) {
    if (interfaces.empty()) return;
    char ids[32];
    // Only the first interface is named. The buffer easily holds two four-digit hex fields and the
    // colon.
    std::snprintf(ids, sizeof ids, "%04x:%04x", interfaces.front().vendorId, interfaces.front().productId);
    Line(std::string("keyboard found but not accessible: ") + ids + " (" + interfaces.front().path +
         "). Install the udev rule: " + ProgramAccessFix().command);
}

int HeadlessHost::ShowMessageBox(int text, int caption, int buttons) {
    if (texts_) Line(WideToUtf8(texts_->GetLanguageText(caption)) + ": " + WideToUtf8(texts_->GetLanguageText(text)));
    // With two buttons the second is the answer; any other box gets 1.
    return buttons == kTwoButtons ? kSecondButton : 1;
}

void HeadlessHost::ReportWrite(int task, WriteFailure failure) {
    if (failure == WriteFailure::kNone) return;
    // Any task other than the three named is reported as the factory reset, and any failure other
    // than kGone and kNoKeyboard as a refused report.
    const char* what = task == kWriteKeys ? "key assignments" : task == kApplyLight ? "light settings"
                     : task == kWriteKeyColours ? "per-key colours" : "factory reset";
    const char* why = failure == WriteFailure::kGone ? "the keyboard went away during the write"
                    : failure == WriteFailure::kNoKeyboard ? "no keyboard is connected" : "the keyboard refused a report";
    Line(std::string("write failed: ") + what + ": " + why);
}

void HeadlessHost::ReportConnection(const std::u16string& model, int kind, bool found) {
    std::string report = !found ? "connection: none"
                                : "connection: " + WideToUtf8(model) + " via " + ConnectionKindName(kind);
    {
        // Line takes mutex_ itself, so the lock only covers the comparison and is released before
        // printing. Repeated scans that find the same model on the same connection print nothing.
        MutexLock lock(mutex_);
        if (report == lastReport_) return;
        lastReport_ = report;
    }
    Line(report);
}

} // namespace vantrel
