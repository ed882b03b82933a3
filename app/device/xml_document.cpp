/*
 * Indexes XML held as UTF-16 text without copying it. One scan records each element's offsets,
 * lengths and tree links in a flat vector whose entry 0 stands for the whole document. The scan
 * keeps the first syntax fault with its offset and logs every fault. Character data, comments,
 * CDATA and processing instructions are stepped over and not indexed. A cursor of parent, current
 * and last-left element moves through the tree by name. Edits to attributes, and new empty
 * elements, are spliced into the text in place, and the stored offsets after each edit are shifted
 * so the index stays valid without a rescan.
 */
#include "app/device/xml_document.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace vantrel {
namespace {

// Only the four XML whitespace characters count as blanks; other Unicode blanks are read as name
// characters.
inline bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Characters that end a tag name.
inline bool EndsName(char16_t c) {
    // Besides blanks and tag punctuation, backslash and semicolon also end a name, so neither can
    // appear in a name read here or accepted by SetAttribute and AddElement.
    switch (c) {
    case u' ': case u'\t': case u'\n': case u'\r': case u'<': case u'>': case u'=':
    case u'\\': case u'/': case u'?': case u'!': case u'"': case u'\'': case u';':
        return true;
    default:
        return false;
    }
}

inline size_t Find(const std::u16string& text, std::u16string_view what, size_t from) {
    // Searches for exactly the view's characters, so a view with no terminating zero works.
    return text.find(what.data(), from, what.size());
}

inline bool StartsWithAt(const std::u16string& text, size_t pos, std::u16string_view what) {
    // The caller keeps pos within the text; the size test makes a match that would run past the
    // end fail, rather than comparing a shortened substring.
    return text.size() - pos >= what.size() && std::u16string_view(text).substr(pos, what.size()) == what;
}

std::string Narrow(std::u16string_view s) {
    // Builds a short log detail: at most 64 code units, with each non-ASCII one shown as '?'.
    std::string out;
    out.reserve(std::min<size_t>(s.size(), 64));
    for (char16_t c : s.substr(0, 64)) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace

XmlDocument::XmlDocument() {
    // Entry 0, the document node, exists before any text is set, so code reading elements_[0]
    // never runs off the vector.
    elements_.emplace_back();
}

void XmlDocument::ResetCursor() {
    parent_ = current_ = child_ = 0;
}

void XmlDocument::Log(std::string_view finding, std::string_view detail) {
    // Once the log holds kMaxLogLength characters, further findings are dropped and the last entry
    // is cut to fit, so a document full of faults still uses bounded memory.
    if (log_.size() >= kMaxLogLength) return;
    std::string entry(finding);
    if (!detail.empty()) {
        entry += ' ';
        entry += detail;
    }
    entry += '\n';
    log_.append(entry, 0, kMaxLogLength - log_.size());
}

void XmlDocument::MarkIllFormed(size_t at, std::string_view finding, std::string_view detail) {
    // Only the first fault sets the offset and message; later faults reach only the log.
    if (!(elements_[0].flags & kIllFormed)) {
        faultOffset_ = at;
        fault_ = std::string(finding);
        if (!detail.empty()) fault_ += " " + std::string(detail);
    }
    elements_[0].flags |= kIllFormed;
    Log(finding, detail);
}

size_t XmlDocument::FaultLine() const {
    // Lines are numbered from 1, and 0 means there is no fault.
    if (IsWellFormed()) return 0;
    // Without a single root the fault is where the text ends.
    const size_t at = (elements_[0].flags & kIllFormed) ? std::min(faultOffset_, text_.size()) : text_.size();
    return 1 + static_cast<size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), u'\n'));
}

bool XmlDocument::SetText(std::u16string text) {
    // Each call rebuilds the index from scratch and drops the cursor and fault state left by the
    // previous text.
    text_ = std::move(text);
    Index();
    return IsWellFormed();
}

