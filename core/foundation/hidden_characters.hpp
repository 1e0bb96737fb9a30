// Characters that change how a text reads without showing themselves: the
// bidirectional controls (U+202E turns "exe.txt" into what looks like
// "txt.exe"), zero-width characters, tag characters and the other format
// characters, and the line and paragraph separators. A text the user is
// asked to act on shows each of them as "<U+202E>", so what is read is what
// is approved.
#pragma once

#include <string>
#include <string_view>

namespace orvane::text {

// Unicode category Cf (format), Zl or Zp.
[[nodiscard]] bool isHiddenCharacter(char32_t c);

// The text with every hidden character written as "<U+XXXX>" (four to six
// upper-case hexadecimal digits); invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string showingHiddenCharacters(std::string_view text);

}  // namespace orvane::text
