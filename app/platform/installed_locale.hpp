// Whether the C library can load a locale, so a session is not handed a
// LANG that every program in it would warn about.
#pragma once

namespace orvane {

[[nodiscard]] bool localeInstalled(const char* name);

}  // namespace orvane
