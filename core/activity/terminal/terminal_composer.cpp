/*
 * Recovers the unsent text in an agent's input box from the rows on screen. draft looks upwards
 * for the lowest row with a prompt marker, then goes down from it and appends framed rows until
 * one does not fit. Both kinds of row are measured by analyse, and those measures decide whether
 * two rows are one wrapped line or two. No result means no prompt was found; an empty string means
 * a prompt without user text. The helpers return views into the rows, which must outlive them.
 */
#include "core/activity/terminal/terminal_composer.hpp"

#include <algorithm>
#include <string_view>

#include "core/foundation/text.hpp"

namespace orvane::TerminalComposer {
namespace {

// Each entry in the border, marker and rule tables is one whole UTF-8 character, because isOneOf
// compares it with a complete character cut from the row.
constexpr std::string_view kBorders[] = {"\xE2\x94\x82", "\xE2\x94\x83", "|", "\xE2\x95\x91",
                                         "\xE2\x95\x8E", "\xE2\x94\x86", "\xE2\x96\x8C"};
constexpr std::string_view kPromptMarkers[] = {">", "\xE2\x9D\xAF", "\xE2\x80\xBA", "\xC2\xBB"};
constexpr std::string_view kRuleCharacters[] = {"\xE2\x94\x80", "\xE2\x94\x81", "-", "\xE2\x95\x90"};
// Lower-case openings, compared with the start of the lower-cased prompt text.
constexpr std::string_view kPlaceholders[] = {
    "try \"", "try \xE2\x80\x9C", "try '", "ask claude", "ask codex", "ask gemini",
    "type your message", "send a message", "how can i help",
};

template <std::size_t N>
bool isOneOf(std::string_view ch, const std::string_view (&set)[N]) {
    return std::find(std::begin(set), std::end(set), ch) != std::end(set);
}

std::string_view trimSpaces(std::string_view s) { return text::trimAscii(s, " "); }

std::string_view dropLeadingSpaces(std::string_view s) {
    const std::size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string_view{} : s.substr(p);
}

std::string_view dropTrailingSpaces(std::string_view s) {
    const std::size_t p = s.find_last_not_of(' ');
    return p == std::string_view::npos ? std::string_view{} : s.substr(0, p + 1);
}

// What a row holds inside the input box.
struct Cell {
    std::string_view text;             // between the borders, or the row without its leading spaces
    std::optional<std::size_t> width;  // characters between the borders; nothing without a right border
    std::size_t filled = 0;            // characters of `text` without its trailing spaces
};

// A right border is looked for only after a left one. "| abc  |" gives the text " abc  " with
// width 6 and filled 4; leading spaces count in both, so the two can be compared. A row with no
// right border has no width and therefore never counts as wrapped.
Cell analyse(std::string_view row) {
    const std::string_view rest = dropLeadingSpaces(row);
    Cell cell{rest, std::nullopt, 0};
    if (!rest.empty()) {
        const std::size_t firstEnd = text::nextCharacter(rest, 0);
        if (isOneOf(rest.substr(0, firstEnd), kBorders)) {
            std::string_view inner = rest.substr(firstEnd);
            if (!inner.empty()) {
                const std::size_t lastStart = text::previousCharacter(inner, inner.size());
                if (isOneOf(inner.substr(lastStart), kBorders)) {
                    inner = inner.substr(0, lastStart);
                    cell.width = text::characterCount(inner);
                }
            }
            cell.text = inner;
        }
    }
    cell.filled = text::characterCount(dropTrailingSpaces(cell.text));
    return cell;
}

struct Line {
    std::string_view content;
    Cell cell;
};

std::optional<Line> promptRow(std::string_view row) {
    const Cell cell = analyse(row);
    const std::string_view t = dropLeadingSpaces(cell.text);
    if (t.empty()) return std::nullopt;
    const std::string_view marker = t.substr(0, text::nextCharacter(t, 0));
    if (!isOneOf(marker, kPromptMarkers)) return std::nullopt;
    const std::string_view after = t.substr(marker.size());
    // The marker must stand alone or be followed by a space, so a row starting with ">text" is no
    // prompt.
    if (!after.empty() && after.front() != ' ') return std::nullopt;
    return Line{trimSpaces(after), cell};
}

// Also true for empty text, which the caller tests for separately.
bool onlyRuleCharacters(std::string_view s) {
    for (text::CharacterCursor cur(s); !cur.atEnd(); cur.advance())
        if (!isOneOf(cur.current(), kRuleCharacters)) return false;
    return true;
}

std::optional<Line> continuationRow(std::string_view row) {
    const Cell cell = analyse(row);
    // Both borders are required, so a prompt drawn without a frame does not take in the rows below
    // it. A blank row inside the frame ends the draft as well.
    if (!cell.width) return std::nullopt;
    const std::string_view content = trimSpaces(cell.text);
    if (content.empty() || onlyRuleCharacters(content)) return std::nullopt;  // the box's bottom edge
    return Line{content, cell};
}

}  // namespace

std::optional<std::string> draft(std::span<const std::string> visibleRows) {
    std::size_t k = visibleRows.size();
    std::optional<Line> prompt;
    // On a break k is the index of the prompt row. If no row matches, k has wrapped past zero, so
    // the return below must come before k is used again.
    while (k-- > 0) {
        if ((prompt = promptRow(visibleRows[k]))) break;
    }
    if (!prompt) return std::nullopt;
    if (prompt->content.empty()) return std::string();
    const std::string lower = text::toLower(prompt->content);
    for (std::string_view placeholder : kPlaceholders)
        if (text::startsWith(lower, placeholder)) return std::string();  // the agent's hint, not user text

    std::string out(prompt->content);
    Cell previous = prompt->cell;
    for (std::size_t j = k + 1; j < visibleRows.size(); ++j) {
        auto line = continuationRow(visibleRows[j]);
        if (!line) break;
        // A row filled to its last column was wrapped by the terminal.
        const bool wrapped = previous.width && previous.filled + 1 >= *previous.width;
        if (!wrapped) out.push_back('\n');
        out.append(line->content);
        // The comparison is between neighbours, so each appended row becomes the one the next is
        // judged by.
        previous = line->cell;
    }
    return out;
}

}  // namespace orvane::TerminalComposer
