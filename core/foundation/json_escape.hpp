// The text of a JSON string between its quotes, for the writers that build
// their JSON by hand rather than through a document.
#pragma once

#include <string>
#include <string_view>

namespace orvane::json {

// Appends `utf8` (valid UTF-8: repair it first) with quotes, backslashes and
// control characters escaped; with `escapeSlash`, "/" too, so that the text
// can sit inside an HTML script element.
void appendEscaped(std::string& out, std::string_view utf8, bool escapeSlash = false);

}  // namespace orvane::json
