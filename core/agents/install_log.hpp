// The text of the last install as the settings screen shows it: a header,
// what the command printed as it arrived (partial lines and carriage
// returns kept), and one closing line. The log is capped in characters as a
// reader sees them, so a long install never grows it without bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/agents/agent_tool.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane::InstallLog {

// At this many characters after an output chunk the log keeps only its last `keptCharacters`.
inline constexpr std::size_t cutAtCharacters = 20001;
inline constexpr std::size_t keptCharacters = 10000;

// "$ " + the install command + "\n".
[[nodiscard]] std::string header(const AgentTool& tool);

// Appends a chunk of output, then applies the cap (the cut may fall inside a
// line and drop the header).
void appendOutput(std::string& log, std::string_view chunk);

// "\n✓ Installed\n" for status 0, else "\n✗ Failed (code N)\n"; never cut.
[[nodiscard]] std::string closingLine(AppLanguage language, int exitStatus);

// "\nError: <description>\n" when the shell did not start.
[[nodiscard]] std::string errorLine(AppLanguage language, std::string_view description);

// After a successful exit whose read-back found no executable.
[[nodiscard]] std::string notOnPathLine(AppLanguage language, const AgentTool& tool);

}  // namespace orvane::InstallLog
