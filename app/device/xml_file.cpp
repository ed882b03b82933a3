// XmlDocument's file layer: byte-order marks, declared encodings and conversion to UTF-16.
#include "app/core/files.h"
#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vantrel {
namespace {

// Text that is neither marked nor declared nor valid UTF-8 is most likely a file written on
// Windows in its Western code page.
constexpr const char* kAnsiCodePage = "WINDOWS-1252";

// Charset names that appear in XML and HTML files but that iconv spells differently.
struct Alias {
    // Lowercase spelling as found in a declaration; IconvName compares it against the lowered
    // declared name, so an entry written with capitals would never match.
    const char* name;
    const char* iconvName;
};
// Consulted before the uppercase fallback; the 16-bit names map to "UTF-16LE" or "UTF-16BE" so
// that IsSixteenBit recognises them, e.g. a declared "UCS-2" becomes "UTF-16LE".
constexpr Alias kAliases[] = {
    {"x-sjis", "SHIFT_JIS"},   {"shift-jis", "SHIFT_JIS"},     {"ks_c_5601-1987", "CP949"},
    {"x-mac-roman", "MACINTOSH"}, {"x-euc-jp", "EUC-JP"},      {"x-cp1250", "CP1250"},
    {"x-cp1251", "CP1251"},    {"x-cp1252", "CP1252"},        {"unicode", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"}, {"utf8", "UTF-8"},           {"utf-16", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
};

// Lowers ASCII letters only; the cast to unsigned char keeps tolower defined for bytes above 0x7F
// when char is signed.
std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name to hand to iconv for a declared encoding; "UTF-16..." names for the 16-bit family.
std::string IconvName(std::string_view declared) {
    // Example: "X-SJIS" lowers to "x-sjis" and yields "SHIFT_JIS", while an unlisted "iso-8859-1"
    // falls through and is returned as "ISO-8859-1".
    std::string lower = Lowered(declared);
    for (const Alias& a : kAliases)
        if (lower == a.name) return a.iconvName;
    std::string upper(declared);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Exact names only, so callers pass a name that has been through IconvName.
bool IsSixteenBit(const std::string& iconvName) {
    return iconvName == "UTF-16LE" || iconvName == "UTF-16BE" || iconvName == "UTF-16";
}

// Value of a pseudo-attribute such as encoding="..." inside `tag`.
std::string PseudoAttribute(std::string_view tag, std::string_view name) {
    // The search runs on a lowered copy so "ENCODING=" also matches; positions found there index
    // the original tag because lowering keeps the length, and `name` must be given in lowercase.
    std::string lower = Lowered(tag);
    size_t at = 0;
    // A hit that is not followed by optional blanks and '=' is skipped and the search resumes
    // after it.
    while ((at = lower.find(name, at)) != std::string::npos) {
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            if (i >= tag.size()) return {};
            // quote 0 marks an unquoted value, which ends at a blank, '>', '?' or ';'; e.g.
            // encoding='utf-8'?> gives "utf-8" and encoding=latin1?> gives "latin1".
            char quote = (tag[i] == '"' || tag[i] == '\'') ? tag[i++] : 0;
            size_t end = i;
            // A quoted value that is never closed runs to the end of the tag.
            while (end < tag.size() && (quote ? tag[end] != quote
                                              : !std::isspace(static_cast<unsigned char>(tag[end])) &&
                                                    tag[end] != '>' && tag[end] != '?' && tag[end] != ';'))
                ++end;
            return std::string(tag.substr(i, end - i));
        }
        at += name.size();
    }
    return {};
}

// The encoding declared by an XML declaration or an HTML Content-Type meta element.
std::string DeclaredIn(std::string_view head) {
    size_t i = 0;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
    // An XML declaration decides alone: when it carries no encoding the result is empty and no
    // meta element is consulted; without "?>" the rest of the head is searched.
    if (head.substr(i, 5) == "<?xml") {
        size_t end = head.find("?>", i);
        return PseudoAttribute(head.substr(i, end == std::string::npos ? head.size() - i : end - i),
                               "encoding");
    }
    std::string lower = Lowered(head);
    // Meta elements count only after a "<head" tag; HTML without one declares nothing.
    size_t headTag = lower.find("<head");
    if (headTag == std::string::npos) return {};
    for (size_t meta = lower.find("<meta", headTag); meta != std::string::npos;
         meta = lower.find("<meta", meta + 5)) {
        size_t end = lower.find('>', meta);
        std::string_view tag = std::string_view(head).substr(meta, end == std::string::npos ? head.size() - meta
                                                                                             : end - meta);
        // Only a meta whose http-equiv is Content-Type, in any case, is read.
        if (Lowered(PseudoAttribute(tag, "http-equiv")) != "content-type") continue;
        std::string content = PseudoAttribute(tag, "content");
        size_t cs = Lowered(content).find("charset=");
        if (cs == std::string::npos) continue;
        // 8 is the length of "charset="; content="text/html; charset=ISO-8859-1" gives
        // "ISO-8859-1", cut at the first ';' or blank.
        std::string charset = content.substr(cs + 8);
        charset.erase(std::find_if(charset.begin(), charset.end(),
                                   [](char c) { return c == ';' || std::isspace(static_cast<unsigned char>(c)); }),
                      charset.end());
        return charset;
    }
    return {};
}

} // namespace

std::u16string XmlDocument::DeclaredEncoding() const {
    // Only the first 1024 UTF-16 units are searched; other characters turn into '?' so the
    // ASCII-only DeclaredIn can read them without changing offsets, and the result widens back one
    // char per unit.
    std::u16string_view head = std::u16string_view(text_).substr(0, 1024);
    std::string narrow;
    narrow.reserve(head.size());
    for (char16_t c : head) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    std::string declared = DeclaredIn(narrow);
    return std::u16string(declared.begin(), declared.end());
}

Status XmlDocument::LoadFile(const std::filesystem::path& path) {
    // Assigning, not or-ing, drops the mark flags of an earlier load, so SaveFile only repeats a
    // mark this file had.
    docFlags_ = kReadFile;
    std::string bytes;
    // On any failure the text is cleared and reindexed, so the document never keeps the content of
    // a previous load.
    if (Status read = ReadFileBytes(path, &bytes); !read) {
        Log("file_error", read.message());
        text_.clear();
        Index();
        return read;
    }
    // Nothing to read is said as such, not as a broken document.
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        text_.clear();
        Index();
        return {StatusCode::kDamaged, path.string() + ": the file is empty"};
    }

