/*
 * Turns window titles and JSON transcript lines into short tab titles. The line readers parse one
 * line, reject records of the wrong kind, pick out the text and hand it on as a view; the window
 * title path works on plain words instead. Both end in the same cleaning step, which folds
 * whitespace and cuts to length, so the title rules are kept in one place. The functions share no
 * state, and a step that finds nothing usable ends the call with nullopt.
 */
#include "core/activity/transcripts/tab_title.hpp"

#include <array>
#include <vector>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TabTitle {
namespace {

// One character but three UTF-8 bytes, so it takes a single place of maxLength.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// A word cut keeps at least this many characters before the space.
constexpr std::size_t kMinWordCut = 24;
// Counted after trailing punctuation has been removed.
constexpr std::size_t kMinSentence = 20;

// Sentence separators; on a tie at one position the earlier entry wins.
constexpr std::array<std::string_view, 8> kSeparators = {". ", "! ", "? ", " : ", ": ", " ; ", "; ", "\n"};

// Splits at every scalar of `isSeparator`, dropping empty pieces.
template <typename Pred>
std::vector<std::string_view> words(std::string_view s, Pred isSeparator) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        const text::DecodedScalar d = text::decodeScalar(s, i);
        if (isSeparator(d.scalar)) {
            // Two separators in a row leave i equal to start, so no empty piece is stored. The
            // pieces are views into `s` and must not outlive it.
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + d.length;
        }
        i += d.length;
    }
    if (i > start) out.push_back(s.substr(start, i - start));
    return out;
}

// Joins the pieces from index `from` on with one space between them; a `from` at or past the end
// gives an empty string.
std::string joined(const std::vector<std::string_view>& pieces, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < pieces.size(); ++i) {
        if (!out.empty()) out.push_back(' ');
        out.append(pieces[i]);
    }
    return out;
}

bool hasAlphanumericScalar(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const text::DecodedScalar d = text::decodeScalar(s, i);
        if (text::isAlphanumeric(d.scalar)) return true;
        i += d.length;
    }
    return false;
}

bool isTrailingPunctuation(std::string_view ch) {
    return ch.size() == 1 && std::string_view(".!?:;, ").find(ch[0]) != std::string_view::npos;
}

std::optional<std::string_view> leadingSentence(std::string_view message) {
    const std::string_view text = text::trimWhitespace(message);
    // The next place of each separator at or after `start`, searched again
    // only once passed: a message of many short sentences stays linear.
    std::array<std::size_t, kSeparators.size()> next{};
    for (std::size_t i = 0; i < kSeparators.size(); ++i) next[i] = text.find(kSeparators[i]);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t at = std::string_view::npos, length = 0;
        for (std::size_t i = 0; i < kSeparators.size(); ++i) {
            if (next[i] != std::string_view::npos && next[i] < start) next[i] = text.find(kSeparators[i], start);
            // npos is the largest value, so a separator that no longer occurs can't win.
            if (next[i] < at) {
                at = next[i];
                length = kSeparators[i].size();
            }
        }
        // Without a further separator the rest of the text is the last candidate.
        std::string_view sentence = text.substr(start, at == std::string_view::npos ? at : at - start);
        start = at == std::string_view::npos ? text.size() : at + length;
        // Stripped before the length test, so a run of dots can't lift a short sentence over the
        // minimum.
        while (!sentence.empty()) {
            const std::size_t last = text::previousCharacter(sentence, sentence.size());
            if (!isTrailingPunctuation(sentence.substr(last))) break;
            sentence = sentence.substr(0, last);
        }
        if (text::hasMoreCharactersThan(sentence, kMinSentence - 1)) return sentence;
    }
    return std::nullopt;
}

}  // namespace

