/*
 * Drives the sidebar through real widgets and a real AppStore, and checks both the store's state
 * and what the view shows. A test typically builds a store in a temporary home, hands the view a
 * set of sources with a fixed clock, a scripted folder chooser and a scripted drag origin, then
 * clicks, types or sends events. Changes travel from the controls into the store and from the
 * store back to the view, so several checks follow a call with no event loop turn between. The
 * store is declared before the view that refers to it, so it is destroyed after it.
 */
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>
#include <limits>
#include <memory>

#include "app/agents/tools_manager.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_menus.hpp"
#include "app/sidebar/mini_gauge.hpp"
#include "app/sidebar/nav_row.hpp"
#include "app/sidebar/project_section.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "app/sidebar/sidebar_width.hpp"
#include "app/store/app_store.hpp"
#include "app/store/live_value.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/quota_gauge_bar.hpp"
#include "app/ui/session_drag.hpp"
#include "app/workspace/pane_view.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/drag_text.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// The single point in time for these tests: sources() reports it as now and quota() counts reset
// times from it, so whether a window has reset depends only on the offset given.
const Date kNow = dateFromSeconds(1'800'000'000);

// Builds a quota window whose reset lies resetsIn seconds after kNow. A negative offset puts the
// reset in the past, so -60 is a window that reset a minute ago, and nullopt leaves it without a
// reset time.
QuotaWindow quota(double percent, std::optional<double> resetsIn = 3600,
                  QuotaWindow::Kind kind = QuotaWindow::Kind::session,
                  QuotaWindow::Provider provider = QuotaWindow::Provider::claude,
                  std::optional<std::string> model = std::nullopt) {
    std::optional<Date> at;
    if (resetsIn) at = orvane::testing::plus(kNow, *resetsIn);
    return {provider, kind, percent, at, std::move(model)};
}

// Lists the navigation rows by object name with the first seven characters cut off. isVisibleTo()
// asks whether a row would show if the view did, so this also works on a view that was never
// shown, where isVisible() is false for every row.
QStringList rowNames(const SidebarView& view) {
    QStringList out;
    for (auto* row : view.findChildren<NavRow*>()) {
        if (row->isVisibleTo(&view)) out << row->objectName().mid(7);
    }
    return out;
}

// A drag event from this process (or, with no source, from another one).
template <typename Event>
std::unique_ptr<Event> dragEvent(QMimeData* mime, QWidget* target) {
    // The event sits at the middle of the target and is sent by hand, with no QDrag running, so it
    // has no source of its own; the injected dragSource answers for it. It keeps only a pointer to
    // the mime data, which must outlive it.
    return std::make_unique<Event>(QPoint(target->width() / 2, target->height() / 2), Qt::MoveAction, mime,
                                   Qt::LeftButton, Qt::NoModifier);
}

}  // namespace

// One temporary home serves the whole run, while each test makes its own store and views. Folders
// created by one test stay for the next; init() resets the state file, the drag origin and the
// chooser's answers.
class SidebarViewTest : public QObject {
    Q_OBJECT
private:
    // Optional so that the home is created in initTestCase() and removed in cleanupTestCase(),
    // instead of living as long as the test object.
    std::optional<orvane::testing::TemporaryHome> home_;
    // What the injected drag source answers: our own drag, or another program's.
    const QObject* dragOrigin_ = nullptr;
    // Only its address matters: any non-null origin counts as a drag from this program.
    QObject ownDrag_;
    // The chooser's answers in the order they will be given, nullopt meaning cancelled. Each
    // opening of the chooser uses up one entry, so a test must queue as many as it makes clicks.
    std::vector<std::optional<std::string>> chosen_;

    QString path(const QString& name) const { return home_->path(name); }
    // Creates the folder before returning its path. Asking twice for one name gives the same
    // folder, because mkpath() also succeeds when it exists.
    std::string folder(const QString& name) const {
        QDir().mkpath(path(name));
        return path(name).toStdString();
    }
    // Removed before each test and read back by the reorder test to see what was saved.
    QString stateFile() const { return path(QStringLiteral("data/Orvane/state.json")); }

