#include "core/activity/usage/cost_line_parsers.hpp"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/activity/history/title_scan.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

using text::KeyMarkers;
constexpr auto npos = std::string_view::npos;

constexpr std::string_view kUnknownModel = "unknown";

constexpr std::string_view kTimestamp = "\"timestamp\":\"";
constexpr std::string_view kModel = "\"model\":\"";
constexpr std::string_view kCwd = "\"cwd\":\"";

// The file's last named model; lines before any model go to "unknown".
std::string_view modelOf(const FileUsage& record) {
    return record.lastModel ? std::string_view(*record.lastModel) : kUnknownModel;
}

// stringValue, objectBody and intValue of a marker found at `at` (npos: not
// found), so that one pass can find the markers first.
std::optional<std::string_view> stringAt(std::string_view in, std::size_t at, std::string_view marker) {
    if (at == npos) return std::nullopt;
    const auto start = at + marker.size();
    const auto end = in.find('"', start);
    if (end == npos || end == start) return std::nullopt;
    return in.substr(start, end - start);
}

// The walk of objectAt over the bytes that can change its state: a
// backslash (the byte after it is passed over), a double quote (in or out of
// a string) and, outside strings, the braces. It ends when the depth reaches
// 0 and gives the offset of that "}", or npos when the text ends first.
class BraceWalk {
public:
    std::size_t at(std::string_view in, std::size_t i) {
        if (i < skip_) return npos;  // escaped
        switch (in[i]) {
            case '\\': skip_ = i + 2; break;
            case '"': inString_ = !inString_; break;
            case '{':
                if (!inString_) ++depth_;
                break;
            case '}':
                if (!inString_ && --depth_ == 0) return i;
                break;
            default: break;
        }
        return npos;
    }

private:
    std::size_t skip_ = 0;
    int depth_ = 1;
    bool inString_ = false;
};

std::size_t closingBrace(std::string_view in, std::size_t start) {
    BraceWalk walk;
    std::size_t i = start;
#if defined(__SSE2__)
    // Most bytes of an object are letters and digits: sixteen at a time.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'),
                  close = _mm_set1_epi8('}');
    for (; i + 16 <= in.size(); i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)),
                                          _mm_or_si128(_mm_cmpeq_epi8(b, open), _mm_cmpeq_epi8(b, close)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            if (const auto end = walk.at(in, i + static_cast<unsigned>(__builtin_ctz(mask))); end != npos) return end;
        }
    }
#endif
    for (; i < in.size(); ++i) {
        if (const auto end = walk.at(in, i); end != npos) return end;
    }
    return npos;
}

std::optional<std::string_view> objectAt(std::string_view in, std::size_t at, std::size_t markerSize) {
    if (at == npos) return std::nullopt;
    const auto start = at + markerSize;
    const auto end = closingBrace(in, start);
    if (end == npos) return std::nullopt;
    return in.substr(start, end - start);
}

std::optional<std::int64_t> digitsAt(std::string_view in, std::size_t at, std::size_t markerSize) {
    if (at == npos) return std::nullopt;
    std::int64_t value = 0;
    bool any = false;
    for (auto i = at + markerSize; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i) {
        value = saturatingAppendDigit(value, in[i] - '0');
        any = true;
    }
    if (!any) return std::nullopt;
    return value;
}

std::optional<double> timestampAt(std::string_view in, std::size_t at) {
    if (at == npos) return std::nullopt;
    return parseISOTimestamp(in.substr(at + kTimestamp.size()));
}

// The counts after each marker in an object's body, none counting as 0.
template <std::size_t N>
std::array<std::int64_t, N> countsIn(std::string_view body, const KeyMarkers& markers) {
    std::array<std::size_t, KeyMarkers::capacity> at;
    text::findMarkers(body, markers, at);
    std::array<std::int64_t, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = digitsAt(body, at[i], markers[i].size()).value_or(0);
    return out;
}

// A line's head, and its tail where that is other text: a tail that is the
// head again would give the same first occurrences.
struct LineEnds {
    std::string_view head, tail;
    [[nodiscard]] bool tailIsHead() const { return head.data() == tail.data() && head.size() == tail.size(); }
};

// The first occurrences of a parser's markers in the head, found in one pass;
// the cwd marker, the last, only while the record has no cwd.
struct HeadMarkers {
    std::array<std::size_t, KeyMarkers::capacity> at;
    HeadMarkers(std::string_view head, const KeyMarkers& markers, bool withCwd) {
        const auto cwd = static_cast<std::uint8_t>(1u << (markers.size() - 1));
        text::findMarkers(head, markers, at, withCwd ? markers.all() : markers.all() & ~cwd);
    }
    [[nodiscard]] std::size_t operator[](std::size_t i) const { return at[i]; }
};

