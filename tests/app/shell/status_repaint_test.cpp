/*
 * Checks that a status change reaches the widgets of its own session and no others. A store with
 * fake sessions in two projects feeds a real sidebar and workspace in one window. Once that window
 * has settled, a filter on the whole application counts events per widget, one session changes
 * status, and the counts of rows and panes are compared. The filter has to be installed after the
 * settling, or the first paints would be counted as well.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QTest>

#include <memory>

#include "app/git/worktree_service.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/sidebar/project_section.hpp"
#include "app/sidebar/session_area.hpp"
#include "app/sidebar/session_row.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "app/store/app_store.hpp"
#include "app/workspace/pane_store.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/workspace_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/fake_session.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using orvane::AppStore;
using orvane::PaneView;
using orvane::Project;
using orvane::SessionController;
using orvane::SessionKind;
using orvane::SessionStatus;

namespace {

// Counts, per widget, the paints and the queued calls (a view's scheduled
// refresh) it receives while it lives.
class PaintCounter : public QObject {
public:
    // A filter on the application object sees the events of the widgets before they are delivered,
    // so the views need no hooks for counting. Copying is ruled out because the registration is
    // tied to this object's address.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    // Those of `widget` and everything inside it.
    [[nodiscard]] int within(const QWidget* widget) const {
        // isAncestorOf() is false for the widget itself, hence the separate comparison. It follows
        // the stored pointers, so counted widgets must still exist when this is called.
        int n = 0;
        for (auto it = paints_.begin(); it != paints_.end(); ++it) {
            if (it.key() == widget || widget->isAncestorOf(it.key())) n += it.value();
        }
        return n;
    }

protected:
    // Counting queued calls as well makes a zero stricter: a row that was asked to refresh but
    // painted nothing still fails. Returning false passes the event on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool counted = event->type() == QEvent::Paint || event->type() == QEvent::MetaCall;
        if (counted && watched->isWidgetType()) ++paints_[static_cast<QWidget*>(watched)];
        return false;
    }

private:
    QMap<const QWidget*, int> paints_;
};

}  // namespace

class StatusRepaintTest : public QObject {
    Q_OBJECT
private slots:
    // A status change of one session updates its row and its pane; the rows
    // and panes of the other sessions, of its project and of another, are
    // left alone, and another project's list does not even look.
    void aStatusChangeRepaintsOnlyItsSession() {
        orvane::testing::TemporaryHome home;
        AppStore::Services services;
        services.dataFolder = home.dataFolder();
        services.makeSession = orvane::testing::FakeSession::make;
        services.sessionInputs = [&] { return orvane::testing::testSessionInputs(home.path("home")); };
        services.applicationActive = [] { return false; };
        services.captureLoginEnvironment = false;
        services.followApplicationState = false;
        AppStore store(services);
        const Project p = *store.addProject(home.path("home/p").toStdString());
        const Project q = *store.addProject(home.path("home/q").toStdString());
        store.setPaneArea({1200, 800});
        // a and b share project p while c is alone in q, so b shows whether a change spreads
        // within a project and c whether it crosses into another.
        SessionController* a = store.startSession(SessionKind::shell, p, std::nullopt, "a");
        SessionController* b = store.startSession(SessionKind::shell, p, std::nullopt, "b");
        SessionController* c = store.startSession(SessionKind::shell, q, std::nullopt, "c");
        store.selectProject(p.id);
        // At rest: a working session's dot pulses on its own.
        for (SessionController* s : {a, b, c}) s->applyStatus(SessionStatus::idle);

        orvane::WorktreeService worktrees;
        // Declared after the store and the worktree service, so it is destroyed first, together
        // with its child views that refer to them.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* sidebar = new orvane::SidebarView(store, {}, &window);
        row->addWidget(sidebar);
        row->addWidget(new orvane::WorkspaceView(store, p.id, worktrees, orvane::paneLeafFactory(store), &window), 1);
        window.resize(1400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the paints and refreshes caused by showing the window run out before counting
        // starts.
        QTest::qWait(200);

        auto areaOf = [&](const Project& project) {
            return sidebar->section(project.id)->sessionArea()->findChild<orvane::SessionArea*>();
        };
        QVERIFY(areaOf(p) && areaOf(q));
        auto rowOf = [&](const SessionController* s) -> QWidget* {
            return areaOf(s->projectID() == p.id ? p : q)->rowOf(s->id());
        };
        auto paneOf = [&](const SessionController* s) -> QWidget* {
            for (PaneView* pane : window.findChildren<PaneView*>()) {
                if (pane->session() == s) return pane;
            }
            return nullptr;
        };
        // Lookups come first because a missing widget has no counts to compare. Only a and b are
        // sought among the panes, as the workspace was built for p.
        QVERIFY(rowOf(a));
        QVERIFY(rowOf(b));
        QVERIFY(rowOf(c));
        QVERIFY(paneOf(a) && paneOf(b));

        PaintCounter paints;
        a->applyStatus(SessionStatus::waiting);
        // Must be asked before the event loop runs again: the change only schedules an update, and
        // the wait below carries it out.
        QVERIFY(areaOf(p)->hasPendingUpdate());
        QVERIFY(!areaOf(q)->hasPendingUpdate());
        QTest::qWait(200);
        QVERIFY(paints.within(rowOf(a)) > 0);
        QVERIFY(paints.within(paneOf(a)) > 0);
        QCOMPARE(paints.within(rowOf(b)), 0);
        QCOMPARE(paints.within(rowOf(c)), 0);
        QCOMPARE(paints.within(paneOf(b)), 0);
    }
};

ORVANE_APP_TEST(StatusRepaintTest);
#include "status_repaint_test.moc"
