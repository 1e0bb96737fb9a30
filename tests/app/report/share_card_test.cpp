/*
 * Checks the share card in two ways: as an exported PNG, whose size and pixels are read, and as a
 * list of texts and fills painted on a RecordingDevice. week() and story() make a report from just
 * agent time and wall time, and the other figures stay fixed. The layouts under test follow from
 * those two: 5 h of agents in 2 h gives back 3 h and shows the compare bar, while 1.5 h in 1 h
 * gives back half an hour and does not.
 */
#include "app/report/share_card.hpp"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

#include "app/ui/colors.hpp"
#include "core/foundation/time.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/report/recording_device.hpp"

using orvane::ShippedCardFormat;
using orvane::ShippedReport;
using orvane::ShippedStory;
using orvane::testing::RecordingDevice;

namespace {

// Monday 2 March 2026, 00:00 UTC.
constexpr double kMonday = 1772409600;

// A week of `agent` seconds of agent time in `wall` of wall clock, with a
// peak of three agents, a long stretch and a day that carried the week.
ShippedReport week(double agent, double wall) {
    // kMonday is the week's first day, so index 2 in the daily and heatmap arrays is Wednesday.
    // The peak, two days and 15 hours later, falls in the same hour as the heatmap entry.
    ShippedReport r(orvane::dateFromSeconds(kMonday));
    r.agentSeconds = agent;
    r.wallClockSeconds = wall;
    r.secondsByKind = {{"claude", agent}};
    r.maxConcurrency = 3;
    r.peakConcurrencyAt = kMonday + 86400 * 2 + 15 * 3600;
    r.longestSessionSeconds = 2 * 3600;
    r.sessions = 4;
    r.prompts = 1234;
    r.toolCalls = 321;
    r.outputTokens = 45000;
    // All agent time lies on the third day, which is what produces the "Wednesday carried" moment.
    r.dailySeconds = {0, 0, agent, 0, 0, 0, 0};
    r.heatmap[2][15] = 3600;
    r.git = {7, 3, 12345, 678};
    return r;
}

// The 5 and the true appear on the card as "5 days running" and "Personal best".
ShippedStory story(double agent, double wall) { return ShippedStory{week(agent, wall), 5, true}; }

// Fixed language and zone, so the expected words and weekdays don't depend on the machine.
const orvane::ShareCard::Context kContext{orvane::AppLanguage::en, orvane::TimeZone::utc()};

// The device stays on the heap because its engine points back to it, so it must not move. The
// painter is ended before the device is handed out.
std::unique_ptr<RecordingDevice> record(const ShippedStory& s, ShippedCardFormat format) {
    auto device = std::make_unique<RecordingDevice>(orvane::ShareCard::cardSize(format).toSize());
    QPainter painter(device.get());
    orvane::ShareCard::paint(painter, s, format, kContext);
    painter.end();
    return device;
}

// Compares only the start of each text run, so the rest of a moment's wording may change.
int countStartingWith(const QStringList& strings, const QString& prefix) {
    int n = 0;
    for (const QString& s : strings) n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

}  // namespace

class ShareCardTest : public QObject {
    Q_OBJECT
private slots:
    // The pixel sizes stand for cards of 1200 by 630 and 1080 by 1350 points.
    void exportsPngsOfExactlyTwiceTheCardSize() {
        struct Case {
            ShippedCardFormat format;
            QSize pixels;
        };
        for (const Case& c : {Case{ShippedCardFormat::landscape, {2400, 1260}},
                              Case{ShippedCardFormat::portrait, {2160, 2700}}}) {
            const QByteArray png = orvane::ShareCard::renderPNG(story(5 * 3600, 2 * 3600), c.format, kContext);
            QVERIFY(png.startsWith("\x89PNG"));
            QImage image;
            QVERIFY(image.loadFromData(png, "PNG"));
            QCOMPARE(image.size(), c.pixels);
            // Dark whatever the palette: the bottom-right corner is the ink,
            // the top-left a touch of the accent's glow over it.
            const QColor corner = image.pixelColor(image.width() - 2, image.height() - 2);
            // Lightness runs from 0 to 255, so below 20 is close to black.
            QVERIFY(corner.lightness() < 20);
            QCOMPARE(corner.alpha(), 255);
            const QColor glow = image.pixelColor(4, 4);
            QVERIFY(glow.green() > corner.green());
        }
    }

