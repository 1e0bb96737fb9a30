/*
 * Builds the pieces of text that make up an install log and keeps the growing log within bounds.
 * Only appendOutput changes a log; the other functions return strings for the caller to add.
 */
#include "core/agents/install_log.hpp"

#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane::InstallLog {

std::string header(const AgentTool& tool) {
    std::string line = "$ ";
    line += tool.installCommand;
    line += '\n';
    return line;
}

void appendOutput(std::string& log, std::string_view chunk) {
    log.append(chunk);
    // Every chunk costs a walk of at most cutAt characters, not of the whole log.
    if (!text::hasMoreCharactersThan(log, cutAtCharacters - 1)) return;
    // Cutting well below the threshold means that about 10,000 more characters must arrive before
    // the next cut, so most chunks cost no copy of the log.
    log = std::string(text::characterSuffix(log, keptCharacters));
}

std::string closingLine(AppLanguage language, int exitStatus) {
    const std::string text = exitStatus == 0
                                 ? L10n::t(language, "onboarding.logDone")
                                 : formatText(L10n::t(language, "onboarding.logFailed"), {exitStatus});
    // The leading line feed ends an output line that the command may have left open.
    return "\n" + text + "\n";
}

std::string errorLine(AppLanguage language, std::string_view description) {
    return "\n" + formatText(L10n::t(language, "onboarding.logError"), {description}) + "\n";
}

std::string notOnPathLine(AppLanguage language, const AgentTool& tool) {
    return formatText(L10n::t(language, "onboarding.logNotOnPath"), {tool.binary}) + "\n";
}

}  // namespace orvane::InstallLog
