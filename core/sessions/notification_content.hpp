// What the desktop notifications say and how they are told apart: titles and
// bodies from the localisation tables, the identifiers that let a newer
// notification replace an older one, the switches that silence a kind, the
// plain-text form agent text is sent in, and which actions a notification
// offers. The application posts them; nothing here talks to a server.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/session_status.hpp"

namespace orvane::NotificationContent {

// The kinds the user can switch off one by one.
enum class Kind { waiting, idle, done, failed, quota };

inline constexpr std::string_view masterSwitchKey = "notif.enabled";
// "notif.type." followed by the kind's name.
[[nodiscard]] std::string settingKey(Kind kind);

// The kind of a status's notification; ready and working post nothing.
[[nodiscard]] std::optional<Kind> kindForStatus(SessionStatus status);

// Action keys as the server sends them back.
inline constexpr std::string_view approveAction = "orvane.action.approve";
inline constexpr std::string_view denyAction = "orvane.action.deny";
inline constexpr std::string_view defaultAction = "default";

struct Text {
    std::string summary;
    std::string body;
    bool operator==(const Text&) const = default;
};

// The notification of a status: "<title> is waiting for your reply" with the
// pending request ("Write: src/a.cpp", the tool alone without a detail), or
// the project's name without one; the other kinds name the project. Nothing
// for ready and working. `projectName` is empty for a session without one.
[[nodiscard]] std::optional<Text> statusText(AppLanguage language, SessionStatus status,
                                             std::string_view displayTitle, std::string_view projectName,
                                             const std::optional<ApprovalPolicy::Request>& pendingRequest);

// The window's own name ("Week, all models", "Week, Opus").
[[nodiscard]] std::string windowTitle(AppLanguage language, const QuotaWindow& window);
// The provider, " · " and the window's name ("Claude Code · Week, all models").
[[nodiscard]] std::string quotaLabel(AppLanguage language, const QuotaWindow& window);

// How long until a reset, in the language's locale: days and hours from a
// day on, else hours and minutes ("3h 5m"), zero units left out, never less
// than a minute. Nothing when the locale's formatter gives nothing.
[[nodiscard]] std::optional<std::string> resetPhrase(AppLanguage language, double secondsLeft);

// Level 90 or more reads "almost exhausted", below it "75% of quota crossed";
// the body is the rounded percentage used and, with a reset time, " · " and
// when it resets. A percentage that is no finite number is left out of the
// body.
[[nodiscard]] Text quotaText(AppLanguage language, const QuotaWindow& window, int level, Date now);

[[nodiscard]] Text resumedText(AppLanguage language, std::string_view title, const std::optional<std::string>& body);
[[nodiscard]] Text testText(AppLanguage language);

// A session's notifications share its id's text, so a newer one replaces the
// older; a quota alert is "quota-" + window id + "-" + level; the others are
// unique ("resumed-" or "settings-test-" and a new UUID).
[[nodiscard]] std::string statusIdentifier(const Uuid& sessionID);
[[nodiscard]] std::string quotaIdentifier(const QuotaWindow& window, int level);
[[nodiscard]] std::string resumedIdentifier(const Uuid& fresh);
[[nodiscard]] std::string testIdentifier(const Uuid& fresh);

// Text as a notification server gets it: control characters removed (and
// invalid UTF-8 replaced); with `bodyMarkup`, "&", "<" and ">" escaped so the
// server shows them as they are.
[[nodiscard]] std::string plainText(std::string_view text, bool bodyMarkup);

// Which actions a notification asks for: none, a click on it, or the
// approval buttons as well.
enum class Actions { none, click, decide };

// Approve and Deny only while the wait's request is known, so that a
// decision always answers a request the user saw; every other notification
// is clickable.
[[nodiscard]] Actions actionsFor(std::optional<Kind> kind, bool requestKnown);

// The flat key/label list the server takes; empty when it has no actions.
[[nodiscard]] std::vector<std::string> actionList(Actions actions, bool serverHasActions, AppLanguage language);

}  // namespace orvane::NotificationContent

namespace orvane {
[[nodiscard]] std::string_view rawValue(NotificationContent::Kind kind);
}  // namespace orvane
