/*
 * Reads the picture table into PictureEntry records in file order. It stops at the first malformed
 * line with a message that begins "file:line: ". Blank lines and '#' lines are skipped. Every
 * other line splits on '|' into seven trimmed columns: name, frames, width, height, look, icon and
 * shows. Names already seen are kept in a set, and a table with no entries is also an error.
 */
#include "skin/picture_table.h"

#include <charconv>
#include <fstream>
#include <set>

namespace vantrel::skin {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so files with CRLF line ends read the
// same: "  a\r" gives "a", and an all-blank string gives empty.
std::string Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// True only when the whole text is an int above zero. "12px" stops early, "-3" parses but fails
// the sign test, and "" or an out-of-range value sets an error code.
bool PositiveNumber(const std::string& text, int* out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end && *out > 0;
}

} // namespace

bool ReadPictureTable(const std::filesystem::path& file, std::vector<PictureEntry>* entries, std::string* error) {
    // Cleared first so entries from an earlier call never mix in; on failure it still holds the
    // lines accepted before the bad one.
    entries->clear();
    std::ifstream in(file);
    if (!in) {
        *error = file.string() + ": cannot be read";
        return false;
    }
    std::set<std::string> names;
    std::string text;
    // Counts every physical line, skipped ones included, so messages match the line numbers an
    // editor shows.
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string trimmed = Trimmed(text);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<std::string> columns;
        size_t start = 0;
        // n bars give n+1 columns, so a trailing bar, or a bar inside the shows text, makes the
        // count wrong.
        for (size_t bar; (bar = trimmed.find('|', start)) != std::string::npos; start = bar + 1)
            columns.push_back(Trimmed(std::string_view(trimmed).substr(start, bar - start)));
        columns.push_back(Trimmed(std::string_view(trimmed).substr(start)));
        const std::string where = file.filename().string() + ":" + std::to_string(line) + ": ";
        if (columns.size() != 7) {
            *error = where + "expected 7 columns, found " + std::to_string(columns.size());
            return false;
        }
        PictureEntry e;
        e.name = columns[0];
        e.look = columns[4];
        // A lone "-" in the icon column means no icon.
        e.icon = columns[5] == "-" ? "" : columns[5];
        e.shows = columns[6];
        e.line = line;
        if (!PositiveNumber(columns[1], &e.frames) || !PositiveNumber(columns[2], &e.width) ||
            !PositiveNumber(columns[3], &e.height)) {
            *error = where + "frames, width and height must be positive whole numbers";
            return false;
        }
        // A name containing ".." anywhere, such as "a/../b", or starting with '/' is refused.
        if (e.name.empty() || e.look.empty() || e.name.find("..") != std::string::npos || e.name[0] == '/') {
            *error = where + "needs a relative file name and a look";
            return false;
        }
        if (!names.insert(e.name).second) {
            *error = where + e.name + " is listed twice";
            return false;
        }
        entries->push_back(std::move(e));
    }
    if (entries->empty()) {
        *error = file.string() + ": lists no picture";
        return false;
    }
    return true;
}

} // namespace vantrel::skin
