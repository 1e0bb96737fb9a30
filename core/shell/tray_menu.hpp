// The tray menu as rows: one per session ("● Claude — api · Waiting for
// you"), or "No sessions" when there is none, then a divider, "New session"
// and "Quit Orvane". The tray builds its menu from these rows each time the
// store or the language changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/session_status.hpp"

namespace orvane {

// What a row shows of a session.
struct TraySession {
    Uuid id;
    std::string title;                       // the session's display title
    std::optional<std::string> projectName;  // none when its project is gone
    SessionStatus status = SessionStatus::ready;
    bool needsAttention = false;
};

struct TrayRow {
    enum class Kind { noSessions, session, divider, newSession, quit };
    Kind kind = Kind::divider;
    // Ready for a menu item: outside text has "&" doubled.
    std::string text;
    std::optional<Uuid> session;  // with Kind::session
    bool enabled = true;          // "No sessions" is not clickable

    bool operator==(const TrayRow&) const = default;
};

// `sessions` in the store's order.
[[nodiscard]] std::vector<TrayRow> trayMenuRows(std::span<const TraySession> sessions, AppLanguage language);

// The text of a status as the user reads it ("Crashed (2)").
[[nodiscard]] std::string statusLabelText(SessionStatus status, AppLanguage language);

}  // namespace orvane