void takeCwd(std::string_view head, std::size_t at, FileUsage& record) {
    if (auto cwd = stringAt(head, at, kCwd)) record.cwd = std::string(*cwd);
}

// Into the string already there, which mostly has room.
void assign(std::optional<std::string>& to, std::string_view value) {
    if (to) to->assign(value);
    else to.emplace(value);
}

void takeModel(std::optional<std::string_view> model, FileUsage& record) {
    if (model && record.lastModel != *model) assign(record.lastModel, *model);
}

std::optional<std::int64_t> dayOf(std::optional<double> t, const TimeZone& timeZone) {
    if (!t) return std::nullopt;
    return ShippedWeek::dayNumber(*t, timeZone);
}

// Counts credited so far against a new reading: only growth is added.
struct Growth {
    std::int64_t input, output, cacheRead;
    [[nodiscard]] bool any() const { return input > 0 || output > 0 || cacheRead > 0; }
};

Growth growth(const TokenUsage& now, const TokenUsage& before) {
    return {saturatingSub(now.input, before.input), saturatingSub(now.output, before.output),
            saturatingSub(now.cacheRead, before.cacheRead)};
}

void credit(const Growth& g, std::optional<std::int64_t> day, FileUsage& record) {
    if (!day) return;
    addUsage(std::max<std::int64_t>(g.input, 0), std::max<std::int64_t>(g.output, 0),
             std::max<std::int64_t>(g.cacheRead, 0), 0, record.buckets, *day, modelOf(record));
}

// The object after a marker found at headAt in the head, else after its
// first occurrence in the tail.
std::optional<std::string_view> objectIn(const LineEnds& line, std::size_t headAt, std::string_view marker) {
    auto body = objectAt(line.head, headAt, marker.size());
    if (!body && !line.tailIsHead()) body = objectBody(marker, line.tail);
    return body;
}

// The line's time from the head, else from the tail.
std::optional<double> lineSeconds(const LineEnds& line, std::size_t headAt) {
    auto t = timestampAt(line.head, headAt);
    if (!t && !line.tailIsHead()) t = timestampSeconds(line.tail);
    return t;
}

enum ClaudeMarker { cAssistant, cUsage, cMessageId, cModel, cTimestamp, cCwd };
constexpr KeyMarkers kClaudeMarkers = {"\"type\":\"assistant\"", "\"usage\":{", "\"id\":\"msg_", kModel,
                                       kTimestamp, kCwd};
constexpr KeyMarkers kClaudeCounts = {"\"input_tokens\":", "\"output_tokens\":", "\"cache_read_input_tokens\":",
                                      "\"cache_creation_input_tokens\":"};

void claudeLine(const LineEnds& line, FileUsage& record, const TimeZone& timeZone, bool withCwd) {
    const HeadMarkers at(line.head, kClaudeMarkers, withCwd);
    if (withCwd) takeCwd(line.head, at[cCwd], record);
    if (at[cAssistant] == npos) return;
    const auto usage = objectIn(line, at[cUsage], kClaudeMarkers[cUsage]);
    if (!usage) return;
    const auto [input, output, cacheRead, cacheWrite] = countsIn<4>(*usage, kClaudeCounts);
    if (input <= 0 && output <= 0 && cacheRead <= 0 && cacheWrite <= 0) return;

    // Claude writes one assistant message on several lines with the same usage.
    if (auto id = stringAt(line.head, at[cMessageId], kClaudeMarkers[cMessageId])) {
        if (record.lastMessageID == *id) return;
        assign(record.lastMessageID, *id);
    }
    takeModel(stringAt(line.head, at[cModel], kModel), record);
    const auto day = dayOf(lineSeconds(line, at[cTimestamp]), timeZone);
    if (!day) return;
    addUsage(input, output, cacheRead, cacheWrite, record.buckets, *day, modelOf(record));
}

enum GeminiMarker { gGemini, gTokens, gId, gModel, gTimestamp, gCwd };
constexpr KeyMarkers kGeminiMarkers = {"\"type\":\"gemini\"", "\"tokens\":{", "\"id\":\"", kModel, kTimestamp, kCwd};
constexpr KeyMarkers kGeminiCounts = {"\"cached\":", "\"input\":", "\"tool\":", "\"output\":", "\"thoughts\":"};

