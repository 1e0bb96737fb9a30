/*
 * Builds the words, identifiers and action lists of notifications from session and quota values,
 * keeping no state. A status is first mapped to a Kind, which picks the localised summary, while
 * rawValue supplies the names that setting keys are built from. Quota texts are put together from
 * a window's label, its percentage and its reset time. plainText and actionList shape text and
 * buttons for what the server supports, as separate steps on whatever the caller passes.
 */
#include "core/sessions/notification_content.hpp"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/hidden_characters.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/locale_formats.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane::NotificationContent {
namespace {

std::string_view providerName(QuotaWindow::Provider provider) {
    switch (provider) {
    case QuotaWindow::Provider::claude:
        return "Claude Code";
    case QuotaWindow::Provider::codex:
        return "Codex";
    }
    // Reached only by a value outside the enumeration, as both providers return above.
    return "";
}

// Rounded half away from zero, saturated to what a text can show.
std::int64_t roundedPercent(double percent) {
    // NaN would pass both comparisons below and reach the cast, so callers must rule it out;
    // quotaText does so with isfinite.
    const double r = std::round(percent);
    // The limits lie just inside the 64-bit range, which ends near 9.223e18; casting a double
    // beyond that range is undefined.
    if (r >= 9.2e18) return INT64_MAX;
    if (r <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(r);
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// The name from rawValue is part of the key, so changing a name there also changes the key its
// switch is looked up under.
std::string settingKey(Kind kind) { return "notif.type." + std::string(rawValue(kind)); }

std::optional<Kind> kindForStatus(SessionStatus status) {
    switch (status.which()) {
    case SessionStatus::Case::waiting:
        return Kind::waiting;
    case SessionStatus::Case::idle:
        return Kind::idle;
    case SessionStatus::Case::done:
        return Kind::done;
    case SessionStatus::Case::failed:
        return Kind::failed;
    case SessionStatus::Case::ready:
    case SessionStatus::Case::working:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Text> statusText(AppLanguage language, SessionStatus status, std::string_view displayTitle,
                               std::string_view projectName,
                               const std::optional<ApprovalPolicy::Request>& pendingRequest) {
    const auto kind = kindForStatus(status);
    if (!kind) return std::nullopt;
    Text text;
    // The project's name is the default body; only a waiting status with a known request replaces
    // it.
    text.body = std::string(projectName);
    switch (*kind) {
    case Kind::waiting:
        text.summary = formatText(L10n::t(language, "notif.waiting"), {displayTitle});
        if (pendingRequest) text.body = ApprovalPolicy::line(*pendingRequest);
        break;
    case Kind::idle:
        text.summary = formatText(L10n::t(language, "notif.idle"), {displayTitle});
        break;
    case Kind::done:
        text.summary = formatText(L10n::t(language, "notif.done"), {displayTitle});
        break;
    case Kind::failed:
        // A failure without an exit code is shown with 0.
        text.summary = formatText(L10n::t(language, "notif.failed"), {displayTitle, status.exitCode().value_or(0)});
        break;
    // kindForStatus does not return quota, so this case only completes the switch.
    case Kind::quota:
        break;
    }
    // Titles come from the agent too: nothing in them may reorder or hide text.
    text.summary = text::showingHiddenCharacters(text.summary);
    // The body may hold the pending request's line, so it gets the same treatment as the summary,
    // after all formatting is done.
    text.body = text::showingHiddenCharacters(text.body);
    return text;
}

std::string windowTitle(AppLanguage language, const QuotaWindow& window) {
    // A weeklyModel window without a model name takes the general lookup below, as there is
    // nothing to put into the pattern.
    if (window.kind == QuotaWindow::Kind::weeklyModel && window.modelName) {
        return formatText(L10n::t(language, "quota.win.weeklyModel"), {*window.modelName});
    }
    return L10n::t(language, "quota.win." + std::string(rawValue(window.kind)));
}

std::string quotaLabel(AppLanguage language, const QuotaWindow& window) {
    return std::string(providerName(window.provider)) + " · " + windowTitle(language, window);
}

std::optional<std::string> resetPhrase(AppLanguage language, double secondsLeft) {
    return remainingTime(language, secondsLeft);
}

Text quotaText(AppLanguage language, const QuotaWindow& window, int level, Date now) {
    Text text;
    // The wording follows the alert's level, not the current percentage: level 75 with 92 percent
    // used still takes the quota75 text, and the body shows 92.
    text.summary = formatText(L10n::t(language, level < 90 ? "notif.quota75" : "notif.quota90"),
                              {quotaLabel(language, window)});
    if (std::isfinite(window.percent)) {
        text.body = formatText(L10n::t(language, "notif.quotaBody"), {roundedPercent(window.percent)});
    }
    if (window.resetsAt) {
        // The difference is in seconds and turns negative once the reset time has passed; it is
        // handed on without clamping.
        const std::string phrase = resetPhrase(language, secondsSince1970(*window.resetsAt) - secondsSince1970(now))
                                       .value_or(std::string());
        // The separator is added only after a percentage, so a body holding just the reset time
        // does not begin with it.
        if (!text.body.empty()) text.body += " · ";
        text.body += formatText(L10n::t(language, "quota.resetIn"), {phrase});
    }
    return text;
}

Text resumedText(AppLanguage language, std::string_view title, const std::optional<std::string>& body) {
    return {formatText(L10n::t(language, "notif.resumed"), {title}), body.value_or(std::string())};
}

Text testText(AppLanguage language) {
    return {L10n::t(language, "settings.notif.testTitle"), L10n::t(language, "settings.notif.testBody")};
}

std::string statusIdentifier(const Uuid& sessionID) { return sessionID.text(); }

std::string quotaIdentifier(const QuotaWindow& window, int level) {
    // The level is part of the identifier, so the alerts for 75 and 90 of one window stand apart,
    // while a repeat at the same level shares its identifier.
    return "quota-" + window.id() + "-" + std::to_string(level);
}

// Uniqueness rests on the caller passing a new UUID each time; the prefixes keep these apart from
// a session's identifier, which is the bare UUID text.
std::string resumedIdentifier(const Uuid& fresh) { return "resumed-" + fresh.text(); }
std::string testIdentifier(const Uuid& fresh) { return "settings-test-" + fresh.text(); }

std::string plainText(std::string_view input, bool bodyMarkup) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t pos = 0; pos < input.size();) {
        // Works on whole scalars because C1 controls take two bytes in UTF-8; a test on single
        // bytes would damage other characters.
        const auto [scalar, length] = text::decodeScalar(input, pos);
        pos += length;
        // Newlines and tabs are controls too and leave no blank behind: "a", a newline and "b"
        // become "ab".
        if (isControl(scalar)) continue;
        // Each input character is handled once, so the ampersand of an entity written here is not
        // escaped again. Input that already holds entities is escaped and shows literally.
        if (bodyMarkup) {
            if (scalar == U'&') {
                out += "&amp;";
                continue;
            }
            if (scalar == U'<') {
                out += "&lt;";
                continue;
            }
            if (scalar == U'>') {
                out += "&gt;";
                continue;
            }
        }
        text::appendUtf8(out, scalar);
    }
    return out;
}

Actions actionsFor(std::optional<Kind> kind, bool requestKnown) {
    // An absent kind compares unequal to waiting and gives click; none is not returned from here.
    return kind == Kind::waiting && requestKnown ? Actions::decide : Actions::click;
}

std::vector<std::string> actionList(Actions actions, bool serverHasActions, AppLanguage language) {
    if (!serverHasActions || actions == Actions::none) return {};
    std::vector<std::string> list;
    if (actions == Actions::decide) {
        // Keys and labels alternate, and each label must follow its own key, since the position
        // alone pairs them.
        list = {std::string(approveAction), L10n::t(language, "notif.action.approve"), std::string(denyAction),
                L10n::t(language, "notif.action.deny")};
    }
    // The default action comes last with an empty label that keeps the pairs complete: click gives
    // two strings, decide gives six.
    list.emplace_back(defaultAction);
    list.emplace_back();
    return list;
}

}  // namespace orvane::NotificationContent

namespace orvane {

// Without a default label, a compiler can warn when a new kind is left out here.
std::string_view rawValue(NotificationContent::Kind kind) {
    switch (kind) {
    case NotificationContent::Kind::waiting:
        return "waiting";
    case NotificationContent::Kind::idle:
        return "idle";
    case NotificationContent::Kind::done:
        return "done";
    case NotificationContent::Kind::failed:
        return "failed";
    case NotificationContent::Kind::quota:
        return "quota";
    }
    return "";
}

}  // namespace orvane
