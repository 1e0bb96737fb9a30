// What a session reads from outside itself, handed in at its creation so that
// it reads no process-wide state and no wall clock of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/app_environment.hpp"
#include "app/platform/terminal_font_choice.hpp"
#include "app/sessions/known_context_windows.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/sessions/session_launch.hpp"

namespace orvane {

class LoginEnvironment;
class TranscriptClaims;

struct SessionInputs {
    std::function<Date()> now;      // the clock every timer/tick of the session reads
    std::optional<std::vector<std::string>> loginEnvironment;  // the captured login environment
    std::string loginShell;         // absolute path of the user's shell
    AppLanguage language = AppLanguage::en;   // the UI language
    bool hasStatusLine = false;     // the user configured a Claude status line
    // LANG in the session's terminal.
    std::string locale{SessionLaunch::fallbackLanguage};
    // The user's home: where the agents keep their transcripts and settings,
    // and "~" in a shell's folder title. Empty: none is read or abbreviated.
    std::string homeFolder;
    // The user's zone: limit messages' times and Codex's day folders.
    TimeZone zone = TimeZone::utc();
    // The base of every session's environment: this program's own, less its
    // process's variables (SessionLaunch::inheritedEnvironment).
    std::vector<std::string> environment;
    // The application's terminal font, as it is when the terminal is styled;
    // none: the system's fixed-pitch font.
    std::shared_ptr<const TerminalFontChoice> terminalFont;
    // The catalogues' context windows, as they are when the session asks;
    // none: the built-in rules alone.
    std::shared_ptr<const KnownContextWindows> contextWindows;
    // The transcripts claimed by the sessions this one competes with (the
    // store's); none: a table of the session's own.
    std::shared_ptr<TranscriptClaims> transcriptClaims;
};

// The program's values: the clock, environment, home and zone of
// `environment`, what `login` captured so far (none without it), the user's
// shell and UI language, whether ~/.claude/settings.json defines a status
// line, and the preferred locale when it is installed. Main thread only.
[[nodiscard]] SessionInputs currentSessionInputs(const AppEnvironment& environment,
                                                 const LoginEnvironment* login = nullptr);

}  // namespace orvane
