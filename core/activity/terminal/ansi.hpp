// Terminal text without its escape sequences.
#pragma once

#include <string>
#include <string_view>

namespace orvane::ANSI {

// Removes escape sequences and every control character except tab, line feed
// and carriage return. DEL is kept. An unterminated sequence swallows the rest.
[[nodiscard]] std::string strip(std::string_view text);

}  // namespace orvane::ANSI
