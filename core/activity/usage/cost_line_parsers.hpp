// Token usage read out of single transcript lines of Claude, Codex and Gemini
// by plain substring search: no JSON document is built, the first occurrence
// of a marker wins wherever it stands, and escapes are not decoded. This runs
// for every line of every transcript the cost scan reads.
//
// Each parser keeps its memory in the file's record (the last Claude message
// id, the last Codex running total, the Gemini counts credited per message),
// so that a read continuing a grown file counts nothing twice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/activity/usage/cost_index.hpp"
#include "core/foundation/time.hpp"

namespace orvane::CostService {

// Lines above this many bytes are searched only in their first and last
// `longLineCharacters` characters.
inline constexpr std::size_t longLineBytes = 262144;
inline constexpr std::size_t longLineCharacters = 16384;

// The text between the marker's first occurrence and the next double quote;
// nothing when either is missing or the text is empty.
[[nodiscard]] std::optional<std::string_view> stringValue(std::string_view after, std::string_view in);

// The body of the object whose "{" ends the marker, up to its matching "}"
// (braces inside strings do not count); nothing when it is cut off.
[[nodiscard]] std::optional<std::string_view> objectBody(std::string_view after, std::string_view in);

// The decimal digits right after the marker (no sign, no space; "12.7" is
// 12); saturates beyond the 64-bit range.
[[nodiscard]] std::optional<std::int64_t> intValue(std::string_view after, std::string_view in);

// Seconds since 1970 of the text after the first `"timestamp":"`.
[[nodiscard]] std::optional<double> timestampSeconds(std::string_view in);

// YYYY-MM-DDTHH:MM:SS at fixed positions, read as UTC; fractions and zone
// designators are ignored.
[[nodiscard]] std::optional<double> parseISOTimestamp(std::string_view text);

// The local day number of the line's timestamp (head first, then tail).
[[nodiscard]] std::optional<std::int64_t> dayOfLine(std::string_view head, std::string_view tail,
                                                    const TimeZone& timeZone);

void parseClaudeLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone);
void parseGeminiLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone);
void parseCodexLine(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone);

// Folds in a line too long to hold whole, given as its first and last bytes
// (each more than `longLineCharacters` characters): searched as a long line
// is, its title looked for in the head alone.
void parseLineEnds(std::string_view head, std::string_view tail, FileUsage& record, const TimeZone& timeZone);

// Folds lines into the file's record: the seed to continue, or a fresh record
// of the kind. Lines that do not begin with "{" are skipped. Lines are views
// into the caller's buffer so that a large read is split without copying.
[[nodiscard]] FileUsage parseLines(std::span<const std::string_view> lines, std::string_view kind,
                                   std::optional<FileUsage> seed, const TimeZone& timeZone);

}  // namespace orvane::CostService