bool XmlDocument::IsWellFormed() const {
    const Element& doc = elements_[0];
    // Well-formed means no fault was marked and exactly one top-level element exists; comments and
    // processing instructions are not elements, so they may stand beside the root.
    return !(doc.flags & kIllFormed) && doc.firstChild != 0 && elements_[doc.firstChild].nextSibling == 0;
}

std::u16string_view XmlDocument::TagName(uint32_t element) const {
    // Element 0 and out-of-range ids give an empty name.
    if (element == 0 || element >= elements_.size()) return {};
    // The name starts just after '<' and runs to the first character EndsName accepts, so '<a
    // b=1>' gives 'a'.
    size_t begin = elements_[element].start + 1;
    size_t end = begin;
    while (end < text_.size() && !EndsName(text_[end])) ++end;
    return std::u16string_view(text_).substr(begin, end - begin);
}

uint32_t XmlDocument::NewElement(uint32_t parent, uint32_t start) {
    Element e;
    e.start = start;
    e.parent = parent;
    uint16_t parentLevel = elements_[parent].level;
    // Depth stops at the largest uint16 value rather than wrapping to 0 in very deep documents.
    e.level = parentLevel == std::numeric_limits<uint16_t>::max() ? parentLevel : parentLevel + 1;
    elements_.push_back(e);
    // lastStart_ holds the greatest start offset of any element; Replace uses it to skip shifting
    // when an edit lies past every start.
    lastStart_ = std::max(lastStart_, start);
    return static_cast<uint32_t>(elements_.size() - 1);
}

void XmlDocument::LinkLastChild(uint32_t parent, uint32_t child) {
    // The first child's prevSibling points to the last child, so appending needs no walk; the last
    // child's nextSibling stays 0, which ends forward walks.
    Element& p = elements_[parent];
    Element& c = elements_[child];
    if (p.firstChild == 0) {
        p.firstChild = child;
        // A sole child is its own last child.
        c.prevSibling = child;
        c.nextSibling = 0;
        return;
    }
    Element& first = elements_[p.firstChild];
    uint32_t last = first.prevSibling;
    elements_[last].nextSibling = child;
    c.prevSibling = last;
    c.nextSibling = 0;
    first.prevSibling = child;
}

