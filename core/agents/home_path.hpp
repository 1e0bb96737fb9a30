// A path as the configuration panel shows it: the home folder written "~",
// only where the home folder ends at a path component.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// "/home/ann/.claude/CLAUDE.md" → "~/.claude/CLAUDE.md" and "/home/ann" → "~"
// for home "/home/ann"; "/home/anna/x", a home of "/" or an empty home leave
// the path as it is. A trailing slash of `home` is ignored.
[[nodiscard]] std::string abbreviatingHome(std::string_view path, std::string_view home);

}  // namespace orvane
