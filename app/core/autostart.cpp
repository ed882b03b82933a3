/*
 * Turns starting with the desktop session on and off by writing or removing a .desktop entry,
 * named after the product, in the folder given at construction. IsEnabled reads the same file back
 * and counts it as enabled unless its Hidden key is "true". Entry builds the contents that Enable
 * writes; they launch the program with the minimized option.
 */
#include "app/core/autostart.h"

#include "app/core/files.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/text_encoding.h"

#include <system_error>

namespace vantrel {

Autostart::Autostart(std::filesystem::path autostartFolder, std::u16string productName,
                     std::filesystem::path programFolder)
    : folder_(std::move(autostartFolder)), product_(std::move(productName)), program_(std::move(programFolder)) {}

std::filesystem::path Autostart::EntryFile() const {
    return folder_ / (FileNameOf(product_) + ".desktop");
}

bool Autostart::IsEnabled() const {
    std::string contents;
    // A missing or unreadable file counts as disabled.
    if (!ReadFileBytes(EntryFile(), &contents)) return false;
    auto hidden = IniFile::Parse(contents).Get(u"Desktop Entry", u"Hidden");
    return !(hidden && *hidden == u"true");
}

std::string QuoteExecArgument(const std::string& argument) {
    // Reserved characters force quoting; inside quotes four characters take a backslash, and
    // the value itself escapes backslashes again. A field code is kept literal by doubling '%'.
    const bool plain = !argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos;
    if (plain) return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        // Two layers of unescaping apply. A '"' is written as \\" and comes back as a plain quote
        // after both layers. A backslash is written as four backslashes.
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        if (c == '%') quoted += '%';
        // A line break cannot appear inside the line, so it is written as the escape \n.
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Autostart::Entry() const {
    const std::string name = WideToUtf8(product_);
    const std::string program = (program_ / kProgramFileName).string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "Comment=Keyboard settings, kept in the notification area\n"
           "Exec=" + QuoteExecArgument(program) + " " + kMinimizedOption + "\n"
           "Icon=vantrel\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

Status Autostart::Enable() const {
    const std::filesystem::path file = EntryFile();
    if (!EnsureFolder(folder_))
        return Status(StatusCode::kReadOnly, folder_.string() + " cannot be created, so Vantrel cannot start with the system");
    return WriteFileAtomically(file, Entry());
}

Status Autostart::Disable() const {
    const std::filesystem::path file = EntryFile();
    std::error_code ec;
    // A file that is already gone is no error, so disabling an entry that does not exist succeeds.
    std::filesystem::remove(file, ec);
    if (ec) return Status(StatusCode::kReadOnly, file.string() + " cannot be removed: " + ec.message());
    return {};
}

} // namespace vantrel