void XmlDocument::Index() {
    fault_.clear();
    faultOffset_ = 0;
    elements_.clear();
    // A capacity guess of one element per 64 characters.
    elements_.reserve(text_.size() / 64 + 8);
    elements_.emplace_back();
    lastStart_ = 0;
    ResetCursor();
    // Offsets and lengths are stored as uint32, so longer text is refused whole and leaves an
    // empty tree.
    if (text_.size() >= std::numeric_limits<uint32_t>::max()) {
        MarkIllFormed(0, "document_too_large");
        return;
    }
    elements_[0].length = static_cast<uint32_t>(text_.size());

    std::vector<uint32_t> open; // elements whose end tag has not been seen yet
    // How many open elements carry each name, so that an end tag with no open element of its
    // name is known as lone at once rather than by searching the whole stack.
    std::unordered_map<std::u16string_view, uint32_t> openByName;
    const char16_t* t = text_.data();
    const size_t n = text_.size();
    // Pops the innermost open element and lowers its name's count; the keys are views into text_,
    // which does not change during the scan.
    auto popOpen = [&] {
        uint32_t id = open.back();
        open.pop_back();
        auto named = openByName.find(TagName(id));
        if (--named->second == 0) openByName.erase(named);
        return id;
    };

    // Closes every element above `keep` on the stack as unended at `pos`.
    auto closeUnended = [&](size_t keep, size_t pos) {
        while (open.size() > keep) {
            uint32_t id = popOpen();
            Element& e = elements_[id];
            // An unended element runs up to pos and has no end tag; each one is logged as its own
            // fault.
            e.length = static_cast<uint32_t>(pos - e.start);
            e.endTagLength = 0;
            e.flags |= kUnended;
            MarkIllFormed(pos, "unended_start_tag", Narrow(TagName(id)));
        }
    };

    size_t i = 0;
    for (;;) {
        // Jumps to the next '<'; the text between tags is character data and is not indexed.
        const char16_t* lt = std::char_traits<char16_t>::find(t + i, n - i, u'<');
        if (!lt) break;
        i = static_cast<size_t>(lt - t);
        const size_t tagStart = i;
        // A '<' that is the last character cannot start any tag.
        if (i + 1 >= n) {
            MarkIllFormed(i, "unterminated_tag_syntax", "at end");
            break;
        }
        const char16_t c = t[i + 1];
        if (c == u'!') {
            if (StartsWithAt(text_, i, u"<!--")) {
                // The search begins after '<!--', so '<!-->' does not close itself.
                size_t end = Find(text_, u"-->", i + 4);
                if (end == std::u16string::npos) {
                    MarkIllFormed(i, "comment_tag_syntax", "offset " + std::to_string(i));
                    break;
                }
                i = end + 3;
            } else if (StartsWithAt(text_, i, u"<![CDATA[")) {
                // The CDATA content is skipped whole, so a '<' inside it starts nothing.
                size_t end = Find(text_, u"]]>", i + 9);
                if (end == std::u16string::npos) {
                    MarkIllFormed(i, "cdata_section_syntax", "offset " + std::to_string(i));
                    break;
                }
                i = end + 3;
            } else if (StartsWithAt(text_, i, u"<!DOCTYPE")) {
                // The internal subset in brackets may hold '>' of its own declarations, and its
                // comments and processing instructions are single units whose quotes and brackets
                // do not count.
                size_t k = i + 9;
                int depth = 0;
                char16_t quote = 0;
                // For <!DOCTYPE r [<!ENTITY e "a>b">]>, the '>' inside quotes and the one ending
                // ENTITY at depth 1 are passed over; the last '>', at depth 0, ends the
                // declaration.
                for (; k < n; ++k) {
                    char16_t ch = t[k];
                    if (quote) {
                        if (ch == quote) quote = 0;
                    } else if (depth > 0 && ch == u'<' && StartsWithAt(text_, k, u"<!--")) {
                        size_t end = Find(text_, u"-->", k + 4);
                        if (end == std::u16string::npos) { k = n; break; }
                        // end + 2 is the '>' of '-->', and the loop's ++k steps past it.
                        k = end + 2;
                    } else if (depth > 0 && ch == u'<' && k + 1 < n && t[k + 1] == u'?') {
                        size_t end = Find(text_, u"?>", k + 2);
                        if (end == std::u16string::npos) { k = n; break; }
                        k = end + 1;
                    } else if (ch == u'"' || ch == u'\'') {
                        quote = ch;
                    } else if (ch == u'[') {
                        ++depth;
                    } else if (ch == u']') {
                        --depth;
                    } else if (ch == u'>' && depth <= 0) {
                        break;
                    }
                }
                // Running off the text, through an unclosed quote, bracket, comment or
                // instruction, ends the scan with a fault.
                if (k >= n) {
                    MarkIllFormed(i, "ctype_tag_syntax", "offset " + std::to_string(i));
                    break;
                }
                i = k + 1;
            } else {
                // Any other '<!' form is a fault, but the scan skips to the next '>' and goes on.
                size_t end = text_.find(u'>', i + 2);
                MarkIllFormed(i, "exclamation_tag_syntax", "offset " + std::to_string(i));
                if (end == std::u16string::npos) break;
                i = end + 1;
            }
            continue;
        }
        if (c == u'?') {
            // Processing instructions, the XML declaration among them, are skipped and never
            // become elements.
            size_t end = Find(text_, u"?>", i + 2);
            if (end == std::u16string::npos) {
                MarkIllFormed(i, "unterminated_tag_syntax", "processing instruction at " + std::to_string(i));
                break;
            }
            i = end + 2;
            continue;
        }
        if (c == u'/') {
            size_t nameBegin = i + 2;
            size_t nameEnd = nameBegin;
            while (nameEnd < n && !EndsName(t[nameEnd])) ++nameEnd;
            // Anything between the end tag's name and the next '>' is ignored.
            size_t gt = text_.find(u'>', nameEnd);
            if (gt == std::u16string::npos) {
                MarkIllFormed(i, "unterminated_tag_syntax", "end tag at " + std::to_string(i));
                break;
            }
            std::u16string_view name(t + nameBegin, nameEnd - nameBegin);
            // An end tag whose name is not open is logged and dropped without closing anything; an
            // empty name always lands here, because no start tag can have one.
            if (!openByName.contains(name)) {
                MarkIllFormed(i, "lone_end_tag", Narrow(name));
            } else {
                // Every element passed over here is closed, so the search costs nothing extra.
                size_t match = open.size();
                while (TagName(open[match - 1]) != name) --match;
                // Elements opened inside the matched one are closed as unended: for '<a><b></a>',
                // b ends unended at the '<' of '</a>', and then a takes this end tag.
                closeUnended(match, tagStart);
                uint32_t id = popOpen();
                Element& e = elements_[id];
                e.endTagLength = static_cast<uint32_t>(gt + 1 - tagStart);
                e.length = static_cast<uint32_t>(gt + 1 - e.start);
            }
            i = gt + 1;
            continue;
        }
        // A '<' followed by a blank or punctuation starts no tag; the scan moves one character on
        // and treats it as text.
        if (IsSpace(c) || EndsName(c)) {
            MarkIllFormed(i, "first_tag_syntax", "offset " + std::to_string(i));
            i = i + 1;
            continue;
        }
        // Start tag: its end is the first '>' outside a quoted attribute value.
        size_t k = i + 2;
        char16_t quote = 0;
        for (; k < n; ++k) {
            char16_t ch = t[k];
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == u'"' || ch == u'\'') {
                quote = ch;
            } else if (ch == u'>' || ch == u'<') {
                break;
            }
        }
        if (k >= n) {
            MarkIllFormed(i, "unterminated_tag_syntax", "start tag at " + std::to_string(i));
            break;
        }
        if (t[k] == u'<') { // a new tag began before this one ended
            MarkIllFormed(i, "unterminated_tag_syntax", "start tag at " + std::to_string(i));
            // The scan resumes at the new '<' and makes no element for the broken tag.
            i = k;
            continue;
        }
        // The innermost open element is the parent; with none open the element is top-level,
        // either the root or a sibling of it.
        uint32_t parent = open.empty() ? 0 : open.back();
        uint32_t id = NewElement(parent, static_cast<uint32_t>(tagStart));
        LinkLastChild(parent, id);
        Element& e = elements_[id];
        e.startTagLength = static_cast<uint32_t>(k + 1 - tagStart);
        // A '/>' tag makes an empty element, complete at once, that never enters the open stack.
        if (t[k - 1] == u'/') {
            e.flags |= kEmptyElement;
            e.length = e.startTagLength;
        } else {
            open.push_back(id);
            ++openByName[TagName(id)];
        }
        i = k + 1;
    }
    // At the end of the text, every element still open is closed as unended, innermost first.
    closeUnended(0, n);

    // Whether there is exactly one root is asked of the tree as it stands (IsWellFormed), so a
    // document started from its declaration alone becomes well-formed once its root is added.
    const Element& doc = elements_[0];
    if (doc.firstChild == 0) {
        Log("no_root_element");
    } else if (elements_[doc.firstChild].nextSibling != 0) {
        Log("root_has_sibling", Narrow(TagName(elements_[doc.firstChild].nextSibling)));
    }
}

