/*
 * Posts a usage report as JSON until one is accepted for the day, then stays quiet until the day
 * changes. A try is made at the start and whenever the application becomes active; it passes a row
 * of early exits, gathers machine facts, session figures and counter totals, and lets pingBody
 * weigh them against the stored baseline. The settings carry the install id, the last accepted day
 * and the totals sent across restarts. Day and totals move forward only on an accepted answer, so
 * a failed try loses nothing.
 */
#include "app/shell/usage_ping.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>

#include <sys/utsname.h>
#include <unistd.h>

#include "app/net/http_fetch.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/settings_store.hpp"
#include "app/store/usage_counters.hpp"
#include "core/foundation/uuid.hpp"
#include "core/shell/usage_ping.hpp"

namespace orvane {
namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

// /proc/cpuinfo of a many-core machine is some tens of kilobytes.
constexpr qint64 kCpuinfoCap = 1 << 20;

}  // namespace

// Each fact is read on its own. A system name or processor file that cannot be read leaves its
// field at the default, and a failed core count becomes 0.
PingMachine readPingMachine() {
    PingMachine machine;
    struct utsname names {};
    if (::uname(&names) == 0) machine.os = osVersionFromRelease(names.release);
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) machine.cpu = cpuBrandFromCpuinfo(cpuinfo.read(kCpuinfoCap).toStdString());
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    machine.cores = online > 0 ? online : 0;
    machine.locale = QLocale::system().name().toStdString();
    return machine;
}

UsagePing::UsagePing(SettingsStore& settings, UsageCounters& counters, UsagePingSources sources,
                     UsagePingOptions options, QObject* parent)
    : QObject(parent), settings_(settings), counters_(counters), sources_(std::move(sources)),
      options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    if (options_.defaultSite.isEmpty()) options_.defaultSite = QString::fromLatin1(defaultProductSite());
}

void UsagePing::startTelemetry() {
    // A second connection would double the tries at each activation.
    if (started_) return;
    started_ = true;
    // A plain QCoreApplication has no activation state. The cast then gives null, and only the
    // immediate try below is made.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) sendPingIfDue();
        });
    }
    sendPingIfDue();
}

QUrl UsagePing::address() const {
    // A stored site wins over the default even when it is blank after trimming; the empty address
    // returned then stops the send.
    const QString site = settings_.stringValue(key(endpointKey)).value_or(options_.defaultSite).trimmed();
    QUrl url(site, QUrl::StrictMode);
    if (site.isEmpty() || !url.isValid() || url.host().isEmpty()) return {};
    // A path of /base// becomes /base/api/ping, and a lone slash becomes /api/ping. Any query or
    // fragment in the setting is dropped.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/api/ping"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::string UsagePing::installID() {
    // Text that does not parse as a UUID is replaced by a fresh id, which is stored before use so
    // later reports carry the same one. As sendPingIfDue calls this after its early exits, no id
    // is made there while telemetry is off.
    if (const auto stored = settings_.stringValue(key(installIDKey)); stored && Uuid::fromString(stored->toStdString())) {
        return stored->toStdString();
    }
    const std::string made = Uuid::random().text();
    settings_.setValue(key(installIDKey), QString::fromStdString(made));
    return made;
}

void UsagePing::sendPingIfDue() {
    // Read at every try: switched off, nothing is sent, written or flushed.
    if (!telemetryEnabled(settings_.boolValue(key(enabledKey)))) return;
    // Fixed here and carried into the reply handler, so a report sent just before midnight and
    // answered after it is filed under the old day, and the new day still gets its own.
    const std::string day = pingDay(options_.now ? options_.now() : orvane::now());
    if (settings_.stringValue(key(lastDayKey)) == QString::fromStdString(day)) return;
    // One at a time: a second would report the same growth again.
    if (inFlight_) return;
    const QUrl url = address();
    if (url.isEmpty()) return;

    // Read on the first try that gets this far, then kept for the life of this object.
    if (!machine_) machine_ = options_.machine ? options_.machine() : readPingMachine();
    PingReport report;
    report.fp = installID();
    report.version = applicationVersion();
    report.os = machine_->os;
    report.locale = machine_->locale;
    report.cpu = machine_->cpu;
    report.cores = machine_->cores;
    report.counts = sources_.sessionCounts ? sources_.sessionCounts() : UsageCounts{};
    report.projects = sources_.projectCount ? sources_.projectCount() : 0;
    report.agentHours = sources_.agentHours ? sources_.agentHours() : std::nullopt;
    report.installedAt = counters_.firstLaunch();
    report.snapshot = counters_.usageSnapshot();

    // What the last accepted report covered. With nothing stored yet, the totals are measured
    // against zero.
    PingBaseline baseline;
    baseline.sentCounts = settings_.integerObject(QStringLiteral("telemetry.sentCounts")).value_or(UsageCounts{});
    baseline.sentSessionSeconds =
        settings_.numberObject(QStringLiteral("telemetry.sentSessionSeconds")).value_or(UsageSeconds{});
    baseline.sentFeatures = settings_.integerObject(QStringLiteral("telemetry.sentFeatures")).value_or(UsageCounts{});
    baseline.sentActive = settings_.doubleValue(QStringLiteral("telemetry.sentActive")).value_or(0);
    baseline.sentLaunches = settings_.intValue(QStringLiteral("telemetry.sentLaunches")).value_or(0);
    const std::string body = pingBody(report, baseline);
    if (body.empty()) return;  // an empty body is no report

    // Cleared only in the reply handler, so HttpFetch has to call it for failures and timeouts
    // too, or no further report would go out from this object.
    inFlight_ = true;
    // The handler holds copies of the totals just reported. If launches is 12 now and 13 when the
    // answer comes, 12 is stored and the thirteenth is left for the next report.
    HttpFetch::post(
        *network_, url, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body), this,
        [this, day, counts = report.counts, snap = report.snapshot](HttpFetch::Result result) {
            inFlight_ = false;
            // Only status 200 counts. Any other answer, even a 204, leaves day and baseline alone,
            // and the next activation tries again.
            const bool accepted = result.outcome == HttpFetch::Result::Outcome::answered && result.status == 200;
            if (accepted) {
                // The exact totals read, so a cut-off fraction is never reported later.
                settings_.setValue(key(lastDayKey), QString::fromStdString(day));
                settings_.setIntegerObject(QStringLiteral("telemetry.sentCounts"), counts);
                settings_.setValue(QStringLiteral("telemetry.sentActive"), snap.activeSeconds);
                settings_.setNumberObject(QStringLiteral("telemetry.sentSessionSeconds"), snap.sessionSeconds);
                settings_.setIntegerObject(QStringLiteral("telemetry.sentFeatures"), snap.features);
                settings_.setValue(QStringLiteral("telemetry.sentLaunches"), qint64{snap.launches});
                // Written out at once, since a process that ended with these values unsaved would
                // report the same growth again after a restart.
                settings_.sync();
            }
            emit pingEnded(accepted);
        },
        {options_.timeLimit, 64 * 1024});
}

}  // namespace orvane
