// The agent accounts' usage quotas: Claude's windows from the vendor's usage
// endpoint (asked with the Claude Code tool's own credential) and Codex's
// from its rollout logs. A gate decides whether a refresh asked for really
// starts; both reads run off the main thread, one refresh at a time, each
// step bounded. The last good Claude answer is kept in the settings for a
// day, and each window alerts once per period at 75 % and at 90 %.
//
// The rules are core's (QuotaRules); this object holds their state, does
// the reads and writes the settings.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/activity/usage/quota_rules.hpp"
#include "core/foundation/time.hpp"

class QNetworkAccessManager;

namespace orvane {

class SettingsStore;

struct QuotaServiceOptions {
    // The vendor's API host; tests hand a loopback address. Plain HTTP is
    // refused for anything else.
    QUrl apiBase = QUrl(QStringLiteral("https://api.anthropic.com"));
    // The user's home, where the agents keep their credentials and logs;
    // empty: none is read.
    std::filesystem::path home;
    // The wall clock when empty.
    std::function<Date()> now;
    // UTC when empty; day folders and clock texts follow it.
    std::function<TimeZone()> zone;
    // The usage request gives up after this.
    std::chrono::milliseconds fetchTimeLimit{10000};
    // A step that takes longer counts as failed, so no refresh stays open.
    std::chrono::milliseconds stepLimit{30000};
};

class QuotaService : public QObject {
    Q_OBJECT
public:
    using Urgency = QuotaRules::Urgency;
    // A crossed threshold (75 or 90) of a window.
    using AlertHandler = std::function<void(const QuotaWindow& window, int threshold)>;

    // The settings are borrowed and must outlive the service. Restores the
    // stored answer at once.
    QuotaService(SettingsStore& settings, QuotaServiceOptions options = {}, QObject* parent = nullptr);
    ~QuotaService() override;

    void setAlertHandler(AlertHandler handler) { alert_ = std::move(handler); }

    [[nodiscard]] const std::optional<ClaudeQuota>& claude() const { return state_.claude; }
    [[nodiscard]] const std::optional<std::string>& claudePlan() const { return state_.claudePlan; }
    [[nodiscard]] const std::optional<ClaudeAvailability>& claudeAvailability() const {
        return state_.claudeAvailability;
    }
    [[nodiscard]] const std::optional<CodexQuota>& codex() const { return state_.codex; }
    [[nodiscard]] const std::optional<Date>& lastUpdated() const { return state_.lastUpdated; }
    [[nodiscard]] bool refreshing() const { return state_.refreshing; }
    // The bound on the refresh under way is set; none once it ended.
    [[nodiscard]] bool awaitsStepLimit() const { return stepDeadline_.isActive(); }

    // Decides from memory and returns at once; safe to call every few seconds.
    void refreshIfDue(Urgency urgency);

    [[nodiscard]] std::vector<QuotaWindow> allWindows() const { return QuotaRules::allWindows(state_); }
    [[nodiscard]] std::vector<QuotaWindow> activeWindows() const;
    [[nodiscard]] std::optional<QuotaWindow> topWindow() const;

    [[nodiscard]] Date now() const;
    [[nodiscard]] TimeZone zone() const;

signals:
    // Any published value changed (values, availability, refreshing).
    void changed();

private:
    void startClaude(std::uint64_t generation);
    void claudeArrived(std::uint64_t generation, ClaudeFetch fetch);
    void codexArrived(std::uint64_t generation, std::optional<CodexQuota> codex);
    void completeIfReady(std::uint64_t generation);
    void stepTimedOut();
    void store(const QuotaRules::StoredAnswer& answer);
    void checkAlerts();

    SettingsStore& settings_;
    QuotaServiceOptions options_;
    QNetworkAccessManager* network_;
    AlertHandler alert_;
    QuotaRules::State state_;
    // Results of the refresh under way; a late one of an earlier refresh
    // carries an older generation and is dropped.
    std::uint64_t generation_ = 0;
    std::optional<ClaudeFetch> pendingClaude_;
    std::optional<std::optional<CodexQuota>> pendingCodex_;
    // Set for the refresh under way only: an ended one keeps no timer.
    QTimer stepDeadline_;
};

}  // namespace orvane