bool XmlDocument::FindElement(std::u16string_view name) {
    // With no current element the search starts at the parent's first child, otherwise just after
    // the current one, so repeated calls step through same-named siblings in order.
    uint32_t e = current_ ? elements_[current_].nextSibling : elements_[parent_].firstChild;
    for (; e != 0; e = elements_[e].nextSibling) {
        if (TagName(e) == name) {
            current_ = e;
            child_ = 0;
            return true;
        }
    }
    return false;
}

bool XmlDocument::EnterElement() {
    // Descends into the current element; FindElement then searches its children from the first.
    if (current_ == 0) return false;
    parent_ = current_;
    current_ = 0;
    child_ = 0;
    return true;
}

bool XmlDocument::LeaveElement() {
    if (parent_ == 0) return false;
    // Climbs one level: the element that was the parent becomes current, the former current child
    // is kept in child_, and the grandparent becomes the parent. At the document level nothing
    // changes.
    child_ = current_;
    current_ = parent_;
    parent_ = elements_[parent_].parent;
    return true;
}

bool XmlDocument::FindAttribute(const Element& e, std::u16string_view name, AttributeSpan* out) const {
    const char16_t* t = text_.data();
    // Steps over the tag name first, so the name is never read as an attribute.
    size_t i = e.start + 1;
    while (i < text_.size() && !EndsName(t[i])) ++i;
    const size_t end = e.start + e.startTagLength - 1; // the closing '>'
    while (i < end) {
        while (i < end && (IsSpace(t[i]) || t[i] == u'/')) ++i;
        if (i >= end) break;
        const size_t nameBegin = i;
        while (i < end && !IsSpace(t[i]) && t[i] != u'=' && t[i] != u'/' && t[i] != u'"' && t[i] != u'\'')
            ++i;
        if (i == nameBegin) {
            // A stray quote opens a run that the tag scan also skipped as a whole.
            if (t[i] == u'"' || t[i] == u'\'') {
                const char16_t quote = t[i++];
                while (i < end && t[i] != quote) ++i;
            }
            // Any other nameless character, such as a stray '=', is stepped over one at a time.
            ++i;
            continue;
        }
        std::u16string_view attrName(t + nameBegin, i - nameBegin);
        size_t afterName = i;
        while (i < end && IsSpace(t[i])) ++i;
        AttributeSpan span;
        span.whole.pos = nameBegin;
        if (i < end && t[i] == u'=') {
            ++i;
            // Blanks may stand before a quoted value only; "x= y='1'" is an empty x, then y.
            size_t k = i;
            while (k < end && IsSpace(t[k])) ++k;
            if (k < end && (t[k] == u'"' || t[k] == u'\'')) i = k;
            const size_t valueBegin = i;
            if (i < end && (t[i] == u'"' || t[i] == u'\'')) {
                const char16_t quote = t[i];
                ++i;
                while (i < end && t[i] != quote) ++i;
                if (i < end) ++i; // past the closing quote
                span.quoted = true;
            } else {
                // Unquoted: ends at whitespace, '>' or the "/>" of an empty-element tag. A quote
                // inside still opens a run, as it did for the tag scan.
                while (i < end && !IsSpace(t[i]) && !(t[i] == u'/' && i + 1 == end)) {
                    if (t[i] == u'"' || t[i] == u'\'') {
                        const char16_t quote = t[i++];
                        while (i < end && t[i] != quote) ++i;
                    }
                    if (i < end) ++i;
                }
            }
            // The value span includes any quotes: for x='1' it is three characters long, and whole
            // runs from x through the closing quote.
            span.value = {valueBegin, i - valueBegin};
            span.whole.length = i - nameBegin;
        } else {
            // A bare attribute: its value is empty and sits at the end of its name, and the blanks
            // just skipped are left for the next round.
            i = afterName;
            span.value = {afterName, 0};
            span.whole.length = afterName - nameBegin;
        }
        // The first attribute with the name wins; later duplicates are never reached.
        if (attrName == name) {
            *out = span;
            return true;
        }
    }
    return false;
}

