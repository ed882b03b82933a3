// The program's own message box: a caption, a message and one or two buttons, run modally over
// the main window. Which button ended it is the answer (1 the left or only one, 2 the right one).
#pragma once

#include "pelta/core/dialog.h"

#include <string>

namespace vantrel::ui {

class CUIMessageBox : public Pelta::MDialog {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 200;
    // A message of several lines (a failure with its file and cause) gets a larger box.
    static constexpr int kLongWidth = 560;
    static constexpr int kLongHeight = 300;
    static bool IsLong(const std::u16string& text) { return text.size() > 90 || text.find(u'\n') != std::u16string::npos; }

    CUIMessageBox(std::u16string caption, std::u16string text, int buttons, std::u16string yes, std::u16string no,
                  std::u16string ok);

    // Makes the window over `parent` (0: the screen), centred, and runs it: its answer.
    int Run(Pelta::HWND parent);

    int OnInitDialog() override;
    void InitUI(Pelta::CRect client) override;
    void UISize(Pelta::CRect) override {}
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    // The message, one line (the window's state for the end-to-end tests).
    std::u16string Text() const {
        std::u16string line = caption_ + u": " + text_;
        for (char16_t& c : line)
            if (c == u'\n') c = u' ';
        return line;
    }

private:
    std::u16string caption_, text_;
    int buttons_;
    std::u16string yes_, no_, ok_;
};

// Shows a box over `parent` (0: centred on the screen) and returns its answer: 1 or 2 from the
// buttons, the close message's wParam when it was closed from outside.
int ShowMessageBox(Pelta::HWND parent, const std::u16string& text, const std::u16string& caption, int buttons,
                   const std::u16string& yes, const std::u16string& no, const std::u16string& ok);

} // namespace vantrel::ui
