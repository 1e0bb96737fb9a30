/*
 * Keeps running totals in SettingsStore by reading a value, raising it and writing it back; the
 * running stretch of active time is held in memory until it is flushed. startUsageTracking follows
 * the application's state: becameActive then opens a stretch in activeSince_, and flushActiveTime
 * adds its length. The record methods do not need tracking to have started. usageSnapshot flushes
 * the stretch before it reads the totals.
 */
#include "app/store/usage_counters.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include <limits>

#include "app/platform/settings_store.hpp"

namespace orvane {
namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

UsageCounters::UsageCounters(SettingsStore& settings, UsageCountersOptions options, QObject* parent)
    : QObject(parent), settings_(settings), options_(std::move(options)) {}

Date UsageCounters::now() const { return options_.now ? options_.now() : orvane::now(); }

bool UsageCounters::isActive() const {
    if (options_.isActive) return options_.isActive();
    // Without a QGuiApplication, as in a program with only a QCoreApplication, the answer is
    // false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void UsageCounters::startUsageTracking() {
    // A second call would count another launch and connect the handlers twice.
    if (started_) return;
    started_ = true;
    if (!settings_.contains(key(firstLaunchKey))) settings_.setValue(key(firstLaunchKey), secondsSince1970(now()));
    const qint64 launches = settings_.intValue(key(launchesKey)).value_or(0);
    // Stays at the largest value instead of overflowing, which is undefined for signed integers.
    settings_.setValue(key(launchesKey), launches < std::numeric_limits<qint64>::max() ? launches + 1 : launches);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) becameActive();
            else flushActiveTime();
        });
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            flushActiveTime();
            // On disk before the process ends.
            settings_.flush();
        });
    }
    // An application already in front sends no change of state, so its first stretch starts here.
    if (isActive()) activeSince_ = now();
}

void UsageCounters::becameActive() { activeSince_ = now(); }

void UsageCounters::flushActiveTime() {
    if (!activeSince_) return;
    const Date at = now();
    const double elapsed = secondsSince1970(at) - secondsSince1970(*activeSince_);
    // The start moves before the length is judged, so a stretch that activeSecondsToAdd turns down
    // is dropped, not carried into the next. A stretch begun at 100 and flushed at 160 while in
    // front has a length of 60, and the next starts at 160.
    if (isActive()) activeSince_ = at;
    else activeSince_.reset();
    if (const auto add = activeSecondsToAdd(elapsed)) {
        settings_.setValue(key(activeSecondsKey), settings_.doubleValue(key(activeSecondsKey)).value_or(0) + *add);
    }
}

void UsageCounters::recordFeatureUse(std::string_view name) {
    if (!isCountedFeature(name)) return;
    auto features = settings_.integerObject(key(featuresKey)).value_or(UsageCounts{});
    auto& count = features[std::string(name)];
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
    settings_.setIntegerObject(key(featuresKey), features);
}

void UsageCounters::recordSessionSeconds(SessionKind kind, Date startedAt) {
    const auto add = sessionSecondsToAdd(secondsSince1970(now()) - secondsSince1970(startedAt));
    if (!add) return;
    auto seconds = settings_.numberObject(key(sessionSecondsKey)).value_or(UsageSeconds{});
    seconds[std::string(rawValue(kind))] += *add;
    settings_.setNumberObject(key(sessionSecondsKey), seconds);
}

void UsageCounters::recordPeaks(std::int64_t projects, std::int64_t sessions, std::int64_t panes) {
    const auto stored = settings_.integerObject(key(peaksKey)).value_or(UsageCounts{});
    settings_.setIntegerObject(key(peaksKey), raisedPeaks(stored, projects, sessions, panes));
}

UsageSnapshot UsageCounters::usageSnapshot() {
    // Brings the stored active time up to now, which is why taking a snapshot can write to the
    // settings.
    flushActiveTime();
    UsageSnapshot snap;
    snap.activeSeconds = settings_.doubleValue(key(activeSecondsKey)).value_or(0);
    snap.sessionSeconds = settings_.numberObject(key(sessionSecondsKey)).value_or(UsageSeconds{});
    snap.features = settings_.integerObject(key(featuresKey)).value_or(UsageCounts{});
    snap.launches = settings_.intValue(key(launchesKey)).value_or(0);
    snap.peaks = settings_.integerObject(key(peaksKey)).value_or(UsageCounts{});
    return snap;
}

double UsageCounters::firstLaunch() const { return settings_.doubleValue(key(firstLaunchKey)).value_or(0); }

}  // namespace orvane