std::u16string XmlDocument::GetAttribute(std::u16string_view name) const {
    // Without a current element, or when the attribute is absent, the result is empty.
    if (current_ == 0) return {};
    AttributeSpan span;
    if (!FindAttribute(elements_[current_], name, &span)) return {};
    std::u16string_view value = std::u16string_view(text_).substr(span.value.pos, span.value.length);
    // Quoted values lose their quotes; a value left unclosed at '>' has no closing quote to drop.
    if (span.quoted) {
        value.remove_prefix(1);
        if (!value.empty() && (value.back() == u'"' || value.back() == u'\'')) value.remove_suffix(1);
    }
    return XmlDecode(value);
}

void XmlDocument::Replace(size_t pos, size_t removed, std::u16string_view text, uint32_t inside) {
    text_.replace(pos, removed, text);
    // delta is signed, and negative when the new text is shorter than the text it removes.
    const int64_t delta = static_cast<int64_t>(text.size()) - static_cast<int64_t>(removed);
    elements_[0].length = static_cast<uint32_t>(text_.size());
    auto resize = [&](Element& e) {
        // pos must lie strictly after the element's start, so an element whose own tag is replaced
        // from its first character is not resized here; for that reason AddElement sets a reopened
        // parent's lengths itself.
        if (e.start < pos && pos < static_cast<size_t>(e.start) + e.length) {
            // The edit lies inside this element (an ancestor, or its own start tag).
            if (pos < static_cast<size_t>(e.start) + e.startTagLength)
                e.startTagLength = static_cast<uint32_t>(e.startTagLength + delta);
            e.length = static_cast<uint32_t>(e.length + delta);
        }
    };
    if (lastStart_ < pos + removed) {
        // Nothing starts after the edit, as when a document is written front to back: only the
        // elements around it change, and those are `inside` and its ancestors (elements nest).
        for (uint32_t id = inside; id != 0; id = elements_[id].parent) resize(elements_[id]);
        return;
    }
    // Otherwise every element is visited. Those starting at or after the removed range move by
    // delta, so inserting 5 characters at offset 10 moves an element at 10 to 15. The rest may be
    // resized, and lastStart_ is recomputed from the new starts.
    lastStart_ = 0;
    for (size_t id = 1; id < elements_.size(); ++id) {
        Element& e = elements_[id];
        if (e.start >= pos + removed)
            e.start = static_cast<uint32_t>(e.start + delta);
        else
            resize(e);
        lastStart_ = std::max(lastStart_, e.start);
    }
}

