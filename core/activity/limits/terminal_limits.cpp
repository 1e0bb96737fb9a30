/*
 * Finds the latest usage-limit message in an agent's terminal output and builds a block from it.
 * detectInTerminalText strips control sequences, keeps the end of the text and tests its lines
 * from the bottom up with classifyLine, which cleans and lower-cases a line before matching it
 * against the phrase tables. The matching line becomes the message, while that line joined with
 * the few below it supplies the provider and the reset moment.
 */
#include "core/activity/limits/terminal_limits.hpp"

#include <algorithm>
#include <vector>

#include "core/activity/limits/reset_date.hpp"
#include "core/activity/terminal/escape_grammar.hpp"
#include "core/foundation/text.hpp"

namespace orvane::RateLimitSignals {
namespace {

constexpr std::size_t kTailCharacters = 8000;
// How many lines under the message may still add a reset time or a provider's name.
constexpr std::size_t kLinesBelowMessage = 3;

bool isDecoration(std::string_view ch) {
    if (ch == " ") return true;
    const text::DecodedScalar d = text::decodeScalar(ch, 0);
    if (d.length != ch.size()) return false;  // a decoration with a mark on it is text
    return std::find(decorationCharacters.begin(), decorationCharacters.end(), d.scalar) !=
           decorationCharacters.end();
}

// Every phrase and error prefix begins with one of these three ASCII
// characters, and no other character lower-cases to them; a line that starts
// otherwise is passed over without cleaning and lower-casing it.
bool mayBeginAPhrase(std::string_view line) {
    text::CharacterCursor cur(line);
    while (!cur.atEnd() && isDecoration(cur.current())) cur.advance();
    // Skips other white space as well, because cleanLine drops it later and the two must agree on
    // where the text begins.
    while (!cur.atEnd() && (text::isWhitespaceCharacter(cur.current()) || text::isNewlineCharacter(cur.current()))) {
        cur.advance();
    }
    const std::string_view rest = cur.rest();
    if (rest.size() < 3) return false;
    // Must cover the first three letters of each entry in the phrase and prefix tables; an entry
    // with another beginning would never be matched, as classifyLine gives up before reading the
    // tables.
    static constexpr std::string_view kOpenings[] = {"you", "usa", "cla", "rat", "fas", "too", "429",
                                                     "quo", "res", "api", "str", "req", "err"};
    const std::string head = text::asciiLower(rest.substr(0, 3));
    return std::find(std::begin(kOpenings), std::end(kOpenings), head) != std::end(kOpenings);
}

template <std::size_t N>
bool startsWithAny(std::string_view s, const std::array<std::string_view, N>& table) {
    return std::any_of(table.begin(), table.end(), [&](std::string_view p) { return text::startsWith(s, p); });
}

template <std::size_t N>
bool containsAny(std::string_view s, const std::array<std::string_view, N>& table) {
    return std::any_of(table.begin(), table.end(), [&](std::string_view p) { return text::contains(s, p); });
}

}  // namespace

std::string stripControlSequences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    detail::EscapeState state = detail::EscapeState::normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (state != detail::EscapeState::normal) {
            // Bytes of a sequence are dropped until the state returns to normal, so one left
            // unfinished at the end of the text leaves nothing behind.
            state = detail::nextInSequence(state, b);
            continue;
        }
        // Bytes from 0x80 up count as plain, which keeps UTF-8 intact. Of the control bytes, a tab
        // becomes a space, a line feed stays, ESC opens a sequence and the rest, carriage return
        // included, vanish.
        if (b >= 0x20 && b != 0x7F) {
            // Copy the whole run of plain bytes at once.
            std::size_t end = i + 1;
            while (end < text.size()) {
                const auto e = static_cast<unsigned char>(text[end]);
                if (e < 0x20 || e == 0x7F) break;
                ++end;
            }
            out.append(text.substr(i, end - i));
            // The loop's own ++i then lands on the first byte after the run.
            i = end - 1;
        } else if (b == 0x09) out.push_back(' ');
        else if (b == 0x0A) out.push_back('\n');
        else if (b == 0x1B) state = detail::EscapeState::escape;
    }
    // Text cut inside a character is repaired here, before it is read by characters.
    if (text::isValidUtf8(out)) return out;
    return text::repairUtf8(out);
}

std::string cleanLine(std::string_view line) {
    text::CharacterCursor cur(line);
    while (!cur.atEnd() && isDecoration(cur.current())) cur.advance();
    return detail::joinWords(cur.rest());
}