    void aWeekOfParallelAgentsLeadsWithTheTimeGivenBack() {
        const ShippedStory s = story(5 * 3600, 2 * 3600);
        // The named pointers keep the devices alive for the references below.
        const auto landscapeCard = record(s, ShippedCardFormat::landscape);
        const auto portraitCard = record(s, ShippedCardFormat::portrait);
        const RecordingDevice& landscape = *landscapeCard;
        const RecordingDevice& portrait = *portraitCard;
        for (const RecordingDevice* card : {&landscape, &portrait}) {
            QVERIFY(card->has("My agents"));
            QVERIFY(card->has("My time"));
            QVERIFY(card->has("TIME GIVEN BACK BY PARALLELISM"));
            QVERIFY(card->has("Orvane"));
            QVERIFY(card->has("Shipped"));
            // last() also fixes the order: the address is the last text painted.
            QVERIFY(card->strings().last().endsWith("orvane.app"));
            QVERIFY(card->has("5 days running"));
            QVERIFY(card->has("Personal best"));
        }
        // 5 h over 2 h is ×2.5. Beside the compare bar only the portrait card spells the factor
        // out.
        QVERIFY(portrait.has(QStringLiteral("×2.5 in parallel")));
        QVERIFY(!landscape.has(QStringLiteral("×2.5 in parallel")));
        // The you bar is 40 % of the agents' bar on both cards.
        for (const auto& [card, width] : {std::pair{&landscape, 220.0}, std::pair{&portrait, 430.0}}) {
            // 2 h of 5 h is 0.4, so the you bar is 88 points wide beside 220 and 172 beside 430.
            const auto agents = card->fillsOf(orvane::qColor(orvane::Theme::accent));
            const auto you = card->fillsOf(orvane::withOpacity(orvane::Theme::textSecondary, 0.55));
            QCOMPARE(you.size(), std::size_t{1});
            // Other parts of the card may be filled with the accent too, so one fill of the right
            // width is enough. The you colour must occur exactly once.
            QVERIFY(std::any_of(agents.begin(), agents.end(), [&](const QRectF& r) { return qFuzzyCompare(r.width(), width); }));
            QCOMPARE(you.front().width(), width * 0.4);
        }
    }

    void theLandscapeCardShowsTwoMomentsThePortraitCardThree() {
        const ShippedStory s = story(5 * 3600, 2 * 3600);
        // The story itself offers three moments, so a landscape card with two has left one out by
        // its layout and not for lack of data.
        QCOMPARE(s.moments(kContext.language, kContext.zone).size(), std::size_t{3});
        const QStringList moments = {"Peak", "2h straight", "Wednesday carried"};
        const auto shown = [&](const RecordingDevice& card) {
            int n = 0;
            for (const QString& m : moments) n += countStartingWith(card.strings(), m);
            return n;
        };
        QCOMPARE(shown(*record(s, ShippedCardFormat::landscape)), 2);
        QCOMPARE(shown(*record(s, ShippedCardFormat::portrait)), 3);
    }

    void aWeekWithoutTimeGivenBackHasNoCompareBar() {
        // 1 h 30 of agents in 1 h: ×1.5, but less than an hour given back.
        const auto portraitCard = record(story(5400, 3600), ShippedCardFormat::portrait);
        const RecordingDevice& portrait = *portraitCard;
        QVERIFY(!portrait.has("My agents"));
        QVERIFY(portrait.has(QStringLiteral("×1.5 in parallel")));
        QVERIFY(!record(story(5400, 3600), ShippedCardFormat::landscape)->has("My agents"));
        // Without commits the portrait row has two stats.
        ShippedStory quiet = story(5400, 3600);
        // Clears the commits and the line counts together.
        quiet.report.git = {};
        const auto quietCard = record(quiet, ShippedCardFormat::portrait);
        const RecordingDevice& card = *quietCard;
        QVERIFY(card.has("prompts"));
        QVERIFY(card.has("tokens generated"));
        QVERIFY(!card.has("lines added"));
        // The counter-check: the same week with its git figures does show the stat, so its absence
        // above comes from the missing commits.
        QVERIFY(record(story(5400, 3600), ShippedCardFormat::portrait)->has("lines added"));
    }
};

ORVANE_APP_TEST(ShareCardTest);
#include "share_card_test.moc"
