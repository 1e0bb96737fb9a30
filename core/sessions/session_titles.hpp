// What a session's terminal title and working folder make of its title and
// status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

namespace orvane::SessionTitles {

// Codex's title names its state, not its task: "Action Required" makes a
// session the user has typed into wait for them, and one nobody has typed
// into yet ready. Nothing for any other title.
[[nodiscard]] std::optional<SessionStatus> statusFromCodexTitle(std::string_view title, bool userHasInteracted);

// A shell's title from the folder it announced (a URL such as
// file://host/some%20dir, or a plain path), with `home` shown as "~".
// Nothing when the title stays: another kind of session, a title the
// program set itself (one that starts with neither "~" nor "/"), or nothing
// announced.
[[nodiscard]] std::optional<std::string> folderTitle(SessionKind kind, std::string_view currentTitle,
                                                     std::string_view announced, std::string_view home);

}  // namespace orvane::SessionTitles
