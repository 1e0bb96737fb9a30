#include "core/activity/usage/cost_line_parsers.hpp"

#include <algorithm>

#include "core/activity/history/title_scan.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

constexpr std::string_view kUnknownModel = "unknown";

// The file's last named model; lines before any model go to "unknown".
std::string_view modelOf(const FileUsage& record) {
    return record.lastModel ? std::string_view(*record.lastModel) : kUnknownModel;
}

std::int64_t count(std::string_view marker, std::string_view in) { return intValue(marker, in).value_or(0); }

// Counts credited so far against a new reading: only growth is added.
struct Growth {
    std::int64_t input, output, cacheRead;
    [[nodiscard]] bool any() const { return input > 0 || output > 0 || cacheRead > 0; }
};

Growth growth(const TokenUsage& now, const TokenUsage& before) {
    return {saturatingSub(now.input, before.input), saturatingSub(now.output, before.output),
            saturatingSub(now.cacheRead, before.cacheRead)};
}

void credit(const Growth& g, std::string_view head, std::string_view tail, FileUsage& record,
            const TimeZone& timeZone) {
    const auto day = dayOfLine(head, tail, timeZone);
    if (!day) return;
    addUsage(std::max<std::int64_t>(g.input, 0), std::max<std::int64_t>(g.output, 0),
             std::max<std::int64_t>(g.cacheRead, 0), 0, record.buckets,
             bucketKey(*day, modelOf(record)));
}

void takeModel(std::optional<std::string_view> model, FileUsage& record) {
    if (model && record.lastModel != *model) record.lastModel = std::string(*model);
}

}  // namespace

std::optional<std::string_view> stringValue(std::string_view after, std::string_view in) {
    const auto at = text::find(in, after);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + after.size();
    const auto end = in.find('"', start);
    if (end == std::string_view::npos || end == start) return std::nullopt;
    return in.substr(start, end - start);
}

