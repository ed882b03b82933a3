/*
 * Shows the program's modal message box. Run sizes the window from the message by estimating how
 * many lines it wraps to, creates it centred over the parent and blocks in ShowModal until a
 * button or an outside close ends it. InitUI places the caption, the message and one or two
 * buttons from the set given to the constructor. OnMessage ends the dialog on a click of either
 * button.
 */
#include "app/ui/message_box.h"

#include "app/ui/page_host.h"
#include "pelta/controls/button.h"
#include "pelta/controls/static_text.h"
#include "pelta/core/manager.h"

#include <algorithm>

namespace vantrel::ui {

namespace {
// Wrapping estimates for the standard-width box: characters a line, lines of text it holds, and
// pixels each extra line adds.
constexpr int kCharsPerLine = 34, kLinesInBox = 5, kLineHeight = 20;
constexpr unsigned kCaptionId = 31, kTextId = 32, kFirstButton = 33, kSecondButton = 34;
constexpr Pelta::ARGB kWhite = 0xFFFFFFFF;

Pelta::MButton* MakeButton(Pelta::MDialog& dialog, unsigned id, Pelta::CRect rect, const std::u16string& text) {
    auto* button = static_cast<Pelta::MButton*>(dialog.CreateControl(u"MButton", id, rect, text, 1, 1));
    if (!button) return nullptr;
    button->SetImage(u"btn_apply.png", 4);
    button->SetFrameSize(8);
    button->SetFont(u"", 14, 0);
    button->SetTextColor(kWhite);
    return button;
}
} // namespace

CUIMessageBox::CUIMessageBox(std::u16string caption, std::u16string text, int buttons, std::u16string yes,
                             std::u16string no, std::u16string ok)
    : caption_(std::move(caption)), text_(std::move(text)), buttons_(buttons), yes_(std::move(yes)),
      no_(std::move(no)), ok_(std::move(ok)) {}

int CUIMessageBox::OnInitDialog() {
    MDialog::OnInitDialog();
    BringToTop();
    return 1;
}

void CUIMessageBox::InitUI(Pelta::CRect client) {
    SetLayeredWindow(1);
    const int right = client.right, bottom = client.bottom;
    // Half the client width. The two buttons are 100 pixels wide, each 20 pixels to one side of
    // it, so a client 380 wide starting at 0 puts them at 70–170 and 210–310.
    const int m = (client.right - client.left) / 2;
    if (auto* caption = static_cast<Pelta::MText*>(
            CreateControl(u"MText", kCaptionId, {20, 15, right - 20, 40}, caption_, 1, 1))) {
        caption->SetFont(u"", 16, 0);
        caption->SetAlignment(1, 4);
        caption->SetTextColor(kWhite);
    }
    if (auto* text = static_cast<Pelta::MText*>(
            // All the room between the caption and the buttons, centred there as a 60-pixel band
            // would be: a message of several lines (a cause, a file name) is never cut.
            CreateControl(u"MText", kTextId, {20, 45, right - 20, bottom - 45}, text_, 1, 1))) {
        text->SetFont(u"", 16, 0);
        text->SetAlignment(1, 4);
        text->EnableMultiLine(1);
        text->EnableVCenter(1);
        text->SetTextColor(kWhite);
    }
    if (buttons_ == kOneButton) {
        MakeButton(*this, kFirstButton, {60, bottom - 40, right - 60, bottom - 10}, ok_);
    } else if (buttons_ == kTwoButtons) {
        MakeButton(*this, kFirstButton, {m - 120, bottom - 40, m - 20, bottom - 10}, yes_);
        MakeButton(*this, kSecondButton, {m + 20, bottom - 40, m + 120, bottom - 10}, no_);
    }
}

// Only clicks count: the first button ends the box through DoOK, the second through DoCancel.
// Returning 0 leaves every other notice unhandled.
long CUIMessageBox::OnMessage(unsigned id, unsigned code, unsigned, long) {
    if (code != Pelta::NOTIFY_CLICK) return 0;
    if (id == kFirstButton) {
        DoOK();
        return 1;
    }
    if (id == kSecondButton) {
        DoCancel();
        return 1;
    }
    return 0;
}

int ShowMessageBox(Pelta::HWND parent, const std::u16string& text, const std::u16string& caption, int buttons,
                   const std::u16string& yes, const std::u16string& no, const std::u16string& ok) {
    CUIMessageBox box(caption, text, buttons, yes, no, ok);
    return box.Run(parent);
}

int CUIMessageBox::Run(Pelta::HWND parent) {
    LoadBKImage(u"bk_prompt.png");
    SetBackMode(Pelta::BACK_MODE_FRAME, 30);
    // A long message (a cause and a file name) gets the wider box; a text of more lines than the
    // box holds makes it taller still (about 34 characters a line in the standard width).
    const bool large = IsLong(text_);
    const int width = large ? kLongWidth : kWidth;
    const int charsPerLine = kCharsPerLine * width / kWidth;
    // Worked example: a 600-character message with no line breaks is long. That gives width 560,
    // 34*560/380 = 50 characters a line and 5 + 100/20 = 10 lines in the box. The loop counts 12
    // lines, so the height is 300 + 2*20 = 340.
    const int linesInBox = kLinesInBox + ((large ? kLongHeight : kHeight) - kHeight) / kLineHeight;
    int lines = 1, column = 0;
    for (char16_t c : text_) {
        // A line ends at each newline, or when the count passes charsPerLine; the character that
        // overflows starts the next line but is not counted in it.
        if (c == u'\n' || ++column > charsPerLine) ++lines, column = 0;
    }
    const int height = (large ? kLongHeight : kHeight) + std::max(0, lines - linesInBox) * kLineHeight;
    if (!Create(parent, u"MessageBox", 0x96020000, Pelta::WS_EX_TOOLWINDOW, Pelta::CRect{0, 0, width, height}))
        return kAnswerNo; // no window: nobody said yes
    CenterWindow();
    const unsigned result = ShowModal(Pelta::SW_SHOW);
    // An all-ones result from ShowModal is read as the negative answer, the same as a failed
    // Create.
    return result == 0xFFFFFFFF ? kAnswerNo : static_cast<int>(result);
}

} // namespace vantrel::ui
