/*
 * Turns screen text into a model identifier in three stages, each public function handing on to
 * the next. Escape sequences are removed from the whole text first, then each line is searched for
 * the confirmation, and the words after it are cut to a label and normalised. A label that fits no
 * known form does not stop the search; the next line is tried.
 */
#include "core/activity/terminal/claude_model_switch.hpp"

#include <algorithm>
#include <vector>

#include "core/activity/terminal/ansi.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ClaudeModelSwitch {
namespace {

constexpr std::string_view kFamilies[] = {"opus", "sonnet", "haiku", "fable"};

// Takes off spaces, closing punctuation and frame lines, but only at the ends: "Opus 4.1. |"
// becomes "Opus 4.1" and keeps its inner point.
bool isLabelTrim(char32_t c) {
    return c == ' ' || c == '\t' || c == '.' || c == ',' || c == ';' || c == U'\u2502' || c == U'\u2503' ||
           c == '|' || c == U'\u254E' || c == U'\u2506' || c == U'\u2551';
}

std::string_view trimLabel(std::string_view s) { return text::trimScalars(s, isLabelTrim); }

// "4", "4.1": the whole piece.
bool isVersion(std::string_view s) {
    auto digitsFrom = [&](std::size_t i) {
        std::size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        return j;
    };
    const std::size_t whole = digitsFrom(0);
    if (whole == 0) return false;
    if (whole == s.size()) return true;
    if (s[whole] != '.') return false;
    const std::size_t fraction = digitsFrom(whole + 1);
    // A point needs at least one digit after it and nothing beyond those digits, so "4." and
    // "4.1.2" both fail.
    return fraction > whole + 1 && fraction == s.size();
}

bool isIdentifierText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const text::DecodedScalar d = text::decodeScalar(s, i);
        if (!(text::isAlphanumeric(d.scalar) || d.scalar == '-' || d.scalar == '.')) return false;
        i += d.length;
    }
    return true;
}

}  // namespace

std::optional<std::string> identifier(std::string_view label) {
    const std::string_view trimmed = trimLabel(label);
    if (trimmed.empty()) return std::nullopt;
    const std::string lower = text::toLower(trimmed);
    // Tested before the split into words, because a full identifier is no family name and would be
    // refused there. A space fails isIdentifierText, so an identifier followed by more words gives
    // nothing.
    if (text::startsWith(lower, "claude-") && isIdentifierText(lower)) return lower;

    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < trimmed.size();) {
        // Without a further space find returns npos, which min turns into the end of the label.
        // Doubled spaces give empty pieces, which are left out.
        const std::size_t end = std::min(trimmed.find(' ', i), trimmed.size());
        if (end > i) pieces.push_back(trimmed.substr(i, end - i));
        i = end + 1;
    }
    if (pieces.empty()) return std::nullopt;
    const std::string family = text::toLower(pieces[0]);
    if (std::find(std::begin(kFamilies), std::end(kFamilies), family) == std::end(kFamilies)) return std::nullopt;
    if (pieces.size() == 1) return "claude-" + family;
    // A third word or a second one that is no version is refused rather than ignored: "Opus 4.1
    // (default)" gives nothing.
    if (pieces.size() == 2 && isVersion(pieces[1])) return "claude-" + family + "-" + std::string(pieces[1]);
    return std::nullopt;
}

std::optional<std::string> detectInLine(std::string_view line) {
    // ASCII lower-casing keeps byte positions, so the match can be cut from
    // the line itself.
    const std::string lower = text::asciiLower(line);
    constexpr std::string_view kNeedle = "set model to ";
    const std::size_t at = lower.find(kNeedle);
    if (at == std::string::npos) return std::nullopt;
    std::string_view label = line.substr(at + kNeedle.size());
    // Whatever follows the first " and " is not part of the label: "Set model to Opus 4.1 and
    // saved" leaves "Opus 4.1".
    const std::size_t conjunction = std::string_view(lower).substr(at + kNeedle.size()).find(" and ");
    if (conjunction != std::string_view::npos) label = label.substr(0, conjunction);
    return identifier(label);
}

std::optional<std::string> detectInTerminalText(std::string_view text) {
    const std::string plain = ANSI::strip(text);
    // Lines end at any line break; CR LF is one.
    std::size_t lineStart = 0;
    for (text::CharacterCursor cur(plain);; cur.advance()) {
        // The end of the text also closes a line, so a last line without a line break is still
        // examined. The end check below must precede the step past the break, as there is no
        // current character left then.
        if (cur.atEnd() || text::isNewlineCharacter(cur.current())) {
            const std::string_view line = std::string_view(plain).substr(lineStart, cur.offset() - lineStart);
            if (auto id = detectInLine(line)) return id;
            if (cur.atEnd()) break;
            lineStart = cur.offset() + cur.current().size();
        }
    }
    return std::nullopt;
}

}  // namespace orvane::ClaudeModelSwitch
