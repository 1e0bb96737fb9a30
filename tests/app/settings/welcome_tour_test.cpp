/*
 * Drives the welcome tour as a user would, with keys and clicks on a real window, and checks the
 * page changes, the frame around the pages and the pages that report on the system. A Rig shows
 * one tour and counts how often it reports its end. Answers from outside enter through
 * WelcomeTourSources: one test scripts the notification status, another passes a real ToolsManager
 * that scans shell scripts in a temporary home. Pages run from 0 to 12, and page() gives the
 * current one, so goTo comes before a cast to a page's type.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

#include <deque>

#include "app/agents/tools_manager.hpp"
#include "app/settings/tool_status_row.hpp"
#include "app/settings/tour_step_parts.hpp"
#include "app/settings/tour_system_pages.hpp"
#include "app/settings/welcome_tour.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/small_spinner.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;
using namespace orvane::testing;

namespace {

// A tour in a window of the program's size, counting its ends.
struct Rig {
    // Sizes the window first so that the tour can take its whole area, then shows it and runs the
    // pending events, so that tests start from a settled layout. The callback captures this, so a
    // Rig has to stay where it was built.
    explicit Rig(WelcomeTourSources sources = {}) {
        window.resize(1300, 820);
        tour = new WelcomeTour(std::move(sources), [this] { ++finished; }, &window);
        tour->setGeometry(window.rect());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
    }
    // Keys are sent to the window and not to the tour, so tests need not care which child has the
    // focus.
    void key(Qt::Key key) { QTest::keyClick(&window, key); }
    [[nodiscard]] int step() const { return tour->navigation().step; }
    // Asks for the dot's rectangle at the moment of the click, because the rectangles change with
    // the step: the current dot is 20 wide, another one 6.
    void clickDot(int index) {
        QTest::mouseClick(tour->dots(), Qt::LeftButton, {}, tour->dots()->dotRect(index).center());
    }

    QWidget window;
    WelcomeTour* tour = nullptr;
    int finished = 0;
};

// The title's top in the tour, on a feature page.
int titleTop(WelcomeTour& tour) {
    // A page of another type gives -1. For a feature page, mapTo turns the title's own origin into
    // tour coordinates, so that values from different pages can be compared.
    auto* step = dynamic_cast<TourStep*>(tour.page());
    if (step == nullptr) return -1;
    return step->title()->mapTo(&tour, QPoint(0, 0)).y();
}

// Source of a stub tool: it prints the version when the first argument is --version. Any other
// call prints nothing and still exits with 0.
QByteArray versionTool(const QByteArray& version) {
    return "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version + "'; fi\n";
}

}  // namespace

class WelcomeTourTest : public QObject {
    Q_OBJECT
private slots:
    void init() { L10n::setLanguage(AppLanguage::en); }

    // The card, the dots and the chrome of the first and the last page.
    void frameFollowsThePage() {
        Rig rig;
        QCOMPARE(rig.tour->cardRect().size(), QSize(760, 560));
        QCOMPARE(rig.step(), 0);
        QCOMPARE(rig.tour->dots()->current(), 0);
        QCOMPARE(rig.tour->dots()->dotRect(0).size(), QSize(20, 6));
        // Index 12 is the last of thirteen dots. It is small here and takes the wide 20 by 6 shape
        // once page 12 is current, further down.
        QCOMPARE(rig.tour->dots()->dotRect(12).size(), QSize(6, 6));
        QVERIFY(!rig.tour->backButton()->isEnabled());
        // On the first page the back button is disabled but keeps its place. isVisibleTo asks
        // whether the button would show if the tour did, so the answer does not hang on the
        // window.
        QVERIFY(rig.tour->backButton()->isVisibleTo(rig.tour));
        QVERIFY(rig.tour->skipButton()->isVisibleTo(rig.tour));
        QCOMPARE(rig.tour->primaryButton()->text(), QStringLiteral("Next"));
        rig.tour->goTo(12);
        QCOMPARE(rig.tour->primaryButton()->text(), QStringLiteral("Start using Orvane"));
        QVERIFY(!rig.tour->skipButton()->isVisibleTo(rig.tour));
        QVERIFY(rig.tour->backButton()->isEnabled());
        QCOMPARE(rig.tour->dots()->current(), 12);
        QCOMPARE(rig.tour->dots()->dotRect(12).size(), QSize(20, 6));
        QCOMPARE(rig.finished, 0);
    }

    // Return, Escape, the arrows and the dots, page by page.
    void keysAndDotsTurnThePages() {
        Rig rig;
        // Left on page 0 must neither go below 0 nor wrap round to the end.
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.step(), 0);
        rig.key(Qt::Key_Right);
        QCOMPARE(rig.step(), 1);
        QVERIFY(rig.tour->navigation().forward);
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.step(), 2);
        // Jumping from 9 to 5 counts as going backward even though a dot and not the back button
        // caused it, and gives a negative enter offset.
        rig.tour->goTo(9);
        rig.clickDot(5);
        QCOMPARE(rig.step(), 5);
        QVERIFY(!rig.tour->navigation().forward);
        QCOMPARE(rig.tour->navigation().enterOffset(), -44.0);
        // The dot of the page already shown is no move.
        rig.clickDot(5);
        QCOMPARE(rig.step(), 5);
        rig.tour->backButton()->click();
        QCOMPARE(rig.step(), 4);
        rig.tour->goTo(12);
        // On the last page Right has nowhere to go and Escape does not end the tour, unlike on the
        // pages before it.
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Escape);
        QCOMPARE(rig.step(), 12);
        QCOMPARE(rig.finished, 0);
        // The backdrop closes nothing.
        QTest::mouseClick(rig.tour, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(rig.finished, 0);
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.finished, 1);
        // Once: a second press while it fades changes nothing.
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.finished, 1);
    }

    void skipAndEscapeEndTheTourBeforeTheLastPage() {
        // The first page, one in the middle and the last one that can still be skipped. Escape and
        // the button get a Rig each, because a tour that has ended does not report its end again.
        for (int page : {0, 6, 11}) {
            Rig escape;
            escape.tour->goTo(page);
            escape.key(Qt::Key_Escape);
            QCOMPARE(escape.finished, 1);
            Rig skip;
            skip.tour->goTo(page);
            skip.tour->skipButton()->click();
            QCOMPARE(skip.finished, 1);
        }
    }

    // Every feature page gives its picture the same band, so the titles
    // line up whatever the picture's height or the body's length.
    void featurePagesLineUpTheirTitles() {
        Rig rig;
        // Filled on page 1; pages 2 to 10 are compared with it, so the test fixes no pixel
        // position of its own.
        std::optional<int> top;
        for (int page = 1; page <= 10; ++page) {
            rig.tour->goTo(page);
            auto* step = dynamic_cast<TourStep*>(rig.tour->page());
            QVERIFY2(step != nullptr, qPrintable(QString::number(page)));
            QCOMPARE(step->illustrationBand().height(), 240);
            const QRect picture = step->illustration()->geometry();
            const QRect band = step->illustrationBand();
            if (picture.height() <= band.height()) {
                // One pixel of slack, because QRect::center works in whole pixels and an odd
                // height cannot sit exactly in the middle of an even band.
                QVERIFY(qAbs(picture.center().y() - band.center().y()) <= 1);
            } else {
                // A taller one spills, but stops short of the title.
                QVERIFY(picture.bottom() <= band.bottom() + 8);
                // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the
                // picture. It must lie above the title, which leaves at least one row empty.
                QVERIFY(picture.bottom() + 1 < step->title()->y());
            }
            const int title = titleTop(*rig.tour);
            if (!top) top = title;
            QCOMPARE(title, *top);
            QVERIFY(!step->title()->text().isEmpty());
        }
        rig.tour->goTo(8);
        QCOMPARE(dynamic_cast<TourStep*>(rig.tour->page())->title()->text(), QStringLiteral("Read the diff without leaving"));
    }

    // Page 12 by status: a spinner until read, then the badge, the Allow
    // button, the settings button with the hint, or the unavailable line.
    void notificationPageFollowsTheStatus() {
        // Scripted replies. A read takes the front one and drops it, except for the last, which
        // stays and answers further reads. The deque must not be empty when a read comes, since
        // front() would then be undefined.
        std::deque<std::optional<NotificationStatus>> answers{NotificationStatus::authorized};
        int reads = 0;
        int opened = 0;
        WelcomeTourSources sources;
        sources.readNotificationStatus = [&]() -> std::optional<NotificationStatus> {
            ++reads;
            auto next = answers.front();
            if (answers.size() > 1) answers.pop_front();
            return next;
        };
        sources.openNotificationSettings = [&] { ++opened; };
        Rig rig(std::move(sources));
        rig.tour->goTo(12);
        auto* page = qobject_cast<TourPermissionsPage*>(rig.tour->page());
        QVERIFY(page != nullptr);
        // The first read may come only after goTo has returned, so it is awaited; the later ones
        // are checked at once.
        QTRY_COMPARE(reads, 1);
        QVERIFY(page->grantedBadge()->isVisibleTo(page));
        QVERIFY(!page->allowButton()->isVisibleTo(page));
        QVERIFY(!page->deniedHint()->isVisibleTo(page));

        answers = {NotificationStatus::denied};
        // Plays the user returning from the system settings: emitting the application's signal by
        // hand makes the page read the status again, which takes reads from 1 to 2.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(reads, 2);
        QVERIFY(page->openSettingsButton()->isVisibleTo(page));
        QVERIFY(page->deniedHint()->isVisibleTo(page));
        QVERIFY(!page->grantedBadge()->isVisibleTo(page));
        page->openSettingsButton()->click();
        QCOMPARE(opened, 1);

        // Two replies for two reads: the activation takes notDetermined as read 3 and brings up
        // the Allow button, and the click on it takes authorized as read 4.
        answers = {NotificationStatus::notDetermined, NotificationStatus::authorized};
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(page->allowButton()->isVisibleTo(page));
        page->allowButton()->click();
        QCOMPARE(reads, 4);
        QVERIFY(page->grantedBadge()->isVisibleTo(page));

        // No service: a line says so, and nothing spins or offers a button.
        answers = {std::nullopt};
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(page->unavailableLine()->isVisibleTo(page));
        QVERIFY(!page->spinner()->isVisibleTo(page));
        QVERIFY(!page->allowButton()->isVisibleTo(page));
        QVERIFY(!page->openSettingsButton()->isVisibleTo(page));
        QVERIFY(!page->deniedHint()->isVisibleTo(page));
    }

    // Before the first read answers the card spins; a desktop without a
    // reader never finds a service and says so instead of spinning.
    void notificationPageWithoutAReader() {
        Rig rig;
        rig.tour->goTo(12);
        auto* page = qobject_cast<TourPermissionsPage*>(rig.tour->page());
        QVERIFY(page != nullptr);
        QTRY_VERIFY(rig.tour->notificationStatusRead());
        QVERIFY(page->unavailableLine()->isVisibleTo(page));
        QVERIFY(!page->spinner()->isVisibleTo(page));

        // This window is never shown and no events run between goTo and the checks, so the state
        // before the first read can be seen. The tour is declared after its parent window and so
        // destroyed first; in the other order the parent would try to delete an object on the
        // stack.
        QWidget window;
        WelcomeTour fresh({}, [] {}, &window);
        fresh.goTo(12);
        auto* waiting = qobject_cast<TourPermissionsPage*>(fresh.page());
        QVERIFY(!fresh.notificationStatusRead());
        QVERIFY(waiting->spinner()->isVisibleTo(waiting));
        QVERIFY(!waiting->unavailableLine()->isVisibleTo(waiting));
    }

    // Page 11 over the real tools manager and stub tools: Claude and Codex
    // installed but signed out show "Not connected" and no connect action,
    // Gemini is missing; without npm the warning shows and Install is off.
    void toolsPageShowsTheScannedTools() {
        TemporaryHome home;
        QVERIFY(home.isValid());
        const QString bin = home.path("bin");
        QVERIFY(QDir().mkpath(bin));
        // The bin folder will be the whole PATH, so sh and head have to be linked into it. npm is
        // left out on purpose, as the warning checked below depends on its absence.
        QVERIFY(QFile::link(QStringLiteral("/bin/sh"), bin + "/sh"));
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("head")), bin + "/head"));
        writeFile(bin + "/claude", versionTool("2.0.14 (Claude Code)"), true);
        writeFile(bin + "/codex", versionTool("codex-cli 0.46.0"), true);
        // A login bash reads the system-wide profile before the user's own, and that may extend
        // PATH. Setting it again here narrows it back to the stub folder, so tools installed on
        // the machine are not found.
        const QByteArray profile = "PATH='" + QFile::encodeName(bin) + "'; export PATH\n";
        writeFile(home.path("home") + "/.bash_profile", profile);
        // The function refers to home and bin, so both must outlive the manager; being declared
        // earlier, they are destroyed later.
        ToolsManager tools([&] {
            ToolsInputs in;
            in.loginShell = "/bin/bash";
            in.homeFolder = home.path("home").toStdString();
            in.processEnvironment = {"HOME=" + home.path("home").toStdString(), "PATH=" + bin.toStdString()};
            return in;
        });
        AppStore::Services services;
        services.dataFolder = home.dataFolder();
        services.sessionInputs = [&] { return testSessionInputs(home.path("home")); };
        services.applicationActive = [] { return false; };
        services.captureLoginEnvironment = false;
        services.followApplicationState = false;
        AppStore store(services);
        WelcomeTourSources sources;
        // The sources carry plain pointers. The manager and the store are declared before the Rig,
        // so the tour is gone before they are.
        sources.tools = &tools;
        sources.store = &store;
        Rig rig(std::move(sources));
        rig.tour->goTo(11);
        auto* page = qobject_cast<TourToolsPage*>(rig.tour->page());
        QVERIFY(page != nullptr);
        QCOMPARE(page->rows().size(), std::size_t{3});
        // Unknown npm is no warning; every row is still being detected.
        QVERIFY(!page->npmWarning()->isVisibleTo(page));
        QVERIFY(page->rows()[0]->spinner()->isVisibleTo(page->rows()[0]));
        QCOMPARE(page->rows()[0]->detailLabel()->text(), QStringLiteral("detecting…"));

        // The spy exists before the click, so that even a scan that ends quickly is not missed.
        // The long limit allows for real shells being started.
        QSignalSpy scanned(&tools, &ToolsManager::probeFinished);
        page->rescanButton()->click();
        QVERIFY(scanned.wait(30000));
        // false means npm was looked for and not found, which differs from nullopt, not known yet.
        // The warning belongs to false alone: it is absent before the scan and again while the
        // next one runs.
        QCOMPARE(tools.npmAvailable(), std::optional<bool>(false));
        QVERIFY(page->npmWarning()->isVisibleTo(page));
        // Rows keep the order of AgentTool::all(), which is why rows()[2] is compared with
        // all()[2] below.
        ToolStatusRow* claude = page->rows()[0];
        // The version text and the sign-in state may settle after probeFinished, so both are
        // polled.
        QTRY_COMPARE(claude->detailLabel()->text(), QStringLiteral("2.0.14 (Claude Code)"));
        QTRY_VERIFY(claude->notConnectedLabel()->isVisibleTo(claude));
        QVERIFY(!claude->connectButton()->isVisibleTo(claude));
        QVERIFY(!claude->installButton()->isVisibleTo(claude));
        ToolStatusRow* gemini = page->rows()[2];
        QCOMPARE(gemini->detailLabel()->text().toStdString(), std::string(AgentTool::all()[2].installCommand));
        QVERIFY(gemini->installButton()->isVisibleTo(gemini));
        // Without npm the button stays in view but is off, and the detail text still gives the
        // command to run.
        QVERIFY(!gemini->installButton()->isEnabled());
        QVERIFY(!gemini->notConnectedLabel()->isVisibleTo(gemini));
        // A second scan empties npm at once, so the warning goes while it runs.
        QSignalSpy finished(&tools, &ToolsManager::probeFinished);
        page->rescanButton()->click();
        QVERIFY(!page->npmWarning()->isVisibleTo(page));
        QVERIFY(finished.wait(30000));
        QVERIFY(page->npmWarning()->isVisibleTo(page));
        // Work on the global pool may still be using the temporary home, so it has to end before
        // the objects above are destroyed.
        QThreadPool::globalInstance()->waitForDone();
    }
};

ORVANE_APP_TEST(WelcomeTourTest);

#include "welcome_tour_test.moc"