bool XmlDocument::SetAttribute(std::u16string_view name, std::u16string_view value) {
    // A current element is needed, and the name must hold no character EndsName accepts, so that
    // the tag still reads as a single attribute.
    if (current_ == 0 || name.empty()) return false;
    for (char16_t c : name)
        if (EndsName(c)) return false;
    // The new value is always written escaped and in double quotes, whatever quoting it had
    // before.
    std::u16string quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    quoted += XmlEscape(value);
    quoted += u'"';

    const Element& e = elements_[current_];
    AttributeSpan span;
    if (FindAttribute(e, name, &span)) {
        // An existing value, or an '=' with an empty unquoted value as in 'x=', is replaced where
        // it stands; a bare 'x' gets '="v"' appended after its name.
        if (span.value.length > 0 || span.whole.length > name.size())
            Replace(span.value.pos, span.value.length, quoted, current_);
        else
            Replace(span.whole.pos + span.whole.length, 0, u"=" + quoted, current_);
        return true;
    }
    size_t at = e.start + e.startTagLength - 1; // before '>'
    // In an empty element the new attribute goes before '/>': '<a/>' becomes '<a x="1"/>'.
    if ((e.flags & kEmptyElement) && text_[at - 1] == u'/') --at;
    std::u16string added;
    added.reserve(name.size() + quoted.size() + 2);
    added += u' ';
    added += name;
    added += u'=';
    added += quoted;
    Replace(at, 0, added, current_);
    return true;
}

size_t XmlDocument::AfterLineBreak(size_t pos) const {
    // Skips one CRLF or LF at pos, so a new sibling starts on the line after the previous one and
    // not before its line break.
    if (pos + 1 < text_.size() && text_[pos] == u'\r' && text_[pos + 1] == u'\n') return pos + 2;
    if (pos < text_.size() && text_[pos] == u'\n') return pos + 1;
    return pos;
}

