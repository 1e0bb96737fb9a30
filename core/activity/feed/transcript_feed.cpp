/*
 * Runs one provider's line reader over the given lines and returns the newest entries, and
 * converts entries, roles and providers to and from their written names. A single FeedState serves
 * all lines of a call and is gone afterwards, so a failure whose tool call lies before the first
 * line finds no entry to mark.
 */
#include "core/activity/feed/transcript_feed.hpp"

#include "core/activity/feed/claude_feed_reader.hpp"
#include "core/activity/feed/codex_feed_reader.hpp"
#include "core/activity/feed/feed_reader.hpp"
#include "core/activity/feed/gemini_feed_reader.hpp"

namespace orvane {

std::string_view rawValue(TranscriptFeed::Provider provider) {
    switch (provider) {
        case TranscriptFeed::Provider::claude: return "claude";
        case TranscriptFeed::Provider::codex: return "codex";
        case TranscriptFeed::Provider::gemini: return "gemini";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "claude";
}

template <>
std::optional<TranscriptFeed::Provider> fromRawValue<TranscriptFeed::Provider>(std::string_view raw) {
    using enum TranscriptFeed::Provider;
    // Compares against rawValue, so each name is spelled in one place and must match exactly. A
    // new provider has to be added to this list as well as to the switch.
    for (auto p : {claude, codex, gemini}) {
        if (rawValue(p) == raw) return p;
    }
    return std::nullopt;
}

std::string_view rawValue(TranscriptFeed::Role role) {
    switch (role) {
        case TranscriptFeed::Role::user: return "user";
        case TranscriptFeed::Role::assistant: return "assistant";
        case TranscriptFeed::Role::tool: return "tool";
        case TranscriptFeed::Role::error: return "error";
        case TranscriptFeed::Role::notice: return "notice";
    }
    return "notice";
}

template <>
std::optional<TranscriptFeed::Role> fromRawValue<TranscriptFeed::Role>(std::string_view raw) {
    using enum TranscriptFeed::Role;
    // A role missing from this list would still be written by to_json, but entryFromJson would
    // reject it.
    for (auto r : {user, assistant, tool, error, notice}) {
        if (rawValue(r) == raw) return r;
    }
    return std::nullopt;
}

}  // namespace orvane

namespace orvane::TranscriptFeed {

std::vector<Entry> entries(std::span<const std::string> lines, Provider provider, int limit) {
    if (limit < 1) return {};
    LineReader reader = nullptr;
    switch (provider) {
        case Provider::claude: reader = readClaudeLine; break;
        case Provider::codex: reader = readCodexLine; break;
        case Provider::gemini: reader = readGeminiLine; break;
    }
    if (!reader) return {};

    FeedState state(limit);
    ToolTrace::readObjectLines(lines, reader, state);
    std::vector<Entry>& window = state.window;
    // Trimming works in batches, so the window may exceed the limit: with a limit of 10 it can end
    // at 104 entries, of which the oldest 94 go here.
    if (window.size() > state.limit) window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(state.limit));
    // window is a reference into state, so without the move the whole vector would be copied.
    return std::move(window);
}

void to_json(nlohmann::json& j, const Entry& entry) {
    // The library reads a list of pairs that each begin with a string as an object, not as an
    // array.
    j = nlohmann::json{{"id", entry.id}, {"role", rawValue(entry.role)}, {"text", entry.text}};
    if (entry.tool) j["tool"] = *entry.tool;
    if (entry.target) j["target"] = *entry.target;
    if (entry.at) j["at"] = secondsSince2001(*entry.at);
}

std::optional<Entry> entryFromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto id = json::string(*o, "id");
    auto roleText = json::string(*o, "role");
    auto role = roleText ? fromRawValue<Role>(*roleText) : std::nullopt;
    auto text = json::string(*o, "text");
    if (!id || !role || !text) return std::nullopt;
    Entry entry{.id = std::string(*id), .role = *role, .text = std::string(*text)};
    std::optional<double> at;
    // A wrong type in one optional key rejects the whole entry instead of dropping that key.
    if (!json::readOptional(*o, "tool", entry.tool, json::asString) ||
        !json::readOptional(*o, "target", entry.target, json::asString) ||
        !json::readOptional(*o, "at", at, json::asNumber))
        return std::nullopt;
    if (at) entry.at = dateFromSecondsSince2001(*at);
    return entry;
}

}  // namespace orvane::TranscriptFeed
