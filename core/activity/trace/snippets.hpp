// Short one-line display values from transcript text, and a string field
// pulled out of raw JSON text without parsing it (for lines too large or too
// broken for the parser). Limits count characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What a cut snippet ends with.
inline constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// The first `limit` characters with every run of space, tab, CR or LF
// collapsed to one space and the ends trimmed; "…" appended when the text
// was longer than `limit`.
[[nodiscard]] std::string snippet(std::string_view text, std::size_t limit);

// The snippet, or nothing when it is empty.
[[nodiscard]] std::optional<std::string> nonEmptySnippet(std::string_view text, std::size_t limit);

// The value of the first `"key":"` in `text`, unescaped loosely (\n, \t and \r
// become spaces), at most `limit` characters and then "…"; nothing when the
// field is absent or empty.
[[nodiscard]] std::optional<std::string> rawStringField(std::string_view key, std::string_view text,
                                                        std::size_t limit);

}  // namespace orvane
