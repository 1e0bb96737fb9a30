// The user's login environment, read off what a login and interactive shell
// prints behind a marker, and merged under a session's own environment. The
// shell is run by the application; here are only its arguments and what its
// output means.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::LoginEnv {

// printf turns each backslash-zero into a NUL byte, so the marker cannot be
// mistaken for text a start-up file prints.
inline constexpr std::string_view captureScript = "printf '\\0OV-ENV\\0'; env -0";
inline constexpr std::string_view marker{"\0OV-ENV\0", 8};

// "-l", "-i", "-c" and the capture script.
[[nodiscard]] std::array<std::string, 4> captureArguments();

// The KEY=VALUE entries after the last marker, in the order printed; entries
// that are not UTF-8 or hold no "=" are dropped. Nothing when the output
// holds no marker or no entry.
[[nodiscard]] std::optional<std::vector<std::string>> parseCapture(std::string_view output);

// `base` unchanged, then each captured entry whose key neither `base` nor an
// earlier captured entry has; the key is the text before the first "=".
[[nodiscard]] std::vector<std::string> merged(std::span<const std::string> base,
                                              std::span<const std::string> captured);

}  // namespace orvane::LoginEnv