    // A store on the temporary home that does not depend on the machine or on window focus: the
    // application always counts as inactive, even while a test activates a window, and the login
    // environment is not captured. The session inputs callback holds this, so a store must not
    // outlive the fixture.
    std::unique_ptr<AppStore> makeStore() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path(QStringLiteral("home"))); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

    // The callbacks read dragOrigin_ and chosen_ when they are called, not when the view is built,
    // so a test can change either one while its view is alive.
    SidebarSources sources() {
        SidebarSources s;
        s.now = [] { return kNow; };
        s.chooseFolder = [this](QWidget*) {
            // The answer is copied out before the erase, which destroys the element it came from.
            auto next = chosen_.front();
            chosen_.erase(chosen_.begin());
            return next;
        };
        s.dragSource = [this](const QDropEvent&) { return dragOrigin_; };
        return s;
    }

    // Logged in through the key variables only; nothing else is probed.
    std::unique_ptr<ToolsManager> loggedIn(std::vector<std::string> keys) {
        // The keys are captured by value because the manager keeps this callback and outlives the
        // function's parameter.
        auto tools = std::make_unique<ToolsManager>([this, keys] {
            ToolsInputs in;
            in.loginShell = "/bin/sh";
            in.homeFolder = path(QStringLiteral("home")).toStdString();
            in.processEnvironment = keys;
            return in;
        });
        // The spy has to be connected before the refresh starts, or an early signal would go
        // uncounted. wait() then runs the event loop until the logins are applied, for at most ten
        // seconds.
        QSignalSpy applied(tools.get(), &ToolsManager::loginsApplied);
        tools->refreshAuth();
        applied.wait(10000);
        return tools;
    }

    QStringList projectNames(const AppStore& store) {
        QStringList out;
        for (const Project& p : store.projects()) out << QString::fromStdString(p.name);
        return out;
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on home_
    // holding a value.
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }
    // Runs before each test. With the state file gone, projects saved by one test cannot turn up
    // in the store of the next.
    void init() {
        QFile::remove(stateFile());
        dragOrigin_ = nullptr;
        chosen_.clear();
    }
    // The default locale is shared by the whole process and one test switches it to German.
    // Restoring it here also covers a test that returned early at a failed check.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The width the settings file holds, read and written through the real
    // settings store.
    void widthIsClampedAndWrittenOnlyWhenItMoves() {
        const QString file = path(QStringLiteral("width/settings.json"));
        const struct {
            std::optional<double> stored;
            double read;
        } reads[] = {{std::nullopt, 245}, {0, 245}, {-30, 245}, {100, 245}, {300.5, 300.5}, {800, 520}};
        // A missing, zero or negative width reads as 245. A positive one is held between 245 and
        // 520: 100 becomes 245, 300.5 stays with its fraction and 800 becomes 520.
        for (const auto& c : reads) {
            // Without the removal, the width written by the previous round would still be there,
            // and the case with nothing stored would not test a missing value.
            QFile::remove(file);
            SettingsStore settings(file.toStdString());
            if (c.stored) settings.setValue(QStringLiteral("sidebarWidth"), *c.stored);
            QCOMPARE(storedSidebarWidth(settings), c.read);
        }

        QFile::remove(file);
        {
            SettingsStore settings(file.toStdString());
            // The new width is compared with the one read back, which is 245 for an empty file.
            // 245.9 is 0.9 away and is not written, NaN is not written either, and 246 is a full
            // point away and is.
            storeSidebarWidth(settings, 245.9);
            QVERIFY(!settings.contains(QStringLiteral("sidebarWidth")));
            storeSidebarWidth(settings, std::numeric_limits<double>::quiet_NaN());
            QVERIFY(!settings.contains(QStringLiteral("sidebarWidth")));
            storeSidebarWidth(settings, 246);
            settings.sync();
        }
        {
            SettingsStore settings(file.toStdString());
            QCOMPARE(settings.doubleValue(QStringLiteral("sidebarWidth")), std::optional<double>(246));
            settings.setValue(QStringLiteral("sidebarWidth"), 800.0);
            // 521 is one point from 520, the distance that was enough for 246, yet nothing is
            // written: the new width is clamped to 520 before the comparison. The out-of-range 800
            // therefore stays in the file as it was.
            storeSidebarWidth(settings, 521);  // 800 reads as 520
            QCOMPARE(settings.doubleValue(QStringLiteral("sidebarWidth")), std::optional<double>(800));
        }
    }

    // "PROJECTS" only with a project, fold-all only with two; its click
    // folds all unless all are folded.
    void headingAndFoldAll() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        QVERIFY(view.projectList()->isHidden());

        // The view was built on an empty store and follows each change directly; no event loop
        // turn is needed before the checks.
        const Project a = *store->addProject(folder(QStringLiteral("a")));
        QVERIFY(!view.projectList()->isHidden());
        QVERIFY(view.foldAllButton()->isHidden());

        const Project b = *store->addProject(folder(QStringLiteral("b")));
        QVERIFY(!view.foldAllButton()->isHidden());
        QCOMPARE(view.foldAllSymbol(), std::string("rectangle.compress.vertical"));
        // One of two projects folded still leaves something to fold, so the symbol stays and the
        // next click folds the other as well. Only with both folded does the symbol turn, and then
        // the click opens both.
        store->toggleProjectCollapsed(a.id);
        QCOMPARE(view.foldAllSymbol(), std::string("rectangle.compress.vertical"));
        view.foldAllButton()->click();
        QCOMPARE(store->collapsedProjects(), (std::set<Uuid>{a.id, b.id}));
        QCOMPARE(view.foldAllSymbol(), std::string("rectangle.expand.vertical"));
        QVERIFY(view.section(a.id)->sessionArea()->isHidden());
        view.foldAllButton()->click();
        QVERIFY(store->collapsedProjects().empty());
        QVERIFY(!view.section(a.id)->sessionArea()->isHidden());

        // Back to one project, the fold-all button hides again although the list itself stays.
        store->removeProject(b.id);
        QVERIFY(view.foldAllButton()->isHidden());
        QCOMPARE(view.sectionOrder(), std::vector<Uuid>{a.id});
    }

    // Height, logins and the selection decide the rows; the swap follows a
    // resize of the column.
    void navigationRows() {
        auto store = makeStore();
        // A Gemini login alone brings no quota row, as the list below shows; a Claude or an OpenAI
        // key does.
        auto tools = loggedIn({"GEMINI_API_KEY=x"});
        SidebarSources s = sources();
        s.tools = tools.get();
        SidebarView view(*store, s);
        // Not laid out yet: the full rows.
        QCOMPARE(rowNames(view), (QStringList{"discover", "shipped", "servers", "history", "cost"}));

        // 939 and 940 are the two sides of the switch. One pixel short of 940 the column is
        // compact: only the servers row remains and history becomes a tile. There is no diff
        // control yet because no project is selected.
        view.resize(245, 939);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.navLayout().compact);
        QCOMPARE(rowNames(view), (QStringList{"servers"}));
        QVERIFY(view.navTile(NavItem::history));
        QVERIFY(!view.navTile(NavItem::diff));
        view.resize(245, 940);
        // The layout follows the resize event, which may need a turn of the event loop, hence the
        // retrying check.
        QTRY_VERIFY(!view.navLayout().compact);
        QVERIFY(!view.navTile(NavItem::history));

        auto claude = loggedIn({"ANTHROPIC_API_KEY=x"});
        SidebarSources withClaude = sources();
        withClaude.tools = claude.get();
        SidebarView second(*store, withClaude);
        // Both views share this store, so selecting the project gives the diff row to the second
        // view here and to the first one as well, which is checked at the end.
        const Project p = *store->addProject(folder(QStringLiteral("nav")));
        store->selectProject(p.id);
        QCOMPARE(rowNames(second),
                 (QStringList{"discover", "shipped", "quota", "servers", "diff", "history", "cost"}));
        // Codex counts as well; it arrives with a refresh of the logins.
        auto codex = loggedIn({"OPENAI_API_KEY=x"});
        withClaude.tools = codex.get();
        SidebarView third(*store, withClaude);
        QVERIFY(third.navRow(NavItem::quota));
        // The first view follows the selection too.
        QVERIFY(view.navRow(NavItem::diff));
    }

    // The open panel's control closes every panel, another one switches;
    // the bottom bar's icons turn accent while their panels are open.
    void controlsTogglePanels() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        NavRow* history = view.navRow(NavItem::history);
        NavRow* cost = view.navRow(NavItem::cost);
        // The view has not been laid out, so it has its full rows and both pointers are set. In
        // the compact layout these controls would be tiles.
        QVERIFY(history && cost);

        QTest::mouseClick(history, Qt::LeftButton);
        QVERIFY(store->isPanelShown(AppStore::Panel::history));
        QVERIFY(history->isActive());
        QTest::mouseClick(cost, Qt::LeftButton);
        QVERIFY(!store->isPanelShown(AppStore::Panel::history));
        QVERIFY(store->isPanelShown(AppStore::Panel::cost));
        QVERIFY(!history->isActive() && cost->isActive());
        QTest::mouseClick(cost, Qt::LeftButton);
        QVERIFY(!store->isOverlayShown());

        // The colour is checked through the dynamic property accented that the button carries, not
        // through painted pixels.
        QCOMPARE(view.settingsButton()->property("accented").toBool(), false);
        view.settingsButton()->click();
        QVERIFY(store->isPanelShown(AppStore::Panel::settings));
        QCOMPARE(view.settingsButton()->property("accented").toBool(), true);
        view.configButton()->click();
        QVERIFY(!store->isPanelShown(AppStore::Panel::settings));
        QCOMPARE(view.settingsButton()->property("accented").toBool(), false);
        QCOMPARE(view.configButton()->property("accented").toBool(), true);
        view.configButton()->click();
        QVERIFY(!store->isOverlayShown());

        // Opening the launcher leaves the panels as they are.
        view.navRow(NavItem::discover)->click();
        view.newSessionButton()->click();
        QVERIFY(store->isPanelShown(AppStore::Panel::launcher));
        QVERIFY(store->isPanelShown(AppStore::Panel::discover));

        // 700 is under the compact limit, so tiles replace the rows. The discover panel was opened
        // from its row, yet its tile comes up active: the state belongs to the store and not to
        // the control that was clicked.
        view.resize(245, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.navTile(NavItem::shipped));
        QVERIFY(view.navTile(NavItem::discover)->isActive());
        QTest::mouseClick(view.navTile(NavItem::shipped), Qt::LeftButton);
        QVERIFY(store->isPanelShown(AppStore::Panel::shipped));
        QVERIFY(!store->isPanelShown(AppStore::Panel::discover));
    }

    // Ctrl+Shift+N reaches the menus' one New Session action with the
    // keyboard in the sidebar: the sidebar adds no second shortcut.
    void newSessionKeyOpensTheLauncher() {
        auto store = makeStore();
        // Declared after the store, so the window and the view it owns as central widget are
        // destroyed first.
        QMainWindow window;
        auto* view = new SidebarView(*store, sources());
        window.setCentralWidget(view);
        // The launcher opens only through this menu hook. If the sidebar had a shortcut with the
        // same keys, Qt would see an ambiguous match and trigger neither action, and the last
        // check would fail.
        AppMenus menus(*window.menuBar(), MenuHooks{[] { return MenuState{}; }, [&](MenuCommand c) {
                           if (c == MenuCommand::newSession) store->setPanelShown(AppStore::Panel::launcher, true);
                       }});
        window.show();
        // Shortcuts are matched in the active window only, so the key press has to wait until
        // activation is confirmed.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->newSessionButton()->setFocus();
        QTest::keyClick(view->newSessionButton(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(store->isPanelShown(AppStore::Panel::launcher));
    }

    // The live rows follow their sources; no source is the empty form.
    void pillsFollowTheirSources() {
        auto store = makeStore();
        // This view gets no week hours and no server count, so its rows exist but carry no pill.
        SidebarView bare(*store, sources());
        QCOMPARE(bare.navRow(NavItem::shipped)->pill(), std::nullopt);
        QCOMPARE(bare.navRow(NavItem::servers)->pill(), std::nullopt);

        // The live values are declared before the view because the view keeps following them by
        // address.
        LiveNumber hours;
        LiveNumber servers;
        SidebarSources s = sources();
        s.weekHours = &hours;
        s.serverCount = &servers;
        // German writes a decimal comma, so a pill that used the default locale would read 2,5 h.
        // The expected text with a point shows that it does not.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SidebarView view(*store, s);
        NavRow* shipped = view.navRow(NavItem::shipped);
        // 0.49 hours is too little for a pill. 2.5 keeps its decimal, while 12.5 is shown in whole
        // hours and its half rounds up to 13, where rounding half to even would give 12. NaN and a
        // missing value clear the pill.
        const struct {
            std::optional<double> hours;
            std::optional<QString> pill;
        } cases[] = {{0.49, std::nullopt}, {2.5, QStringLiteral("2.5 h")}, {12.5, QStringLiteral("13 h")},
                     {std::numeric_limits<double>::quiet_NaN(), std::nullopt}, {std::nullopt, std::nullopt}};
        for (const auto& c : cases) {
            hours.set(c.hours);
            QCOMPARE(shipped->pill(), c.pill);
        }
        // A count of zero is treated like no count: the pill goes away instead of showing 0.
        servers.set(0);
        QCOMPARE(view.navRow(NavItem::servers)->pill(), std::nullopt);
        servers.set(3);
        QCOMPARE(view.navRow(NavItem::servers)->pill(), std::optional(QStringLiteral("3")));
    }

    // The top three windows that have not reset, each with its percent,
    // colour, bar and tooltip.
    void quotaRowShowsTheTopThreeGauges() {
        auto store = makeStore();
        auto tools = loggedIn({"ANTHROPIC_API_KEY=x"});
        LiveQuotaWindows windows;
        SidebarSources s = sources();
        s.tools = tools.get();
        s.quotaWindows = &windows;
        SidebarView view(*store, s);
        NavRow* row = view.navRow(NavItem::quota);
        QVERIFY(row);
        // With no windows known, the row has no gauges and its subtitle names the limits; the
        // first windows change that text.
        QCOMPARE(row->subtitle(), QStringLiteral("Claude & Codex limits"));
        QVERIFY(row->gauges().empty());

        // The 99 percent window reset a minute before kNow, so it is left out although it is the
        // highest. The rest are sorted downwards and cut after three: 95, 80 and 50 stay, 30 and
        // 10 go.
        windows.set({quota(10), quota(95), quota(50), quota(80), quota(30), quota(99, -60)});
        QCOMPARE(row->subtitle(), QStringLiteral("See the details"));
        std::vector<double> shown;
        for (MiniGauge* g : row->gauges()) shown.push_back(g->window().percent);
        QCOMPARE(shown, (std::vector<double>{95, 80, 50}));

        const QString longModel = QStringLiteral("an-unusually-long-model-name-that-never-fits-in-a-sidebar");
        // Given as 42, 89.5 and 90, these come back as 90, 89.5 and 42, so index 0 is the window
        // with the long model name. It has no reset time and still counts as current.
        windows.set({quota(42), quota(89.5, 60, QuotaWindow::Kind::weekly),
                     quota(90, std::nullopt, QuotaWindow::Kind::weeklyModel, QuotaWindow::Provider::claude,
                           longModel.toStdString())});
        const auto gauges = row->gauges();
        QCOMPARE(gauges.size(), std::size_t(3));
        // The colour comes from the exact percent and the label from the rounded one: 90 is red,
        // while 89.5 is still amber although its label also reads 90%.
        QCOMPARE(gauges[0]->levelColor(), qColor(Theme::red));
        QCOMPARE(gauges[1]->levelColor(), qColor(Theme::amber));
        QCOMPARE(gauges[1]->percentLabel()->text(), QStringLiteral("90%"));
        QCOMPARE(gauges[2]->toolTip(), QStringLiteral("Session (5 h) \u00B7 42%"));
        QCOMPARE(gauges[2]->levelColor(), qColor(Theme::textSecondary));

        // Bar widths and shortened titles depend on the final layout, so the view has to be on
        // screen before they are measured.
        view.resize(245, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QuotaGaugeBar* bar = gauges[1]->bar();
        // The fill uses the exact percent too: a bar 200 pixels wide would be filled for 179, not
        // 180.
        QCOMPARE(bar->fillWidth(), bar->width() * 0.895);
        // When space runs out the title gives way. It is shown shortened with an ellipsis while
        // text() keeps the full name, and the percent stays whole and inside the gauge.
        ElidedLabel* title = gauges[0]->titleLabel();
        QVERIFY(title->shownText().endsWith(QChar(0x2026)));
        QVERIFY(title->shownText().size() < title->text().size());
        QCOMPARE(gauges[0]->percentLabel()->text(), QStringLiteral("90%"));
        QVERIFY(gauges[0]->percentLabel()->geometry().right() <= gauges[0]->width());

        // A click on a gauge opens the panel of its row.
        QTest::mouseClick(gauges[2], Qt::LeftButton);
        QVERIFY(store->isPanelShown(AppStore::Panel::quota));
        QVERIFY(row->isActive());
    }

    // Cancelled, new and known folders.
    void addProjectThroughTheChooser() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        const std::string shop = folder(QStringLiteral("shop"));
        // Three clicks, three answers: the cancelled one adds nothing, the first shop adds a
        // project without selecting or folding it, and the second finds the folder already known
        // and leaves a single project.
        chosen_ = {std::nullopt, shop, shop};
        view.addProjectButton()->click();
        QVERIFY(store->projects().empty());
        view.addProjectButton()->click();
        QCOMPARE(projectNames(*store), QStringList{"shop"});
        QCOMPARE(store->selectedProjectID(), std::nullopt);
        QVERIFY(store->collapsedProjects().empty());
        view.addProjectButton()->click();
        QCOMPARE(store->projects().size(), std::size_t(1));
        QCOMPARE(view.sectionOrder().size(), std::size_t(1));
    }

    // A click selects; the chevron folds one, Alt- or Ctrl-click all.
    void headerSelectsAndFolds() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        const Project a = *store->addProject(folder(QStringLiteral("fa")));
        const Project b = *store->addProject(folder(QStringLiteral("fb")));
        ProjectHeader* header = view.section(a.id)->header();

        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 30, header->height() / 2));
        QCOMPARE(store->selectedProjectID(), std::optional(a.id));
        QVERIFY(header->isActive());
        // Being the selected project is not enough for the active look; an open panel takes it
        // away from the header.
        store->setPanelShown(AppStore::Panel::history, true);
        QVERIFY(!header->isActive());

        // The steps build on each other. A plain click folds only a; Alt with one of two folded
        // folds both; Ctrl with both folded opens both; a last plain click again touches only a.
        auto* chevron = header->findChild<QToolButton*>(QStringLiteral("chevron"));
        QTest::mouseClick(chevron, Qt::LeftButton);
        QCOMPARE(store->collapsedProjects(), std::set<Uuid>{a.id});
        QTest::mouseClick(chevron, Qt::LeftButton, Qt::AltModifier);
        QCOMPARE(store->collapsedProjects(), (std::set<Uuid>{a.id, b.id}));
        QTest::mouseClick(chevron, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(store->collapsedProjects().empty());
        QTest::mouseClick(chevron, Qt::LeftButton);
        QCOMPARE(store->collapsedProjects(), std::set<Uuid>{a.id});
    }

    // Return, focus loss and a click outside text fields commit the trimmed
    // draft; Escape cancels, and a later focus loss renames nothing.
    void inlineRename() {
        auto store = makeStore();
        // Held by pointer so that the test can destroy the view in the middle of a rename while
        // the store lives on.
        auto view = std::make_unique<SidebarView>(*store, sources());
        const Project p = *store->addProject(folder(QStringLiteral("old")));
        const Project other = *store->addProject(folder(QStringLiteral("other")));
        // A second text field to move the focus to. It belongs to the view and dies with it, like
        // the header and the rename field, so none of them may be used after the reset at the end.
        auto* elsewhere = new QLineEdit(view.get());
        view->resize(300, 1000);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        ProjectHeader* header = view->section(p.id)->header();
        auto* field = header->findChild<QLineEdit*>(QStringLiteral("renameField"));
        // Reads the name from the store each time, so the checks see what was committed and not
        // what the header displays.
        auto name = [&] { return QString::fromStdString(store->projectWithID(p.id)->name); };
        // Opens the rename field with a double-click. The focus may arrive a turn later, and the
        // cases about losing it mean nothing until the field has it.
        auto begin = [&] {
            QTest::mouseDClick(header, Qt::LeftButton, {}, QPoint(header->width() - 30, header->height() / 2));
            QVERIFY(header->isRenaming());
            QTRY_VERIFY(field->hasFocus());
        };

        begin();
        QCOMPARE(field->text(), QStringLiteral("old"));
        field->setText(QStringLiteral("  New Name \n"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!header->isRenaming());
        QCOMPARE(name(), QStringLiteral("New Name"));

        begin();
        field->setText(QStringLiteral("Dropped"));
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!header->isRenaming());
        // The focus moves only after Escape has closed the rename, and the event loop then runs
        // once, so a commit left waiting would show up as the name Dropped.
        elsewhere->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(name(), QStringLiteral("New Name"));

        // The focus leaving an unchanged field ends the rename too.
        begin();
        // No event loop turn follows: losing the focus has to end the rename at once.
        elsewhere->setFocus();
        QVERIFY(!header->isRenaming());
        QCOMPARE(name(), QStringLiteral("New Name"));

        // Into another text field: the press is no commit, the focus moving is.
        begin();
        field->setText(QStringLiteral("By focus"));
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QTRY_COMPARE(name(), QStringLiteral("By focus"));
        QVERIFY(!header->isRenaming());

        // A press on something else commits on the next turn.
        begin();
        field->setText(QStringLiteral("By click"));
        ProjectHeader* otherHeader = view->section(other.id)->header();
        // Only the press is sent before the check, which shows that the commit does not wait for a
        // whole click. The release follows so that the header is not left with a button held.
        QTest::mousePress(otherHeader, Qt::LeftButton, {}, QPoint(otherHeader->width() - 30, 10));
        QTRY_COMPARE(name(), QStringLiteral("By click"));
        QTest::mouseRelease(otherHeader, Qt::LeftButton, {}, QPoint(otherHeader->width() - 30, 10));

        // Blank keeps the name; the field closes.
        begin();
        field->setText(QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!header->isRenaming());
        QCOMPARE(name(), QStringLiteral("By click"));

        // The section going away while renaming drops the rename.
        begin();
        field->setText(QStringLiteral("Gone"));
        // Destroys the view with the field still open. The event loop turn after it gives any
        // commit queued by the rename its chance to run, and the name must not change.
        view.reset();
        QCoreApplication::processEvents();
        QCOMPARE(name(), QStringLiteral("By click"));
    }

    // Hover buttons, the folded summary and the context menu.
    void headerHoverSummaryAndMenu() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        const Project p = *store->addProject(folder(QStringLiteral("menu")));
        ProjectHeader* header = view.section(p.id)->header();
        auto* plus = header->findChild<QToolButton*>(QStringLiteral("newSessionButton"));
        auto* pencil = header->findChild<QToolButton*>(QStringLiteral("editButton"));
        auto* dot = header->findChild<QWidget*>(QStringLiteral("attentionDot"));
        auto* count = header->findChild<QLabel*>(QStringLiteral("countPill"));
        // The view is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether a button itself was hidden, which is what the hover changes.
        QVERIFY(plus->isHidden() && pencil->isHidden());

        // Hover is produced by sending the events, so the result does not depend on where the real
        // pointer is. The three points are the local, window and global positions.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(header, &enter);
        QVERIFY(!plus->isHidden() && !pencil->isHidden());
        // Starts a Claude session, the first of the three that the folded header counts later.
        plus->click();
        QCOMPARE(store->sessionsOfProject(p.id).size(), std::size_t(1));
        QCOMPARE(store->sessionsOfProject(p.id)[0]->kind(), SessionKind::claude);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(header, &leave);
        QVERIFY(plus->isHidden());

        // Folded: the count, and the colour of the first session needing attention.
        store->startSession(SessionKind::shell, p, std::nullopt, "calm");
        SessionController* failed = store->startSession(SessionKind::service, p, std::string("exit 3"), "failed");
        // The service needs attention only once its process has ended with code 3, which takes
        // real time, so the check retries for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(failed->needsAttention(), 10000);
        QVERIFY(dot->isHidden() && count->isHidden());  // open: no summary
        store->toggleProjectCollapsed(p.id);
        QVERIFY(!count->isHidden());
        QCOMPARE(count->text(), QStringLiteral("3"));
        QVERIFY(!dot->isHidden());
        QVERIFY(dot->styleSheet().contains(QStringLiteral("rgba(247, 112, 112")));  // the failed red

        // Built without a parent, so the pointer here is its only owner.
        std::unique_ptr<QMenu> menu(header->buildContextMenu(nullptr));
        const auto actions = menu->actions();
        QCOMPARE(actions.size(), qsizetype(2));
        QCOMPARE(actions[0]->text(), QStringLiteral("Edit Project\u2026"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Remove project"));
        // This entry is a widget action that brings its own label, so its colour is read from the
        // label's style sheet and not from the menu.
        auto* entry = qobject_cast<QLabel*>(qobject_cast<QWidgetAction*>(actions[1])->defaultWidget());
        QVERIFY(entry->styleSheet().contains(QStringLiteral("color: rgba(247, 112, 112")));
        actions[1]->trigger();
        // The removal may finish a turn after the trigger. The project's three sessions go with
        // it, and with no project left the list hides.
        QTRY_VERIFY(store->projects().empty());
        QVERIFY(store->sessions().empty());
        QVERIFY(view.projectList()->isHidden());
    }

    // A long list builds the sections near the view; one scrolled to is
    // built before it paints, in the place its stand-in kept, and a project
    // that gains a session is built wherever it is.
    void longListBuildsWhatIsShown() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        std::vector<Uuid> ids;
        // The index matches the folder name, so ids[150] is p150. 300 projects are far more than a
        // view 700 pixels high can show.
        for (int i = 0; i < 300; ++i) ids.push_back(store->addProject(folder(QStringLiteral("p%1").arg(i)))->id);
        // Folded before its section is built, to check that a section built later by scrolling
        // still comes up folded.
        store->toggleProjectCollapsed(ids[295]);
        view.resize(300, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Gives delayed work time to run, so that the checks show the far sections really stay
        // unbuilt and are not just late.
        QTest::qWait(20);
        QVERIFY(view.section(ids.front())->isBuilt());
        QVERIFY(!view.section(ids.back())->isBuilt());
        QVERIFY(!view.section(ids[150])->isBuilt());

        auto* bar = view.findChild<QScrollArea*>(QStringLiteral("projectScroll"))->verticalScrollBar();
        const int range = bar->maximum();
        bar->setValue(range);
        QVERIFY(view.section(ids.back())->isBuilt());
        QVERIFY(view.section(ids[295])->isBuilt());
        QTest::qWait(20);
        QCOMPARE(bar->maximum(), range);
        QCOMPARE(view.sectionOrder(), ids);
        // On screen, in order, each below the one before.
        int above = -1;
        for (const Uuid& id : ids) {
            ProjectSection* s = view.section(id);
            if (!s->isBuilt()) continue;
            QVERIFY(s->isVisible());
            QVERIFY(s->y() > above);
            above = s->y();
        }
        // isVisible() is also true for a section scrolled out of sight; the visible region is cut
        // by the scroll area, so a height above zero means that part of it is on screen.
        QVERIFY(view.section(ids.back())->visibleRegion().boundingRect().height() > 0);
        QVERIFY(view.section(ids[295])->sessionArea()->isHidden());

        // Section 150 is far from the scrolled position, so it is built because of its new session
        // and not because it came into view.
        store->startSession(SessionKind::shell, *store->projectWithID(ids[150]), std::nullopt, "far");
        QVERIFY(view.section(ids[150])->isBuilt());
        QTest::qWait(20);
        QCOMPARE(view.section(ids[150])->header()->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(),
                 QStringLiteral("p150"));
    }

    // Over another header the list reorders at once and is saved; only our
    // own project drags count, and every drag's end clears the dragged id.
    void draggingAHeaderReorders() {
        auto store = makeStore();
        SidebarView view(*store, sources());
        std::vector<Uuid> ids;
        for (const char* n : {"A", "B", "C", "D"}) ids.push_back(store->addProject(folder(QString::fromLatin1(n)))->id);
        ProjectHeader* a = view.section(ids[0])->header();
        ProjectHeader* c = view.section(ids[2])->header();

        // Another program's drag with the same texts is refused.
        std::unique_ptr<QMimeData> mime(a->makeDragData());
        QCOMPARE(store->draggingProjectID(), std::optional(ids[0]));
        QCOMPARE(mime->text(), QString::fromStdString("project:" + ids[0].text()));
        // The id has to be in upper case: raising the whole text and putting the lower-case prefix
        // back must give the same string.
        QCOMPARE(mime->text(), mime->text().toUpper().replace(QStringLiteral("PROJECT:"), QStringLiteral("project:")));
        // dragOrigin_ is still null here, so the event counts as foreign. It is refused although
        // the text is right and the store has a dragged project.
        auto foreign = dragEvent<QDragEnterEvent>(mime.get(), c);
        QCoreApplication::sendEvent(c, foreign.get());
        QVERIFY(!foreign->isAccepted());
        QCOMPARE(projectNames(*store), (QStringList{"A", "B", "C", "D"}));

        // A session drag from here is refused too.
        dragOrigin_ = &ownDrag_;
        QMimeData session;
        session.setText(QString::fromStdString(ids[1].text()));
        session.setData(QString::fromLatin1(kSessionMimeType), session.text().toUtf8());
        auto sessionEnter = dragEvent<QDragEnterEvent>(&session, c);
        QCoreApplication::sendEvent(c, sessionEnter.get());
        QVERIFY(!sessionEnter->isAccepted());

        // Entering is enough to reorder, before any drop. A takes the place of C, so A, B, C, D
        // becomes B, C, A, D.
        auto enter = dragEvent<QDragEnterEvent>(mime.get(), c);
        QCoreApplication::sendEvent(c, enter.get());
        QVERIFY(enter->isAccepted());
        QCOMPARE(projectNames(*store), (QStringList{"B", "C", "A", "D"}));
        QCOMPARE(view.sectionOrder(), (std::vector<Uuid>{ids[1], ids[2], ids[0], ids[3]}));
        // The same header object must survive the move: a and c are used again below, and a
        // rebuild would leave both pointers dangling.
        QCOMPARE(view.section(ids[0])->header(), a);  // moved, not rebuilt
        // Writes the pending state out now, so the file can be read at once; A is expected at
        // index 2.
        store->flushSaves();
        const QJsonArray saved = orvane::testing::readJsonObject(stateFile())[QStringLiteral("projects")].toArray();
        QCOMPARE(saved[2].toObject()[QStringLiteral("name")].toString(), QStringLiteral("A"));
        // Over itself nothing moves.
        auto self = dragEvent<QDragEnterEvent>(mime.get(), a);
        QCoreApplication::sendEvent(a, self.get());
        QCOMPARE(projectNames(*store), (QStringList{"B", "C", "A", "D"}));

        auto drop = dragEvent<QDropEvent>(mime.get(), c);
        QCoreApplication::sendEvent(c, drop.get());
        QVERIFY(drop->isAccepted());
        QCOMPARE(store->draggingProjectID(), std::nullopt);
        // With nothing being dragged a drop is refused.
        auto late = dragEvent<QDropEvent>(mime.get(), c);
        QCoreApplication::sendEvent(c, late.get());
        QVERIFY(!late->isAccepted());

        // A drag that ends anywhere (here: nowhere, offscreen) clears it.
        view.resize(245, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPoint from(a->width() - 30, a->height() / 2);
        QTest::mousePress(a, Qt::LeftButton, {}, from);
        // A move with the left button held, as a real drag sends it: the button argument is empty
        // and the buttons argument holds Left. 30 pixels is well past Qt's default start distance
        // of 10.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 30)), a->mapToGlobal(QPointF(from + QPoint(0, 30))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(a, &move);
        QCOMPARE(store->draggingProjectID(), std::nullopt);
        QTest::mouseRelease(a, Qt::LeftButton, {}, from);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included below it to define its signal and slot tables.
ORVANE_APP_TEST(SidebarViewTest);
#include "sidebar_view_test.moc"