bool XmlDocument::AddElement(std::u16string_view name) {
    // Refuses an empty name, and text so long that offsets would come near the uint32 limit.
    if (name.empty() || text_.size() + name.size() + 8 >= std::numeric_limits<uint32_t>::max()) return false;
    for (char16_t c : name)
        if (EndsName(c)) return false;
    // The new element is always the empty '<name/>', and the cursor ends on it.
    std::u16string tag = u"<";
    tag += name;
    tag += u"/>";

    const uint32_t parent = parent_;
    uint32_t id;
    // An empty parent cannot hold a child, so its tag is rewritten as a start tag, the child and
    // an end tag: '<p x="1"/>' becomes '<p x="1">', CRLF, '<name/>', CRLF, '</p>'.
    if (parent != 0 && (elements_[parent].flags & kEmptyElement)) {
        // Open the parent into a start and an end tag around its first child.
        const Element p = elements_[parent];
        std::u16string startTag = text_.substr(p.start, p.startTagLength);
        startTag.erase(startTag.size() - 2, 1); // the '/' of "/>"
        // "<a b=x//>" would still read as an empty-element tag: keep the slash, add a blank.
        if (startTag.size() >= 2 && startTag[startTag.size() - 2] == u'/') startTag.insert(startTag.end() - 1, u' ');
        std::u16string endTag = u"</";
        endTag += TagName(parent);
        endTag += u'>';
        std::u16string replacement = startTag + u"\r\n" + tag + u"\r\n" + endTag;
        Replace(p.start, p.startTagLength, replacement, parent);
        // Replace leaves this element's lengths alone, because the edit starts at its own first
        // character, so they are set here.
        Element& opened = elements_[parent];
        opened.startTagLength = static_cast<uint32_t>(startTag.size());
        opened.endTagLength = static_cast<uint32_t>(endTag.size());
        opened.length = static_cast<uint32_t>(replacement.size());
        opened.flags &= static_cast<uint16_t>(~kEmptyElement);
        // The child starts past the new start tag and its CRLF; since the parent was empty, the
        // child becomes its first and only child.
        id = NewElement(parent, static_cast<uint32_t>(p.start + startTag.size() + 2));
        LinkLastChild(parent, id);
    } else {
        // Otherwise the new element goes after the current one, or after the last child when there
        // is no current one.
        uint32_t after = current_;
        if (after == 0 && elements_[parent].firstChild != 0)
            after = elements_[elements_[parent].firstChild].prevSibling; // last child
        size_t pos;
        if (after != 0) {
            // After a sibling, the new element goes at that sibling's end, past one line break.
            pos = AfterLineBreak(static_cast<size_t>(elements_[after].start) + elements_[after].length);
        } else if (parent == 0) {
            // A document with no top-level element takes it at the end of the text, after any
            // declaration, so the first element added there becomes the root.
            pos = text_.size();
        } else {
            const Element& p = elements_[parent];
            // Inside a parent with no children, the new element goes just before the parent's end
            // tag.
            pos = static_cast<size_t>(p.start) + p.length - p.endTagLength;
        }
        // Replace runs before NewElement, so the new element's start is not shifted by its own
        // insertion, while elements starting at pos move past it.
        Replace(pos, 0, tag + u"\r\n", parent);
        id = NewElement(parent, static_cast<uint32_t>(pos));
        if (after == 0) {
            LinkLastChild(parent, id);
        } else {
            Element& a = elements_[after];
            Element& e = elements_[id];
            e.prevSibling = after;
            e.nextSibling = a.nextSibling;
            // When `after` was the last child, the first child's prevSibling link to the last
            // child is moved to the new element.
            if (a.nextSibling != 0)
                elements_[a.nextSibling].prevSibling = id;
            else
                elements_[elements_[parent].firstChild].prevSibling = id;
            a.nextSibling = id;
        }
    }
    Element& e = elements_[id];
    // NewElement sets only start, parent and level, so the lengths and flag of the empty tag are
    // set here.
    e.length = e.startTagLength = static_cast<uint32_t>(tag.size());
    e.flags = kEmptyElement;
    current_ = id;
    child_ = 0;
    return true;
}

} // namespace vantrel
