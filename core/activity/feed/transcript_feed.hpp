// The readable feed: the tail of an agent's transcript turned into the short
// list of entries the paired phone shows (prompts, answers, tool calls and
// their failures, notices). The caller hands in the lines of the tail (about
// 160 KB); nothing is read from disk here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"

namespace orvane::TranscriptFeed {

enum class Provider { claude, codex, gemini };

enum class Role { user, assistant, tool, error, notice };

struct Entry {
    // The transcript's own message or call id, or a generated one; failures
    // and repeated records find their entry by it.
    std::string id;
    Role role = Role::notice;
    // Empty for a tool call.
    std::string text;
    // Tool and error entries of a call only.
    std::optional<std::string> tool;
    // What the call works on, on one line.
    std::optional<std::string> target;
    std::optional<Date> at;

    bool operator==(const Entry&) const = default;
};

// Entry texts keep at most this many characters before "…".
inline constexpr std::size_t maxTextLength = 1200;

// The newest `limit` entries of the lines, oldest first; nothing for a limit
// below 1.
[[nodiscard]] std::vector<Entry> entries(std::span<const std::string> lines, Provider provider, int limit);

// "tool", "target" and "at" only when present; "at" as seconds since 2001,
// the way the application's default JSON coder writes dates.
void to_json(nlohmann::json& j, const Entry& entry);
// Nothing unless "id", "role" (a known raw value) and "text" are there and
// every optional key present is null or of its type.
[[nodiscard]] std::optional<Entry> entryFromJson(const json::Element& element);

}  // namespace orvane::TranscriptFeed

namespace orvane {

[[nodiscard]] std::string_view rawValue(TranscriptFeed::Provider provider);
template <>
[[nodiscard]] std::optional<TranscriptFeed::Provider> fromRawValue<TranscriptFeed::Provider>(std::string_view raw);

[[nodiscard]] std::string_view rawValue(TranscriptFeed::Role role);
template <>
[[nodiscard]] std::optional<TranscriptFeed::Role> fromRawValue<TranscriptFeed::Role>(std::string_view raw);

}  // namespace orvane