void geminiLine(const LineEnds& line, FileUsage& record, const TimeZone& timeZone, bool withCwd) {
    const HeadMarkers at(line.head, kGeminiMarkers, withCwd);
    if (withCwd) takeCwd(line.head, at[gCwd], record);
    if (at[gGemini] == npos) return;
    const auto tokens = objectIn(line, at[gTokens], kGeminiMarkers[gTokens]);
    if (!tokens) return;
    const auto id = stringAt(line.head, at[gId], kGeminiMarkers[gId]);
    if (!id) return;
    auto model = stringAt(line.head, at[gModel], kModel);
    if (!model && !line.tailIsHead()) model = stringValue(kModel, line.tail);
    takeModel(model, record);

    const auto [cached, input, tool, output, thoughts] = countsIn<5>(*tokens, kGeminiCounts);
    const TokenUsage now{std::max<std::int64_t>(saturatingSub(saturatingAdd(input, tool), cached), 0),
                         saturatingAdd(output, thoughts), cached, 0};

    // Gemini may write a message again with larger counts.
    if (!record.geminiCredited) record.geminiCredited.emplace();
    thread_local std::string key;
    key.assign(*id);
    auto& credited = (*record.geminiCredited)[key];
    const Growth g = growth(now, credited);
    credited = now;
    if (!g.any()) return;
    credit(g, dayOf(lineSeconds(line, at[gTimestamp]), timeZone), record);
}

enum CodexMarker { xModel, xTotal, xTimestamp, xCwd };
constexpr KeyMarkers kCodexMarkers = {kModel, "\"total_token_usage\":{", kTimestamp, kCwd};
constexpr KeyMarkers kCodexCounts = {"\"cached_input_tokens\":", "\"input_tokens\":", "\"output_tokens\":"};

void codexLine(const LineEnds& line, FileUsage& record, const TimeZone& timeZone, bool withCwd) {
    const HeadMarkers at(line.head, kCodexMarkers, withCwd);
    if (withCwd) takeCwd(line.head, at[xCwd], record);
    takeModel(stringAt(line.head, at[xModel], kModel), record);
    const auto total = objectAt(line.head, at[xTotal], kCodexMarkers[xTotal].size());
    if (!total) return;
    const auto [cached, input, output] = countsIn<3>(*total, kCodexCounts);
    const TokenUsage now{std::max<std::int64_t>(saturatingSub(input, cached), 0), output, cached, 0};

    // Codex writes running totals; a total that fell is a new baseline.
    const Growth g = growth(now, record.codexTotal.value_or(TokenUsage{}));
    record.codexTotal = now;
    if (!g.any()) return;
    credit(g, dayOf(lineSeconds(line, at[xTimestamp]), timeZone), record);
}

}  // namespace

std::optional<std::string_view> stringValue(std::string_view after, std::string_view in) {
    return stringAt(in, text::find(in, after), after);
}

std::optional<std::string_view> objectBody(std::string_view after, std::string_view in) {
    return objectAt(in, text::find(in, after), after.size());
}

std::optional<std::int64_t> intValue(std::string_view after, std::string_view in) {
    return digitsAt(in, text::find(in, after), after.size());
}

std::optional<double> timestampSeconds(std::string_view in) { return timestampAt(in, text::find(in, kTimestamp)); }

std::optional<double> parseISOTimestamp(std::string_view text) { return SessionHistory::parseTimestamp(text); }

std::optional<std::int64_t> dayOfLine(std::string_view head, std::string_view tail, const TimeZone& timeZone) {
    return dayOf(lineSeconds({head, tail}, text::find(head, kTimestamp)), timeZone);
}

void parseClaudeLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    claudeLine({head, tail}, record, timeZone, false);
}

void parseGeminiLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    geminiLine({head, tail}, record, timeZone, false);
}

void parseCodexLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    codexLine({head, tail}, record, timeZone, false);
}

void parseLineEnds(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    if (head.empty() || head.front() != '{') return;
    if (!record.title) record.title.emplace();
    if (const auto provider = fromRawValue<SessionHistory::Provider>(record.kind))
        SessionHistory::absorbTitle(head, *provider, *record.title);
    const LineEnds ends{text::characterPrefix(head, longLineCharacters), text::characterSuffix(tail, longLineCharacters)};
    const auto parse = record.kind == "claude" ? claudeLine : record.kind == "gemini" ? geminiLine : codexLine;
    parse(ends, record, timeZone, !record.cwd);
}

FileUsage parseLines(std::span<const std::string_view> lines, std::string_view kind, std::optional<FileUsage> seed,
                     const TimeZone& timeZone) {
    FileUsage record = seed ? std::move(*seed) : FileUsage{std::string(kind)};
    if (!record.title) record.title.emplace();
    SessionHistory::TitleScan& title = *record.title;
    const auto provider = fromRawValue<SessionHistory::Provider>(kind);
    const auto parse = kind == "claude" ? claudeLine : kind == "gemini" ? geminiLine : codexLine;

    for (std::string_view line : lines) {
        if (line.empty() || line.front() != '{') continue;
        if (provider) SessionHistory::absorbTitle(line, *provider, title);
        LineEnds ends{line, line};
        if (line.size() > longLineBytes)
            ends = {text::characterPrefix(line, longLineCharacters), text::characterSuffix(line, longLineCharacters)};
        // The cwd is looked for in the same pass as the parser's markers.
        parse(ends, record, timeZone, !record.cwd);
    }
    return record;
}

}  // namespace orvane::CostService
