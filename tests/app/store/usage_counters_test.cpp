/*
 * Checks how UsageCounters adds up launches, feature uses, peaks, session run times and time in
 * front, under a clock and an in-front flag that the tests set by hand. A Rig holds both beside a
 * settings store in a temporary folder, and the counters ask it through the callbacks from
 * options(). Results are read from the stored keys or from usageSnapshot(), which is more than a
 * plain read: while in front, it closes the running stretch and begins another.
 */
#include "app/store/usage_counters.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/settings_store.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

namespace {

// The store's path is built from dir, so dir has to be declared first; it is then also destroyed
// last.
struct Rig {
    QTemporaryDir dir;
    SettingsStore settings{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    double clock = 1'767'225'600;  // 2026-01-01
    bool active = true;

    // Both lambdas hold this, so the Rig must outlive the counters and stay in place. A changed
    // field shows at their next call.
    UsageCountersOptions options() {
        return {[this] { return dateFromSeconds(clock); }, [this] { return active; }};
    }
    std::optional<std::map<std::string, std::int64_t>> ints(const char* key) const {
        return settings.integerObject(QString::fromLatin1(key));
    }
};

using Counts = std::map<std::string, std::int64_t>;

}  // namespace

class UsageCountersTest : public QObject {
    Q_OBJECT
private slots:
    void launchesCountAndTheFirstStartStays() {
        Rig rig;
        {
            UsageCounters counters(rig.settings, rig.options());
            counters.startUsageTracking();
            counters.startUsageTracking();  // once per process
            QCOMPARE(rig.settings.intValue(QStringLiteral("usage.launches")), std::optional<qint64>(1));
            QCOMPARE(counters.firstLaunch(), rig.clock);
        }
        const double first = rig.clock;
        rig.clock += 86'400;
        UsageCounters counters(rig.settings, rig.options());
        // A new object over the same store stands for the next process: launches go from 1 to 2,
        // while the first start stays a day behind the clock.
        counters.startUsageTracking();
        QCOMPARE(rig.settings.intValue(QStringLiteral("usage.launches")), std::optional<qint64>(2));
        QCOMPARE(counters.firstLaunch(), first);
    }

    void featuresAndPeaks() {
        Rig rig;
        UsageCounters counters(rig.settings, rig.options());
        // This name isn't counted, and doesn't even create the key.
        counters.recordFeatureUse("worktree");
        QVERIFY(!rig.settings.contains(QStringLiteral("usage.features")));
        counters.recordFeatureUse("settings");
        counters.recordFeatureUse("settings");
        QCOMPARE(rig.ints("usage.features"), std::optional<Counts>(Counts{{"settings", 2}}));
    }

    void aMistypedObjectIsReplaced() {
        Rig rig;
        QVERIFY(QDir().mkpath(rig.dir.path()));
        {
            QFile file(rig.dir.path() + QStringLiteral("/settings.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"usage.features": {"a": "x"}, "usage.peaks": {"projects": "many"}})");
        }
        // Built after the file is written and closed; rig.settings was constructed before the file
        // existed.
        SettingsStore settings(std::filesystem::path(rig.dir.path().toStdString()) / "settings.json");
        UsageCounters counters(settings, rig.options());
        counters.recordFeatureUse("tour");
        QCOMPARE(settings.integerObject(QStringLiteral("usage.features")), std::optional<Counts>(Counts{{"tour", 1}}));
        QCOMPARE(counters.usageSnapshot().peaks, UsageCounts{});
        // Zero peaks add no entries, yet the mistyped object gives way to an empty one.
        counters.recordPeaks(0, 0, 0);
        QCOMPARE(settings.integerObject(QStringLiteral("usage.peaks")), std::optional<Counts>(Counts{}));
        counters.recordPeaks(2, 3, 4);
        // Each peak keeps its own maximum: projects stay at 2, sessions rise from 3 to 5, panes
        // stay at 4.
        counters.recordPeaks(1, 5, 4);
        QCOMPARE(settings.integerObject(QStringLiteral("usage.peaks")),
                 std::optional<Counts>(Counts{{"projects", 2}, {"sessions", 5}, {"panes", 4}}));
    }

    void sessionRunTimes() {
        Rig rig;
        UsageCounters counters(rig.settings, rig.options());
        const Date now = dateFromSeconds(rig.clock);
        counters.recordSessionSeconds(SessionKind::claude, dateFromSeconds(rig.clock - 10));
        counters.recordSessionSeconds(SessionKind::claude, dateFromSeconds(rig.clock - 2.5));
        counters.recordSessionSeconds(SessionKind::codex, dateFromSeconds(rig.clock - 2'592'000));  // 30 days
        counters.recordSessionSeconds(SessionKind::shell, dateFromSeconds(rig.clock + 60));        // the future
        counters.recordSessionSeconds(SessionKind::shell, now);
        // 10 + 2.5 seconds make 12.5 for claude. The 30-day run, the start 60 seconds ahead and
        // the zero-length run leave no entry at all.
        QCOMPARE(counters.usageSnapshot().sessionSeconds, (UsageSeconds{{"claude", 12.5}}));
    }

    // Time in front counts by stretch: from activation to deactivation or a
    // snapshot; four hours or more is dropped whole.
    void activeTime() {
        Rig rig;
        UsageCounters counters(rig.settings, rig.options());
        // Starting while in front opens the first stretch without becameActive(); its three hours
        // stay below the limit.
        counters.startUsageTracking();
        rig.clock += 10'800;
        rig.active = false;
        counters.flushActiveTime();
        QCOMPARE(counters.usageSnapshot().activeSeconds, 10'800.0);

        rig.active = true;
        counters.becameActive();
        // Exactly four hours, so the limit itself is already too long.
        rig.clock += 14'400;
        rig.active = false;
        counters.flushActiveTime();
        QCOMPARE(counters.usageSnapshot().activeSeconds, 10'800.0);

        // Inactive: nothing runs, nothing is added.
        rig.clock += 100;
        QCOMPARE(counters.usageSnapshot().activeSeconds, 10'800.0);

        // A snapshot while in front counts the running stretch and starts anew.
        rig.active = true;
        counters.becameActive();
        rig.clock += 30;
        QCOMPARE(counters.usageSnapshot().activeSeconds, 10'830.0);
        // Only these 5 seconds are added, giving 10,835; had the snapshot left the old stretch
        // running, its 30 would count twice and give 10,865.
        rig.clock += 5;
        rig.active = false;
        counters.flushActiveTime();
        QCOMPARE(counters.usageSnapshot().activeSeconds, 10'835.0);
    }
};

ORVANE_APP_TEST(UsageCountersTest);
#include "usage_counters_test.moc"
