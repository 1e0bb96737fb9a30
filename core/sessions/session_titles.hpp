// What a session's terminal title and working folder make of its title and
// status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

namespace orvane::SessionTitles {

// The session's name from a Codex or Gemini window title. Codex names its
// task before its folder ("⠋ Fix the parser | app"); its folder alone and
// its "[ ! ] Action Required | …" are no name. Gemini's status titles ("✋ Action Required (app)", "✦ Working…
// (app)", "◇ Ready (app)") name its state, not the task. A leading spinner
// or status glyph is dropped. Nothing when the title names nothing.
[[nodiscard]] std::optional<std::string> nameFromAgentTitle(SessionKind kind, std::string_view title);

// A shell's title from the folder it announced (a URL such as
// file://host/some%20dir, or a plain path), with `home` shown as "~".
// Nothing when the title stays: another kind of session, a title the
// program set itself (one that starts with neither "~" nor "/"), or nothing
// announced.
[[nodiscard]] std::optional<std::string> folderTitle(SessionKind kind, std::string_view currentTitle,
                                                     std::string_view announced, std::string_view home);

}  // namespace orvane::SessionTitles
