/*
 * Looks for a newer version in a JSON feed and, separately, probes for the current version's notes
 * page before offering it. Both start from a zero timer in the constructor, which gives the owner
 * time to connect to the signals. UpdateRules makes the version decisions; this class feeds it
 * settings and HttpFetch results and keeps the outcome in whatsNew_ and availableVersion_. The
 * reading_ flag admits one feed read at a time. Requests carry `this` as their context, so an
 * answer that comes after destruction is dropped.
 */
#include "app/net/update_service.hpp"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QTimer>

#include "app/net/http_fetch.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/settings_store.hpp"
#include "core/shell/update_rules.hpp"

namespace orvane {
namespace {

// A feed is one small JSON object.
constexpr qint64 kFeedCap = 64 * 1024;

QString key(const char* name) { return QString::fromLatin1(name); }

// An empty QUrl is the one sign for "no usable address", and callers test for it with isEmpty().
// Plain http passes here, but HttpFetch takes it for loopback only.
QUrl webAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return {};
    return url;
}

}  // namespace

UpdateService::UpdateService(SettingsStore& settings, Options options, QObject* parent)
    : QObject(parent), settings_(settings), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    currentVersion_ = options_.currentVersion.isEmpty() ? QString::fromLatin1(applicationVersion())
                                                        : options_.currentVersion;
    if (options_.defaultFeed.isEmpty()) options_.defaultFeed = QString::fromLatin1(defaultUpdateFeed());
    if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // setAutomaticallyChecksForUpdates emits nothing itself; its signal comes from here, as it
    // does for a change made elsewhere in the settings.
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& changed) {
        if (changed == key(feedKey)) emit canCheckForUpdatesChanged();
        if (changed == key(automaticChecksKey)) emit automaticallyChecksForUpdatesChanged();
    });
    QTimer::singleShot(0, this, [this] {
        checkWhatsNew();
        if (automaticallyChecksForUpdates()) readFeed(CheckKind::automatic);
    });
}

UpdateService::~UpdateService() = default;

QUrl UpdateService::feed() const {
    // A stored value wins even when it is no web address: the result is then empty, and the
    // default feed is not tried.
    if (const auto stored = settings_.stringValue(key(feedKey))) return webAddress(*stored);
    return webAddress(options_.defaultFeed);
}

bool UpdateService::canCheckForUpdates() const { return !reading_ && !feed().isEmpty(); }

void UpdateService::checkForUpdates() {
    if (canCheckForUpdates()) readFeed(CheckKind::byHand);
}

bool UpdateService::automaticallyChecksForUpdates() const {
    // A setting never stored counts as on.
    return settings_.boolValue(key(automaticChecksKey)).value_or(true);
}

void UpdateService::setAutomaticallyChecksForUpdates(bool on) {
    settings_.setValue(key(automaticChecksKey), on);
    settings_.setValue(key(automaticDownloadsKey), on);
    settings_.sync();
}

// Clears only what is offered now. The stored last seen version stays as it was until markSeen
// writes it.
void UpdateService::clearWhatsNew() {
    if (!whatsNew_) return;
    whatsNew_.reset();
    emit whatsNewChanged();
}

void UpdateService::markSeen() {
    settings_.setValue(key(lastSeenVersionKey), currentVersion_);
    settings_.sync();
}

QUrl UpdateService::notesPage(const QString& version) const {
    const QUrl base = feed();
    // The version may come from a fetched feed, so it has to pass as version text before it
    // becomes part of a path.
    if (base.isEmpty() || !UpdateRules::isVersionText(version.toStdString())) return {};
    // Resolved as a relative reference: the feed's own file name goes.
    QUrl page = base.resolved(QUrl(QStringLiteral("releases/%1/index.html").arg(version)));
    page.setQuery(QString());
    page.setFragment(QString());
    return page;
}

// Only the probe step goes to the network; the others settle the matter from the stored version
// and whether a notes address can be built.
void UpdateService::checkWhatsNew() {
    const auto lastSeen = settings_.stringValue(key(lastSeenVersionKey));
    const std::optional<std::string> seen = lastSeen ? std::optional(lastSeen->toStdString()) : std::nullopt;
    const QUrl page = notesPage(currentVersion_);
    switch (UpdateRules::whatsNewStep(seen, currentVersion_.toStdString(), !page.isEmpty())) {
        case UpdateRules::WhatsNewStep::storeCurrent: markSeen(); return;
        case UpdateRules::WhatsNewStep::nothing: return;
        case UpdateRules::WhatsNewStep::probe: break;
    }
    const HttpFetch::Headers headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    HttpFetch::head(
        *network_, page, headers, this,
        [this, page](HttpFetch::Result result) {
            // No status means that no server answered, which lets the verdict tell a time-out from
            // a 404.
            const std::optional<int> status =
                result.outcome == HttpFetch::Result::Outcome::answered ? result.status : std::nullopt;
            switch (UpdateRules::probeVerdict(status)) {
                case UpdateRules::ProbeVerdict::offer:
                    whatsNew_ = WhatsNewPage{currentVersion_, page};
                    emit whatsNewChanged();
                    break;
                case UpdateRules::ProbeVerdict::markSeen: markSeen(); break;
                // Nothing is stored, so the next start decides from the same last seen version.
                case UpdateRules::ProbeVerdict::askLater: break;
            }
        },
        {options_.probeTimeLimit, HttpFetch::defaultBodyCap});
}

void UpdateService::readFeed(CheckKind kind) {
    const QUrl address = feed();
    // The automatic check arrives without passing canCheckForUpdates, so the test is needed here
    // too.
    if (reading_ || address.isEmpty()) return;
    reading_ = true;
    emit canCheckForUpdatesChanged();
    HttpFetch::get(
        *network_, address, {{"Cache-Control", "no-cache"}}, this,
        [this, kind](HttpFetch::Result result) {
            // Cleared before the outcome is looked at, so a failed read does not block later ones,
            // and before the signal, so that slots see the new state.
            reading_ = false;
            emit canCheckForUpdatesChanged();
            // Redirects are not followed, so a 301 ends here as well. The version found earlier,
            // if there is one, is kept.
            if (result.outcome != HttpFetch::Result::Outcome::answered || result.status != 200) return;
            const auto version = UpdateRules::feedVersion(result.body.toStdString());
            if (!version || !UpdateRules::isNewerVersion(*version, currentVersion_.toStdString())) return;
            const QString newer = QString::fromStdString(*version);
            if (availableVersion_ != newer) {
                availableVersion_ = newer;
                emit availableVersionChanged();
            }
            // Stands outside the change test: if the automatic check already found 1.4.0, a check
            // by hand that finds it again emits no signal but still opens the page.
            if (kind == CheckKind::byHand) {
                if (const QUrl page = notesPage(newer); !page.isEmpty()) options_.openUrl(page);
            }
        },
        {options_.feedTimeLimit, kFeedCap});
}

}  // namespace orvane