    std::string_view data(bytes);
    std::string encoding;
    // Tested before the UTF-16LE mark because FF FE 00 00 also begins with FF FE.
    if (data.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
        data.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
        // A UTF-32 mark starts like the UTF-16LE one; reading it as 16-bit text gives garbage.
        Log("unsupported_encoding", "UTF-32");
        text_.clear();
        Index();
        return {StatusCode::kDamaged, path.string() + ": UTF-32 text is not supported"};
    }
    // The mark bytes are removed so they never become a character in the text; the flag makes
    // SaveFile write the same mark back.
    if (data.substr(0, 3) == "\xEF\xBB\xBF") {
        docFlags_ |= kBomUtf8;
        encoding = "UTF-8";
        data.remove_prefix(3);
        Log("bom", "UTF-8");
    } else if (data.substr(0, 2) == "\xFF\xFE") {
        docFlags_ |= kUtf16LE;
        encoding = "UTF-16LE";
        data.remove_prefix(2);
        Log("bom", "UTF-16LE");
    } else if (data.substr(0, 2) == "\xFE\xFF") {
        docFlags_ |= kUtf16BE;
        encoding = "UTF-16BE";
        data.remove_prefix(2);
        Log("bom", "UTF-16BE");
    } else if (data.substr(0, 4) == std::string_view("<\0?\0", 4)) {
        // Unmarked 16-bit text shows itself by "<?" of its declaration.
        encoding = "UTF-16LE";
        Log("utf16_detection", encoding);
    } else if (data.substr(0, 4) == std::string_view("\0<\0?", 4)) {
        encoding = "UTF-16BE";
        Log("utf16_detection", encoding);
    } else {
        // Only the first 1024 bytes are searched, as DeclaredEncoding does on saving.
        std::string declared = DeclaredIn(data.substr(0, 1024));
        if (!declared.empty()) {
            encoding = IconvName(declared);
            // A declaration readable as 8-bit text cannot belong to unmarked 16-bit text.
            if (IsSixteenBit(encoding)) encoding.clear();
        } else if (!data.empty() && data[0] == '<') {
            encoding = "UTF-8";
        }
    }

