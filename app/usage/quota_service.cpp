/*
 * Runs one quota refresh at a time and publishes the outcome through changed. refreshIfDue starts
 * two independent reads, the Claude answer over the network and the Codex logs on a pool thread,
 * and each result waits in its pending slot until completeIfReady finds both filled. A step timer
 * fills whatever slot is still empty, so a silent source cannot hold the refresh open. Results
 * return to the service's thread, so state_ and the slots need no lock, and the generation number
 * ties each result to the refresh that asked for it.
 */
#include "app/usage/quota_service.hpp"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QtConcurrent>

#include <cstdlib>

#include "app/net/http_fetch.hpp"
#include "app/platform/settings_store.hpp"
#include "app/usage/quota_files.hpp"
#include "core/activity/usage/quota_windows.hpp"

namespace orvane {
namespace {

// A string_view need not end in a null character, so its length is passed along.
QString key(std::string_view k) { return QString::fromUtf8(k.data(), static_cast<qsizetype>(k.size())); }

// Runs `work` on the thread pool and hands its result to `done` on
// `context`'s thread, unless `context` is gone by then.
template <class Work, class Done>
void runOffThread(QObject* context, Work work, Done done) {
    using Result = decltype(work());
    // As a child of context, the watcher dies with it and done is then not called. The work itself
    // still runs to its end on the pool, so it must own its data and not reach into context.
    auto* watcher = new QFutureWatcher<Result>(context);
    // Connected before setFuture, so a future that finishes at once cannot signal before anyone
    // listens. The watcher is inside its own signal here, hence deleteLater instead of delete.
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace

QuotaService::QuotaService(SettingsStore& settings, QuotaServiceOptions options, QObject* parent)
    : QObject(parent), settings_(settings), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    const auto payload = settings_.stringValue(key(QuotaRules::payloadKey));
    std::optional<std::string> plan;
    if (const auto stored = settings_.stringValue(key(QuotaRules::planKey))) plan = stored->toStdString();
    std::optional<std::string> bytes;
    if (payload) bytes = payload->toStdString();
    // Starts from the last stored answer, so there can be something to show before the first
    // refresh. bytes is a local string because restore receives only a view into it.
    QuotaRules::restore(state_, settings_.doubleValue(key(QuotaRules::payloadAtKey)),
                        bytes ? std::optional<std::string_view>(*bytes) : std::nullopt, std::move(plan), now());
    stepDeadline_.setSingleShot(true);
    connect(&stepDeadline_, &QTimer::timeout, this, &QuotaService::stepTimedOut);
}

QuotaService::~QuotaService() = default;

Date QuotaService::now() const { return options_.now ? options_.now() : orvane::now(); }

TimeZone QuotaService::zone() const { return options_.zone ? options_.zone() : TimeZone::utc(); }

std::vector<QuotaWindow> QuotaService::activeWindows() const { return orvane::activeWindows(allWindows(), now()); }

std::optional<QuotaWindow> QuotaService::topWindow() const { return orvane::topWindow(allWindows(), now()); }

void QuotaService::refreshIfDue(Urgency urgency) {
    const Date start = now();
    if (!QuotaRules::begin(state_, urgency, start)) return;
    // The new number makes results of earlier refreshes stale, and the slots are emptied before
    // either read starts. changed is emitted at once so that listeners can see the refresh has
    // begun.
    const std::uint64_t generation = ++generation_;
    pendingClaude_.reset();
    pendingCodex_.reset();
    emit changed();

    startClaude(generation);
    const std::filesystem::path home = options_.home;
    const Calendar calendar(zone());
    // The worker gets copies of home, start and calendar and no pointer to the service. Only the
    // second lambda, which runs on the service's thread, uses this.
    runOffThread(
        this, [home, start, calendar] { return QuotaFiles::readCodexQuota(home, start, calendar); },
        [this, generation](std::optional<CodexQuota> codex) { codexArrived(generation, std::move(codex)); });
    stepDeadline_.start(options_.stepLimit);
}

// Reads the credential off the thread, then sends the request from the service's thread, where
// network_ lives. Without a credential it reports a result straight away and no request is made.
void QuotaService::startClaude(std::uint64_t generation) {
    const std::filesystem::path home = options_.home;
    runOffThread(
        this, [home] { return QuotaFiles::readClaudeCredentials(home); },
        [this, generation](std::optional<ClaudeCredential> credential) {
            // Checked before the request as well as on arrival, so an outdated refresh sends
            // nothing.
            if (generation != generation_) return;
            if (!credential) {
                claudeArrived(generation, ClaudeUsage::withoutCredential());
                return;
            }
            QUrl url = options_.apiBase;
            url.setPath(QString::fromLatin1(ClaudeUsage::requestPath.data(),
                                            static_cast<qsizetype>(ClaudeUsage::requestPath.size())));
            // The token goes into this one request's header and nowhere else.
            const HttpFetch::Headers headers = {
                {QByteArrayLiteral("Authorization"), "Bearer " + QByteArray::fromStdString(credential->accessToken)},
                {QByteArray::fromRawData(ClaudeUsage::betaHeader.data(), static_cast<qsizetype>(ClaudeUsage::betaHeader.size())),
                 QByteArray::fromRawData(ClaudeUsage::betaValue.data(), static_cast<qsizetype>(ClaudeUsage::betaValue.size()))},
            };
            HttpFetch::Limits limits;
            limits.timeLimit = options_.fetchTimeLimit;
            // The answer's body is capped at 1 << 20, which is 1048576 bytes.
            limits.bodyCap = 1 << 20;
            // The plan is copied into the callback because credential is gone by the time the
            // answer comes.
            HttpFetch::get(*network_, url, headers, this,
                           [this, generation, plan = credential->plan](HttpFetch::Result result) {
                               // status stays empty unless the server answered, which lets
                               // fromAnswer tell a failed transfer from an HTTP error code.
                               std::optional<int> status;
                               if (result.outcome == HttpFetch::Result::Outcome::answered) status = result.status;
                               const auto retry = result.header(QByteArrayLiteral("retry-after"));
                               const std::string retryText = retry ? retry->toStdString() : std::string();
                               claudeArrived(generation,
                                             ClaudeUsage::fromAnswer(status, std::string_view(result.body.constData(),
                                                                                              static_cast<std::size_t>(result.body.size())),
                                                                     retry ? std::optional<std::string_view>(retryText)
                                                                           : std::nullopt,
                                                                     plan));
                           },
                           limits);
        });
}

void QuotaService::claudeArrived(std::uint64_t generation, ClaudeFetch fetch) {
    // After a timeout, a late answer still carries the current generation and finds its slot
    // empty, so the inflight test is what turns it away. The last test keeps the first result if a
    // second one comes.
    if (generation != generation_ || !state_.inflight || pendingClaude_) return;
    pendingClaude_ = std::move(fetch);
    completeIfReady(generation);
}

void QuotaService::codexArrived(std::uint64_t generation, std::optional<CodexQuota> codex) {
    if (generation != generation_ || !state_.inflight || pendingCodex_) return;
    // The outer optional says that the read has ended, the inner one whether it found a quota.
    // emplace fills the outer even when codex is empty, so finding nothing still completes the
    // refresh.
    pendingCodex_.emplace(std::move(codex));
    completeIfReady(generation);
}

void QuotaService::stepTimedOut() {
    if (!state_.inflight) return;
    // Whatever has not come by now has failed: no refresh stays open.
    if (!pendingClaude_) pendingClaude_ = ClaudeFetch{};
    // emplace without arguments marks the read as ended with no quota, the same state as a read
    // that found nothing.
    if (!pendingCodex_) pendingCodex_.emplace();
    completeIfReady(generation_);
}

// Called after each arrival and does nothing until both slots are filled. The slots are emptied,
// the timer stopped and the state finished before changed goes out, so a listener may start the
// next refresh from its handler.
void QuotaService::completeIfReady(std::uint64_t generation) {
    if (generation != generation_ || !pendingClaude_ || !pendingCodex_) return;
    const ClaudeFetch fetch = std::move(*pendingClaude_);
    const std::optional<CodexQuota> codex = std::move(*pendingCodex_);
    pendingClaude_.reset();
    pendingCodex_.reset();
    stepDeadline_.stop();
    const auto stored = QuotaRules::apply(state_, fetch, codex, now());
    QuotaRules::finish(state_);
    if (stored) store(*stored);
    checkAlerts();
    emit changed();
}

void QuotaService::store(const QuotaRules::StoredAnswer& answer) {
    settings_.setValue(key(QuotaRules::payloadKey), QString::fromStdString(answer.payload));
    if (answer.plan) {
        settings_.setValue(key(QuotaRules::planKey), QString::fromStdString(*answer.plan));
    } else {
        // An answer without a plan removes the old one. Otherwise the next start would restore
        // this payload with a plan from an earlier answer.
        settings_.remove(key(QuotaRules::planKey));
    }
    settings_.setValue(key(QuotaRules::payloadAtKey), answer.at);
}

void QuotaService::checkAlerts() {
    // alertsDue reads the earlier markers through this lookup, and the loop writes each new marker
    // under the same key that was looked up. An unset alert_ callback skips only the notification.
    const auto due = QuotaRules::alertsDue(allWindows(), now(), [this](const std::string& k) {
        return settings_.doubleValue(QString::fromStdString(k));
    });
    for (const auto& alert : due) {
        // The marker is written whether or not the notification is shown.
        settings_.setValue(QString::fromStdString(alert.key), alert.marker);
        if (alert_) alert_(alert.window, alert.threshold);
    }
}

}  // namespace orvane
