/*
 * Checks the tour's miniature pictures: that they paint at a usable size, that only the translated
 * texts follow the language, and that the review picture shows the right counts and colours. Two
 * tests walk one table of factories and build fresh widgets from it, while the others construct
 * the widget they need directly. Text checks read drawnTexts(); ink and colour checks grab the
 * widget into an image and count pixels. The language is global state, so it is set to English
 * before and after each test.
 */
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

#include "app/settings/tour_mocks.hpp"
#include "app/settings/tour_step_parts.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

namespace {

// Pairs a label for failure messages with a factory, so that a test can build the same mock under
// one language and then again under another.
struct Mock {
    const char* name;
    std::function<std::unique_ptr<TourMock>()> make;
};

// The table holds factories and not widgets, because a QWidget needs an application object and
// none exists yet when this static array is initialised. The language test pairs entries by their
// index here.
const Mock kMocks[] = {
    {"sidebar", [] { return std::make_unique<SidebarMock>(); }},
    {"layout", [] { return std::make_unique<LayoutMock>(); }},
    {"dropSplit", [] { return std::make_unique<DropSplitMock>(); }},
    {"palette", [] { return std::make_unique<PaletteMock>(); }},
    {"radar", [] { return std::make_unique<RadarMock>(); }},
    {"shipped", [] { return std::make_unique<ShippedMock>(); }},
    {"remote", [] { return std::make_unique<RemoteMock>(); }},
    {"quota", [] { return std::make_unique<QuotaMock>(); }},
    {"menuBar", [] { return std::make_unique<MenuBarMock>(); }},
    {"review", [] { return std::make_unique<ReviewMock>(); }},
    {"resume", [] { return std::make_unique<ResumeMock>(); }},
    {"servers", [] { return std::make_unique<ServersMock>(); }},
};

// How many pixels the widget paints.
int inked(QWidget& widget) {
    // grab() renders the widget without showing it. Any alpha above 0 counts, so a faint
    // translucent wash weighs as much as solid ink.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

}  // namespace

class TourMocksTest : public QObject {
    Q_OBJECT
private slots:
    void init() { L10n::setLanguage(AppLanguage::en); }
    void cleanup() { L10n::setLanguage(AppLanguage::en); }

    // Each draws at its fixed size, fits the pages' band, and takes no input.
    void everyMockDrawsAtItsSize() {
        for (const Mock& mock : kMocks) {
            auto view = mock.make();
            QVERIFY2(view->width() > 0 && view->height() > 0, mock.name);
            QVERIFY2(view->height() <= TourStep::kIllustrationHeight, mock.name);
            // More than 100 painted pixels is a floor against an empty picture, not a measure of
            // what is drawn.
            QVERIFY2(inked(*view) > 100, mock.name);
            QVERIFY2(view->testAttribute(Qt::WA_TransparentForMouseEvents), mock.name);
            // Two calls in a row must agree, so reading the texts may neither append to an earlier
            // list nor depend on something that changes, such as the time.
            QCOMPARE(view->drawnTexts(), view->drawnTexts());
        }
        QCOMPARE(ReviewMock().size(), QSize(380, 150));
        QCOMPARE(ServersMock().width(), 380);
        QCOMPARE(ResumeMock().width(), 380);
        QCOMPARE(SidebarMock().width(), 236);
        QCOMPARE(LayoutMock().height(), 176);
    }

    // Sample texts are literals; only the named keys follow the language.
    void onlyTheLocalisedTextsFollowTheLanguage() {
        std::vector<QStringList> english;
        // Collected while English is still set. The widget is destroyed at the end of the
        // statement, so nothing built in English lives into the French pass.
        for (const Mock& mock : kMocks) english.push_back(mock.make()->drawnTexts());
        L10n::setLanguage(AppLanguage::fr);
        // The English forms of the texts that are allowed to change. The language is named in each
        // lookup because the current one is already French.
        const QStringList localised = {
            QString::fromStdString(L10n::t(AppLanguage::en, "palette.placeholder")),
            QString::fromStdString(L10n::t(AppLanguage::en, "tour.remote.approve")),
            QString::fromStdString(L10n::t(AppLanguage::en, "tour.remote.deny")),
            QString::fromStdString(L10n::t(AppLanguage::en, "tour.flow.menubar")),
            QString::fromStdString(L10n::t(AppLanguage::en, "tour.resume.mock.question")),
            QString::fromStdString(L10n::t(AppLanguage::en, "tour.resume.mock.blocked")),
            QString::fromStdString(L10n::t(AppLanguage::en, "notif.action.approve")),
            QString::fromStdString(L10n::t(AppLanguage::en, "notif.action.deny")),
        };
        int changed = 0;
        for (std::size_t i = 0; i < std::size(kMocks); ++i) {
            const QStringList french = kMocks[i].make()->drawnTexts();
            // Equal lengths make the comparison index by index meaningful and keep english[i][t]
            // in range.
            QCOMPARE(french.size(), english[i].size());
            for (qsizetype t = 0; t < french.size(); ++t) {
                if (french[t] == english[i][t]) continue;
                ++changed;
                QVERIFY2(localised.contains(english[i][t]), qPrintable(english[i][t]));
            }
        }
        // The loop alone would also pass if no text followed the language at all, so a minimum of
        // changes is required. A text drawn in two mocks counts twice.
        QVERIFY(changed >= 6);
        // The phone page speaks French in every language.
        const QStringList remote = RemoteMock().drawnTexts();
        QVERIFY(remote.contains(QStringLiteral("où en est le build ?")));
        QVERIFY(remote.contains(QStringLiteral("TOI")));
        QVERIFY(ServersMock().drawnTexts().contains(QStringLiteral("+2")));
    }

