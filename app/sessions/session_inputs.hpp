// What a session reads from outside itself, handed in at its creation so that
// it reads no process-wide state and no wall clock of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/sessions/session_launch.hpp"

namespace orvane {

struct SessionInputs {
    std::function<Date()> now;      // the clock every timer/tick of the session reads
    std::optional<std::vector<std::string>> loginEnvironment;  // the captured login environment
    std::string loginShell;         // absolute path of the user's shell
    AppLanguage language = AppLanguage::en;   // the UI language
    bool hasStatusLine = false;     // the user configured a Claude status line
    // LANG in the session's terminal.
    std::string locale{SessionLaunch::fallbackLanguage};
    // Shown as "~" in a shell's folder title; empty: never abbreviated.
    std::string homeFolder;
    // The base of every session's environment: this program's own, less its
    // process's variables (SessionLaunch::inheritedEnvironment).
    std::vector<std::string> environment;
};

// This process's values: the wall clock, its environment, the login
// environment captured so far, the user's shell, UI language and home, whether ~/.claude/settings.json
// defines a status line, and the preferred locale when it is installed.
// Main thread only.
[[nodiscard]] SessionInputs currentSessionInputs();

}  // namespace orvane