// The length test comes after whitespace is folded, so a text that is long only through its
// spacing stays uncut.
std::optional<std::string> clean(std::string_view input) {
    std::string line = joined(words(input, text::isWhitespace));
    if (line.empty()) return std::nullopt;
    if (!text::hasMoreCharactersThan(line, maxLength)) return line;

    std::size_t end = 0, lastSpace = std::string::npos, index = 0;
    // Visits at most 47 characters, leaving the 48th for the ellipsis. Offsets are in bytes but
    // move by whole characters, so the cut never splits one.
    for (text::CharacterCursor cur(line); !cur.atEnd() && index < maxLength - 1; cur.advance(), ++index) {
        // `index` is the number of characters before this space. With spaces at 10, 30 and 44 the
        // cut falls at 44; with only the one at 10 it falls after 47 characters, inside a word.
        if (cur.current() == " " && index >= kMinWordCut) lastSpace = cur.offset();
        end = cur.offset() + cur.current().size();
    }
    line.resize(lastSpace != std::string::npos ? lastSpace : end);
    line.append(kEllipsis);
    return line;
}

std::optional<std::string> fromClaudeOSC(std::string_view title) {
    const std::vector<std::string_view> parts = words(title, text::isBlank);
    // A first word without letters or digits is the agent's spinner or star.
    const std::size_t first = !parts.empty() && !hasAlphanumericScalar(parts[0]) ? 1 : 0;
    // Covers an empty title and one that is only a glyph, and makes parts[first] valid below.
    if (first >= parts.size()) return std::nullopt;
    const std::string text = joined(parts, first);
    const std::string_view head = parts[first];
    // The default title must match in full, while "claude" as first word rejects whatever follows,
    // as in "claude --resume".
    if (text == "Claude Code" || head == "claude") return std::nullopt;
    if (text::startsWith(head, "/") || text::startsWith(head, "~")) return std::nullopt;
    return clean(text);
}

std::optional<std::string> fromCodexAgentMessageLine(std::string_view line) {
    json::Parser parser;
    const auto root = parser.parse(line);
    const auto object = root ? json::asObject(*root) : std::nullopt;
    if (!object) return std::nullopt;
    const auto payload = json::object(*object, "payload");
    // Both fields must match: an agent message of another phase gives no title.
    if (!payload || json::string(*payload, "type") != "agent_message" ||
        json::string(*payload, "phase") != "commentary")
        return std::nullopt;
    const auto message = json::string(*payload, "message");
    if (!message) return std::nullopt;
    const auto sentence = leadingSentence(*message);
    if (!sentence) return std::nullopt;
    return clean(*sentence);
}

// The parser lives until the title has been built, and the result is a string of its own.
std::optional<std::string> fromClaudeUserLine(std::string_view line) {
    json::Parser parser;
    const auto root = parser.parse(line);
    const auto object = root ? json::asObject(*root) : std::nullopt;
    if (!object) return std::nullopt;
    return detail::fromClaudeUserObject(*object);
}

namespace detail {

std::optional<std::string> fromClaudeUserObject(const json::Object& line) {
    if (json::string(line, "type") != "user") return std::nullopt;
    // These flags are tested before the message is looked at, so a flagged line is dropped
    // whatever its text.
    if (json::isTrue(line, "isSidechain") || json::isTrue(line, "isMeta") || json::isTrue(line, "isCompactSummary"))
        return std::nullopt;
    if (json::member(line, "toolUseResult")) return std::nullopt;
    const auto message = json::object(line, "message");
    const auto body = message ? claudeMessageText(*message) : std::nullopt;
    if (!body) return std::nullopt;

    // Trimmed first, so leading whitespace can't hide the prefixes tested below.
    const std::string_view prompt = text::trimWhitespace(*body);
    if (prompt.empty()) return std::nullopt;
    // Command tags, bracketed notices and caveats are inserted by the agent.
    if (text::startsWith(prompt, "<") || text::startsWith(prompt, "[") || text::startsWith(prompt, "Caveat:"))
        return std::nullopt;
    return clean(prompt);
}

// The result is a view, so it must be used while the data behind `message` is still alive.
std::optional<std::string_view> claudeMessageText(const json::Object& message) {
    const auto content = json::member(message, "content");
    if (!content) return std::nullopt;
    if (const auto s = json::asString(*content)) return s;
    const auto blocks = json::asArray(*content);
    if (!blocks) return std::nullopt;
    for (const json::Object& block : json::objectsOf(*blocks)) {
        // The first text block decides: if it has no usable "text", later blocks are not tried.
        if (json::string(block, "type") == "text") return json::string(block, "text");
    }
    return std::nullopt;
}

}  // namespace detail

}  // namespace orvane::TabTitle