    // "DiffView" adds only; the first file's name is cut at its beginning.
    void reviewShowsItsCountsAndCutsNamesAtTheStart() {
        const QStringList texts = ReviewMock().drawnTexts();
        QVERIFY(texts.contains(QStringLiteral("+96")));
        QVERIFY(texts.contains(QStringLiteral("-6")));
        QVERIFY(texts.contains(QStringLiteral("-2")));
        QVERIFY(!texts.contains(QStringLiteral("-0")));
        const qsizetype diffView = texts.indexOf(QStringLiteral("DiffView.cpp"));
        QVERIFY(diffView >= 0);
        // The count is expected directly before the name in the list, which ties +96 to this file
        // and not to some other row.
        QCOMPARE(texts.at(diffView - 1), QStringLiteral("+96"));
        bool cut = false;
        for (const QString& text : texts) {
            // U+2026 is the ellipsis: "…Controller.cpp" sets cut, a name shown in full leaves it
            // false. If several texts end this way, the last one decides.
            if (text.endsWith(QStringLiteral("Controller.cpp"))) cut = text.startsWith(QChar(0x2026));
        }
        QVERIFY(cut);
    }

    // Only "true" of the removed line and "false" of the first added line
    // carry the strong background: look at the colour under each.
    void onlyTheTwoWordsAreMarked() {
        ReviewMock mock;
        const QImage image = mock.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The rows where the strong mark of `tone` shows: over the line's own
        // faint background of the same colour.
        auto markedRows = [&](const Color& tone) {
            const QColor panel = TourPaint::color(TourPaint::mockPanel);
            auto over = [](double base, double top, double a) { return base * (1 - a) + top * a; };
            // The mark lies on top of the line's own wash, so the tone is blended twice: 10% over
            // the panel, then 26% over that. With a panel channel of 0.2 and a tone channel of 1.0
            // this gives 0.28 and then 0.4672.
            const QColor expected = QColor::fromRgbF(
                float(over(over(panel.redF(), tone.red, 0.1), tone.red, 0.26)),
                float(over(over(panel.greenF(), tone.green, 0.1), tone.green, 0.26)),
                float(over(over(panel.blueF(), tone.blue, 0.1), tone.blue, 0.26)));
            QList<int> rows;
            for (int y = 0; y < image.height(); ++y) {
                int count = 0;
                for (int x = 170; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Three steps per channel leave room for rounding while the painter blends.
                    if (std::abs(c.red() - expected.red()) <= 3 && std::abs(c.green() - expected.green()) <= 3 &&
                        std::abs(c.blue() - expected.blue()) <= 3) {
                        ++count;
                    }
                }
                // A row needs four matching pixels, so a stray blended pixel at the edge of a
                // letter does not make it count.
                if (count >= 4) rows.append(y);
            }
            return rows;
        };
        const QList<int> red = markedRows(Theme::red);
        const QList<int> green = markedRows(Theme::green);
        QVERIFY(!red.isEmpty());
        QVERIFY(!green.isEmpty());
        // One line each: the second added line is not marked.
        QVERIFY(red.last() - red.first() < 14);
        // Rows 40 to 53 would give 13 and pass; a mark on a further line would stretch the span
        // beyond that.
        QVERIFY(green.last() - green.first() < 14);
        // The removed line is drawn above the added one.
        QVERIFY(green.first() > red.last());
    }
};

ORVANE_APP_TEST(TourMocksTest);

#include "tour_mocks_test.moc"