std::optional<std::string_view> objectBody(std::string_view after, std::string_view in) {
    const auto at = text::find(in, after);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + after.size();
    int depth = 1;
    bool inString = false, escaped = false;
    for (auto i = start; i < in.size(); ++i) {
        const char c = in[i];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                return in.substr(start, i - start);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> intValue(std::string_view after, std::string_view in) {
    const auto at = text::find(in, after);
    if (at == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    bool any = false;
    for (auto i = at + after.size(); i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i) {
        value = saturatingAppendDigit(value, in[i] - '0');
        any = true;
    }
    if (!any) return std::nullopt;
    return value;
}

std::optional<double> timestampSeconds(std::string_view in) {
    constexpr std::string_view marker = "\"timestamp\":\"";
    const auto at = text::find(in, marker);
    if (at == std::string_view::npos) return std::nullopt;
    return parseISOTimestamp(in.substr(at + marker.size()));
}

std::optional<double> parseISOTimestamp(std::string_view text) { return SessionHistory::parseTimestamp(text); }

std::optional<std::int64_t> dayOfLine(std::string_view head, std::string_view tail, const TimeZone& timeZone) {
    auto t = timestampSeconds(head);
    if (!t) t = timestampSeconds(tail);
    if (!t) return std::nullopt;
    return ShippedWeek::dayNumber(*t, timeZone);
}

void parseClaudeLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    if (!text::contains(head, "\"type\":\"assistant\"")) return;
    auto usage = objectBody("\"usage\":{", head);
    if (!usage) usage = objectBody("\"usage\":{", tail);
    if (!usage) return;
    const std::int64_t input = count("\"input_tokens\":", *usage);
    const std::int64_t output = count("\"output_tokens\":", *usage);
    const std::int64_t cacheRead = count("\"cache_read_input_tokens\":", *usage);
    const std::int64_t cacheWrite = count("\"cache_creation_input_tokens\":", *usage);
    if (input <= 0 && output <= 0 && cacheRead <= 0 && cacheWrite <= 0) return;

    // Claude writes one assistant message on several lines with the same usage.
    if (auto id = stringValue("\"id\":\"msg_", head)) {
        if (record.lastMessageID == *id) return;
        record.lastMessageID = std::string(*id);
    }
    takeModel(stringValue("\"model\":\"", head), record);
    const auto day = dayOfLine(head, tail, timeZone);
    if (!day) return;
    addUsage(input, output, cacheRead, cacheWrite, record.buckets,
             bucketKey(*day, modelOf(record)));
}

void parseGeminiLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    if (!text::contains(head, "\"type\":\"gemini\"")) return;
    auto tokens = objectBody("\"tokens\":{", head);
    if (!tokens) tokens = objectBody("\"tokens\":{", tail);
    if (!tokens) return;
    const auto id = stringValue("\"id\":\"", head);
    if (!id) return;
    auto model = stringValue("\"model\":\"", head);
    if (!model) model = stringValue("\"model\":\"", tail);
    takeModel(model, record);

    const std::int64_t cached = count("\"cached\":", *tokens);
    const std::int64_t input = count("\"input\":", *tokens);
    const std::int64_t tool = count("\"tool\":", *tokens);
    const std::int64_t output = count("\"output\":", *tokens);
    const std::int64_t thoughts = count("\"thoughts\":", *tokens);
    const TokenUsage now{std::max<std::int64_t>(saturatingSub(saturatingAdd(input, tool), cached), 0),
                         saturatingAdd(output, thoughts), cached, 0};

    // Gemini may write a message again with larger counts.
    if (!record.geminiCredited) record.geminiCredited.emplace();
    auto& credited = (*record.geminiCredited)[std::string(*id)];
    const Growth g = growth(now, credited);
    credited = now;
    if (!g.any()) return;
    credit(g, head, tail, record, timeZone);
}

void parseCodexLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone) {
    takeModel(stringValue("\"model\":\"", head), record);
    const auto total = objectBody("\"total_token_usage\":{", head);
    if (!total) return;
    const std::int64_t cached = count("\"cached_input_tokens\":", *total);
    const std::int64_t input = count("\"input_tokens\":", *total);
    const std::int64_t output = count("\"output_tokens\":", *total);
    const TokenUsage now{std::max<std::int64_t>(saturatingSub(input, cached), 0), output, cached, 0};

    // Codex writes running totals; a total that fell is a new baseline.
    const Growth g = growth(now, record.codexTotal.value_or(TokenUsage{}));
    record.codexTotal = now;
    if (!g.any()) return;
    credit(g, head, tail, record, timeZone);
}

FileUsage parseLines(std::span<const std::string_view> lines, std::string_view kind, std::optional<FileUsage> seed,
                     const TimeZone& timeZone) {
    FileUsage record = seed ? std::move(*seed) : FileUsage{std::string(kind)};
    SessionHistory::TitleScan title = record.title.value_or(SessionHistory::TitleScan{});
    const auto provider = fromRawValue<SessionHistory::Provider>(kind);
    enum class Dialect { claude, gemini, codex };
    const Dialect dialect = kind == "claude" ? Dialect::claude : kind == "gemini" ? Dialect::gemini : Dialect::codex;

    for (std::string_view line : lines) {
        if (line.empty() || line.front() != '{') continue;
        if (provider) SessionHistory::absorbTitle(line, *provider, title);
        std::string_view head = line, tail = line;
        if (line.size() > longLineBytes) {
            head = text::characterPrefix(line, longLineCharacters);
            tail = text::characterSuffix(line, longLineCharacters);
        }
        if (!record.cwd) {
            if (auto cwd = stringValue("\"cwd\":\"", head)) record.cwd = std::string(*cwd);
        }
        switch (dialect) {
            case Dialect::claude: parseClaudeLine(head, tail, record, timeZone); break;
            case Dialect::gemini: parseGeminiLine(head, tail, record, timeZone); break;
            case Dialect::codex: parseCodexLine(head, tail, record, timeZone); break;
        }
    }
    record.title = std::move(title);
    return record;
}

}  // namespace orvane::CostService
