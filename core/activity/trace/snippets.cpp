/*
 * Turns transcript text into short one-line values and reads a string field straight out of raw
 * JSON text. Both walk the text through a character cursor, so limits count characters, not bytes.
 * Only snippet collapses whitespace, so a value from rawStringField has to go through it as well
 * to become a tidy line.
 */
#include "core/activity/trace/snippets.hpp"

#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// CR LF is one character but holds nothing but whitespace, so it counts too.
bool isSnippetSpace(std::string_view ch) {
    if (ch.size() == 1) return ch[0] == ' ' || ch[0] == '\n' || ch[0] == '\r' || ch[0] == '\t';
    return ch == "\r\n";
}

}  // namespace

std::string snippet(std::string_view text, std::size_t limit) {
    const std::string_view head = text::characterPrefix(text, limit);
    const bool cut = head.size() < text.size();
    std::string out;
    out.reserve(head.size() + (cut ? ellipsis.size() : 0));
    bool pendingGap = false;
    for (text::CharacterCursor cur(head); !cur.atEnd(); cur.advance()) {
        std::string_view ch = cur.current();
        if (isSnippetSpace(ch)) {
            // A gap is only noted here and written before the next visible character, so blanks at
            // either end vanish: " a \n b " gives "a b".
            pendingGap = !out.empty();
            continue;
        }
        if (pendingGap) out.push_back(' ');
        pendingGap = false;
        out.append(ch);
    }
    if (cut) out.append(ellipsis);
    return out;
}

std::optional<std::string> nonEmptySnippet(std::string_view text, std::size_t limit) {
    std::string s = snippet(text, limit);
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<std::string> rawStringField(std::string_view key, std::string_view text, std::size_t limit) {
    std::string needle;
    needle.reserve(key.size() + 4);
    needle.push_back('"');
    needle.append(key);
    needle.append("\":\"");
    // The match is purely textual: the first occurrence counts at whatever nesting depth, and a
    // blank beside the colon prevents it.
    const std::size_t at = text::find(text, needle);
    if (at == std::string_view::npos) return std::nullopt;

    std::string out;
    std::size_t collected = 0;
    text::CharacterCursor cur(text.substr(at + needle.size()));
    while (true) {
        if (cur.atEnd()) break;
        if (collected == limit) {
            out.append(ellipsis);
            return out;
        }
        std::string_view ch = cur.current();
        // An escape pair counts as one character. Taking both halves together keeps \" from ending
        // the value. A backslash at the very end of the text stops the walk, and what was
        // collected so far is kept.
        if (ch == "\\") {
            cur.advance();
            if (cur.atEnd()) break;
            std::string_view esc = cur.current();
            if (esc == "n" || esc == "t" || esc == "r") out.push_back(' ');
            else out.append(esc);
        } else if (ch == "\"") {
            break;
        } else {
            out.append(ch);
        }
        ++collected;
        cur.advance();
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace orvane