    std::u16string text;
    // 16-bit text is decoded here by hand: for UTF-16BE bytes 00 41 the swap takes lo = 0x41 and
    // hi = 0x00, giving 'A'; an odd last byte is dropped by the division and only logged.
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE") {
        const bool swap = encoding == "UTF-16BE";
        text.resize(data.size() / 2);
        for (size_t k = 0; k < text.size(); ++k) {
            auto lo = static_cast<unsigned char>(data[2 * k + (swap ? 1 : 0)]);
            auto hi = static_cast<unsigned char>(data[2 * k + (swap ? 0 : 1)]);
            text[k] = static_cast<char16_t>(lo | (hi << 8));
        }
        if (swap) Log("endian_swap");
        if (data.size() % 2 != 0) Log("truncation_error", "odd byte at end");
    } else {
        // Detection: valid-looking UTF-8 stays UTF-8, anything else is read as the Western code
        // page.
        if (encoding.empty()) {
            encoding = LooksLikeUtf8(data) ? "UTF-8" : kAnsiCodePage;
            Log("utf8_detection", encoding);
        }
        DecodeResult decoded;
        if (encoding == "UTF-8") {
            // The most common case gets the fast converter; the cut-off tail is left out as iconv would.
            size_t tail = IncompleteUtf8Tail(data);
            decoded.ok = true;
            decoded.text = Utf8ToWide(data.substr(0, data.size() - tail));
            decoded.consumed = data.size() - tail;
            decoded.truncated = tail != 0;
        } else {
            decoded = DecodeToWide(data, encoding.c_str());
        }
        // An encoding the converter does not know falls back to the Western code page, and the log
        // names the fallback in converted_to.
        if (!decoded.ok) {
            Log("unknown_encoding", encoding);
            encoding = kAnsiCodePage;
            decoded = DecodeToWide(data, encoding.c_str());
        }
        Log("converted_to", "UTF-16 from " + encoding);
        if (decoded.truncated)
            Log("truncation_error", std::to_string(data.size() - decoded.consumed) + " bytes");
        if (decoded.replaced) Log("invalid_sequences", std::to_string(decoded.replaced));
        text = std::move(decoded.text);
    }
    size_t before = text.size();
    // NUL characters are removed from every decoded text before indexing; their count goes to the
    // log.
    std::erase(text, u'\0');
    if (text.size() != before) Log("nulls_removed", std::to_string(before - text.size()));

    if (!SetText(std::move(text))) {
        // The line tells someone who opens the file where it broke off or went wrong.
        const std::string found = !fault_.empty() ? fault_ : text_.empty() ? "empty" : "no single root element";
        return {StatusCode::kDamaged,
                path.string() + ": not well-formed XML at line " + std::to_string(FaultLine()) + " (" + found + ")"};
    }
    return {};
}

Status XmlDocument::SaveFile(const std::filesystem::path& path) {
    // The encoding comes from the declaration in the text as it is now, so an edited declaration
    // decides the output; without one the file is written as UTF-8.
    std::u16string declared = DeclaredEncoding();
    std::string encoding = declared.empty() ? "UTF-8" : IconvName(std::string(declared.begin(), declared.end()));
    // Mark flags from loading stay set; only the read/write direction changes.
    docFlags_ = (docFlags_ & ~kReadFile) | kWriteFile;

    std::string bytes;
    if (IsSixteenBit(encoding)) {
        // Big-endian when the declaration says UTF-16BE or when the file was loaded with an FE FF
        // mark, since a declared "UTF-16" maps to UTF-16LE; a mark is written only when one was
        // seen on loading.
        const bool bigEndian = encoding == "UTF-16BE" || (docFlags_ & kUtf16BE);
        if (docFlags_ & (kUtf16LE | kUtf16BE)) {
            bytes.push_back(static_cast<char>(bigEndian ? 0xFE : 0xFF));
            bytes.push_back(static_cast<char>(bigEndian ? 0xFF : 0xFE));
        }
        bytes.reserve(bytes.size() + text_.size() * 2);
        for (char16_t c : text_) {
            // Each unit is split into two bytes, surrogate halves included, in the chosen order.
            char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += bigEndian ? hi : lo;
            bytes += bigEndian ? lo : hi;
        }
    } else {
        EncodeResult encoded = EncodeFromWide(text_, encoding.c_str());
        // An unknown encoding returns before anything is written, so the existing file stays as it
        // was.
        if (!encoded.ok) {
            Log("file_error", "unknown encoding " + encoding);
            return {StatusCode::kInvalid, path.string() + ": unknown encoding " + encoding};
        }
        if (encoded.lost) Log("conversion_loss", std::to_string(encoded.lost) + " characters");
        // A UTF-8 mark is written only when loading saw one and the output is still UTF-8.
        if ((docFlags_ & kBomUtf8) && encoding == "UTF-8") bytes = "\xEF\xBB\xBF";
        bytes += encoded.bytes;
    }
    Status written = WriteFileAtomically(path, bytes);
    if (!written) Log("file_error", written.message());
    return written;
}

} // namespace vantrel
