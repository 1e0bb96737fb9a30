// A history record from the head and tail of one transcript file. The
// application reads at most headByteCap bytes (headLineCap lines) from the
// start and tailByteCap bytes (tailLineCap lines) from the end; on a small
// file the two overlap, which the readers' de-duplication absorbs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/history/history_provider.hpp"
#include "core/activity/history/session_record.hpp"
#include "core/foundation/time.hpp"

namespace orvane::SessionHistory {

inline constexpr std::int64_t headByteCap = 192000;
inline constexpr std::int64_t tailByteCap = 64000;
inline constexpr std::int64_t headLineCap = 300;
inline constexpr std::int64_t tailLineCap = 300;
inline constexpr std::int64_t titleLimit = 72;
inline constexpr std::int64_t previewLimit = 280;
inline constexpr std::int64_t titleProbeLimit = 200;

// Nothing for a transcript without a usable prompt or without an identifier,
// and for Gemini sub-agent or nested chats. `byteSize` plays no part.
[[nodiscard]] std::optional<SessionRecord> record(std::string_view fromTranscriptAt, std::span<const std::string> head,
                                                  std::span<const std::string> tail, Provider provider,
                                                  Date modifiedAt, std::int64_t byteSize,
                                                  std::optional<std::string> projectPathHint);

// The text as one line of single blanks, at most `limit` characters: a longer
// one is cut (at a blank in its second half when there is one) and ends in
// "…". A limit below 2 cuts nothing.
[[nodiscard]] std::string condense(std::string_view text, std::int64_t limit);

// A file in a subfolder of a Gemini "chats" folder.
[[nodiscard]] bool isNestedGeminiChat(std::string_view path);

[[nodiscard]] std::optional<std::string> sessionIdentifier(const std::optional<std::string>& scanned,
                                                           std::string_view path, Provider provider);

// The identifier a Claude transcript's or Codex rollout's file name carries.
[[nodiscard]] std::optional<std::string> fileIdentifier(std::string_view path, Provider provider);

// Groups of 8-4-4-4-12 hexadecimal digits.
[[nodiscard]] bool looksLikeUUID(std::string_view text);

}  // namespace orvane::SessionHistory