// An empty optional means no prefix, while an empty string means the line was nothing but a
// prefix; classifyLine relies on the difference. Expects lower-case text.
std::optional<std::string> stripErrorPrefix(std::string_view s) {
    for (std::string_view prefix : errorPrefixes) {
        if (!text::startsWith(s, prefix)) continue;
        std::size_t i = prefix.size();
        while (i < s.size() && (s[i] == ' ' || s[i] == ':' || s[i] == '-')) ++i;
        return std::string(s.substr(i));
    }
    return std::nullopt;
}

std::optional<RateLimitBlock::Confidence> classifyPhrase(std::string_view line) {
    if (startsWithAny(line, certainPhrases)) return RateLimitBlock::Confidence::certain;
    for (std::string_view prefix : openPhrasePrefixes) {
        if (!text::startsWith(line, prefix)) continue;
        std::string_view clause = line.substr(prefix.size());
        std::size_t end = clause.size();
        // find gives npos for a missing stop, and min then leaves the clause at full length. From
        // " weekly limit, resets 3pm" only " weekly limit" is searched, so a "limit" in a later
        // clause doesn't count.
        for (std::string_view stop : {"\xC2\xB7", ".", ","}) end = std::min(end, clause.find(stop));
        clause = clause.substr(0, end);
        if (text::contains(clause, "limit") || text::contains(clause, "quota")) {
            return RateLimitBlock::Confidence::certain;
        }
    }
    // Tested last, so a line that also fits a certain phrase keeps the stronger reading.
    if (startsWithAny(line, likelyPhrases)) return RateLimitBlock::Confidence::likely;
    return std::nullopt;
}

std::optional<RateLimitBlock::Confidence> classifyLine(std::string_view line) {
    if (!mayBeginAPhrase(line)) return std::nullopt;
    const std::string cleaned = cleanLine(line);
    if (cleaned.empty()) return std::nullopt;
    std::string lower = text::toLower(cleaned);
    if (text::endsWith(lower, "?")) return std::nullopt;  // a question, not a block
    if (containsAny(lower, ignoredContexts)) return std::nullopt;
    bool stripped = false;
    // Prefixes can be stacked, so up to three are peeled off in turn.
    for (int i = 0; i < 3; ++i) {
        auto rest = stripErrorPrefix(lower);
        if (!rest) break;
        lower = std::move(*rest);
        stripped = true;
    }
    if (auto confidence = classifyPhrase(lower)) return confidence;
    // This bare error name counts only behind an error prefix; by itself it may be ordinary text.
    if (stripped && text::contains(lower, "rate_limit_error")) return RateLimitBlock::Confidence::certain;
    return std::nullopt;
}

RateLimitBlock::Provider provider(std::string_view window) {
    using P = RateLimitBlock::Provider;
    struct Rule { std::string_view needle; P provider; };
    static constexpr Rule kRules[] = {
        {"codex", P::codex},          {codexChatHost, P::codex},       {"gemini", P::gemini},
        {"daily quota", P::gemini},   {"ai studio", P::gemini},        {"resource_exhausted", P::gemini},
        {"claude", P::claude},        {"usage credits", P::claude},    {"session limit", P::claude},
        {"weekly limit", P::claude},  {"opus", P::claude},             {"sonnet", P::claude},
        {"you've hit your usage limit", P::codex},
    };
    const std::string lower = text::toLower(window);
    // The first rule in table order wins, wherever the words stand in the window: one with both
    // "gemini" and "weekly limit" gives gemini.
    for (const Rule& r : kRules)
        if (text::contains(lower, r.needle)) return r.provider;
    return P::claude;
}

std::optional<RateLimitBlock> detectInTerminalText(std::string_view text, Date now, const Calendar& calendar,
                                                   const TimeZone& zone) {
    // Stripped before the cut, so the tail is measured in text that remains and can't begin inside
    // a sequence. The views in `lines` point into this string.
    const std::string stripped = stripControlSequences(text);
    const std::string_view tail = text::characterSuffix(stripped, kTailCharacters);
    if (tail.empty()) return std::nullopt;

    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = tail.find('\n', start);
        lines.push_back(tail.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Goes from the last line upwards, so the newest message wins over older ones still in the
    // output.
    for (std::size_t k = lines.size(); k-- > 0;) {
        const auto confidence = classifyLine(lines[k]);
        if (!confidence) continue;
        std::string window(lines[k]);
        for (std::size_t j = k + 1; j < lines.size() && j <= k + kLinesBelowMessage; ++j) {
            // A space in place of the line break lets a phrase wrapped as "resets at" and "3pm" be
            // read as one.
            window.push_back(' ');
            window.append(lines[j]);
        }
        return RateLimitBlock(provider(window), resetDate(window, now, calendar, zone), cleanLine(lines[k]),
                              *confidence);
    }
    return std::nullopt;
}

}  // namespace orvane::RateLimitSignals
