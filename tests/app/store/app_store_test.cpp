#include "app/store/app_store.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/sessions/session_telemetry.hpp"
#include "app/workspace/pane_store.hpp"
#include "app/workspace/pane_tree_view.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "core/sessions/transcript_binding.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/fake_session.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;

using orvane::AppStore;
using orvane::PaneAxis;
using orvane::PaneDropZone;
using orvane::PaneNode;
using orvane::Project;
using orvane::SessionController;
using orvane::SessionKind;
using orvane::SessionStatus;
using orvane::Uuid;

namespace {

// An agent that stays up until it is ended.
const QByteArray kFakeAgent = "#!/bin/sh\nprintf 'agent up\\r\\n'\nexec sleep 120\n";

bool git(const QString& folder, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                                               QStringLiteral("user.email=t@example.com")} + args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0; }

using orvane::testing::FakeSession;

// The session's program runs (a fake one: started and not ended).
bool runs(SessionController* s) {
    if (auto* fake = qobject_cast<FakeSession*>(s)) return fake->started() && !fake->hasExited();
    return s->engine().isRunning();
}

// A fake session's program ends with `code`; a real one ends by itself.
void endsWith(SessionController* s, int code) {
    if (auto* fake = qobject_cast<FakeSession*>(s)) fake->end(code);
}

}  // namespace

#define WAIT_FOR_END(session) QTRY_VERIFY_WITH_TIMEOUT((session)->hasExited(), 20000)

class AppStoreTest : public QObject {
    Q_OBJECT
private:
    std::optional<orvane::testing::TemporaryHome> home_;
    QString bin_;
    bool active_ = false;
    QMap<QString, bool> settings_;
    QList<Uuid> notified_;
    QList<Uuid> cleared_;
    int activations_ = 0;
    int windowCloses_ = 0;

    QString path(const char* name) const { return home_->path(name); }
    std::string folder(const char* name) const {
        QDir().mkpath(path(name));
        return path(name).toStdString();
    }
    QString stateFile() const { return path("data/Orvane/state.json"); }

    AppStore::Services services() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] {
            return orvane::testing::testSessionInputs(path("home"), bin_.toStdString() + ":/usr/bin:/bin");
        };
        s.applicationActive = [this] { return active_; };
        s.boolSetting = [this](const QString& key) -> std::optional<bool> {
            if (!settings_.contains(key)) return std::nullopt;
            return settings_.value(key);
        };
        s.setBoolSetting = [this](const QString& key, bool value) { settings_[key] = value; };
        s.notifyStatus = [this](const SessionController& session, const Project*) { notified_.append(session.id()); };
        s.clearDelivered = [this](const Uuid& id) { cleared_.append(id); };
        s.activateWindow = [this] { ++activations_; };
        s.closeWindow = [this] { ++windowCloses_; };
        s.makeSession = orvane::testing::FakeSession::make;
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return s;
    }

    std::unique_ptr<AppStore> makeStore() { return std::make_unique<AppStore>(services()); }

    // What is on disk once every save asked for is written.
    QJsonObject readState(AppStore& store) const {
        store.flushSaves();
        return orvane::testing::readJsonObject(stateFile());
    }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
        bin_ = path("bin");
        for (const char* name : {"claude", "codex", "gemini"}) {
            writeFile(QDir(bin_).filePath(QString::fromUtf8(name)), kFakeAgent, true);
        }
    }

    void cleanupTestCase() {
        home_.reset();
    }

    void init() {
        QFile::remove(stateFile());
        active_ = false;
        settings_.clear();
        notified_.clear();
        cleared_.clear();
        activations_ = 0;
        windowCloses_ = 0;
    }

    // Without a state file the store is empty; no state file is written
    // before the first action.
    void startsEmptyWithoutAStateFile() {
        settings_[QStringLiteral("sidebarHidden")] = true;
        auto store = makeStore();
        QVERIFY(store->projects().empty());
        QVERIFY(!store->selectedProjectID() && !store->selectedSessionID());
        QVERIFY(store->sidebarHidden());
        QVERIFY(!QFile::exists(stateFile()));
        store->setSidebarHidden(false);
        QCOMPARE(settings_.value(QStringLiteral("sidebarHidden")), false);
    }

    // In 1200 × 800 the second session splits the first pane side by side,
    // the third stacks in the right pane; in 0 × 0 with every pane full the
    // focused pane's session is replaced and runs on unseen. Each start is
    // counted, selected, unfolds its project and saves.
    void startingPlacesCountsSelectsAndSaves() {
        auto store = makeStore();
        QSignalSpy saves(store.get(), &AppStore::saved);
        const Project p = *store->addProject(folder("shop"));
        store->toggleProjectCollapsed(p.id);
        store->setPaneArea({1200, 800});
        saves.clear();

        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        auto* b = store->startSession(SessionKind::shell, p, std::nullopt, "b");
        auto* c = store->startSession(SessionKind::codex, p, std::nullopt, "c");
        QCOMPARE(saves.count(), 3);
        QCOMPARE(store->selectedSessionID(), c->id());
        QCOMPARE(store->selectedProjectID(), p.id);
        QVERIFY(store->collapsedProjects().empty());
        QCOMPARE(store->usageCounts().at("shell"), 2);
        QCOMPARE(store->usageCounts().at("codex"), 1);

        const PaneNode tree = store->layoutForProject(p.id);
        const auto* top = tree.asSplit();
        QVERIFY(top && top->axis == PaneAxis::horizontal && top->children.size() == 2);
        QCOMPARE(top->children[0].asLeaf()->sessionID, a->id());
        const auto* right = top->children[1].asSplit();
        QVERIFY(right && right->axis == PaneAxis::vertical);
        QCOMPARE(right->children[0].asLeaf()->sessionID, b->id());
        QCOMPARE(right->children[1].asLeaf()->sessionID, c->id());
        QCOMPARE(store->focusedLeafOfProject(p.id), right->children[1].id());

        // Saved: the counts, and the three live sessions to restore.
        QCOMPARE(readState(*store)["usageCounts"].toObject()["shell"].toInt(), 2);

        // Not laid out yet and every pane full: the focused pane is taken.
        store->setPaneArea({0, 0});
        auto* d = store->startSession(SessionKind::shell, p, std::nullopt, "d");
        QCOMPARE(store->layoutForProject(p.id).leafIDs().size(), std::size_t{3});
        QCOMPARE(store->layoutForProject(p.id).leafIDOfSession(d->id()), right->children[1].id());
        QVERIFY(!store->layoutForProject(p.id).leafIDOfSession(c->id()));
        QVERIFY(store->sessionWithID(c->id()) && runs(c));

        // A pending pane of the project wins once, even over a full pane; one
        // of another project is dropped.
        store->setPendingPane(AppStore::PendingPane{p.id, top->children[0].id()});
        auto* e = store->startSession(SessionKind::shell, p, std::nullopt, "e");
        QCOMPARE(store->layoutForProject(p.id).sessionIDOfLeaf(top->children[0].id()), e->id());
        QVERIFY(!store->pendingPane());
        store->setPendingPane(AppStore::PendingPane{Uuid::random(), top->children[0].id()});
        auto* f = store->startSession(SessionKind::shell, p, std::nullopt, "f");
        QVERIFY(!store->pendingPane());
        // The focused pane (e's, since e was placed) takes it.
        QCOMPARE(store->layoutForProject(p.id).sessionIDOfLeaf(top->children[0].id()), f->id());

        // Restoring only creates and appends.
        saves.clear();
        const auto layouts = store->layouts();
        const auto counts = store->usageCounts();
        auto* g = store->startSession(SessionKind::shell, p, std::nullopt, "g", std::nullopt, true);
        QCOMPARE(store->sessions().back(), g);
        QVERIFY(runs(g));
        QCOMPARE(saves.count(), 0);
        QCOMPARE(store->layouts(), layouts);
        QCOMPARE(store->usageCounts(), counts);
        QCOMPARE(store->selectedSessionID(), f->id());
    }

    // An action that edits several owners sends each owner's signal once,
    // after the whole edit: a view that reads at any of them sees the
    // outcome (the new session selected, placed and its project unfolded),
    // and changed() comes once, last.
    void anEditSendsEachSignalOnceAfterIt() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("one-edit"));
        store->toggleProjectCollapsed(p.id);
        store->setPanelShown(AppStore::Panel::cost, true);
        QStringList heard;
        auto consistent = [&] {
            const auto selected = store->selectedSessionID();
            return selected && store->layoutForProject(p.id).leafIDOfSession(*selected) &&
                   store->collapsedProjects().empty() && !store->isOverlayShown();
        };
        auto listen = [&](auto signal, const char* name) {
            QObject::connect(store.get(), signal, store.get(), [&, name] {
                heard << QString::fromLatin1(name) + (consistent() ? "" : "!");
            });
        };
        listen(&AppStore::projectsChanged, "projects");
        listen(&AppStore::selectionChanged, "selection");
        listen(&AppStore::overlayChanged, "overlay");
        listen(&AppStore::layoutChanged, "layout");
        listen(&AppStore::changed, "changed");

        store->startSession(SessionKind::shell, p, std::nullopt, "a");
        QCOMPARE(heard, (QStringList{"projects", "selection", "overlay", "layout", "changed"}));

        // Outside an edit an owner speaks at once.
        heard.clear();
        store->setPanelShown(AppStore::Panel::cost, false);
        QCOMPARE(heard, (QStringList{"overlay", "changed"}));
    }

    // An empty pane is filled before any split; selecting a background
    // session puts it in the focused pane, revealing it may split.
    void emptyPanesFirstThenFocusedOrSplit() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("empty-first"));
        store->setPaneArea({1200, 800});
        store->applyLayout(PaneNode::twoColumns(), p.id);
        const auto leaves = store->layoutForProject(p.id).leafIDs();
        store->focusPane(leaves[1], p.id);
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        QCOMPARE(store->layoutForProject(p.id).leafIDOfSession(a->id()), leaves[0]);
        auto* b = store->startSession(SessionKind::shell, p, std::nullopt, "b");
        QCOMPARE(store->layoutForProject(p.id).leafIDOfSession(b->id()), leaves[1]);
        store->closePane(leaves[1], p.id);  // b runs on unseen
        QVERIFY(store->sessionWithID(b->id()));
        QCOMPARE(store->layoutForProject(p.id).leafIDs().size(), std::size_t{1});

        store->selectSession(b->id());  // no split: replaces a in the only pane
        QCOMPARE(store->layoutForProject(p.id).leafIDs().size(), std::size_t{1});
        QCOMPARE(store->layoutForProject(p.id).sessionIDs(), std::vector<Uuid>{b->id()});
        store->revealSession(a->id());  // may split
        QCOMPARE(store->layoutForProject(p.id).sessionIDs(), (std::vector<Uuid>{b->id(), a->id()}));
        QCOMPARE(store->selectedSessionID(), a->id());

        // The usage peaks count every layout's panes, a project without
        // sessions included.
        const Project q = *store->addProject(folder("grid"));
        store->applyLayout(PaneNode::grid(), q.id);
        QCOMPARE(store->peaks(), (AppStore::Peaks{2, 2, 6}));
        // Pane operations on a project the store does not hold change nothing.
        const auto layouts = store->layouts();
        store->applyLayout(PaneNode::grid(), Uuid::random());
        store->selectProject(Uuid::random());
        QCOMPARE(store->layouts(), layouts);
    }

    // Hiding a session from its pane saves at once, as closing a pane does,
    // so a crash cannot bring the old layout back; the session runs on.
    void hidingFromAPaneSaves() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("hide"));
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        const Uuid leaf = *store->layoutForProject(p.id).leafIDOfSession(a->id());
        const QJsonObject before = readState(*store);
        QSignalSpy saves(store.get(), &AppStore::saved);
        store->hideSessionFromPane(leaf, p.id);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(store->layoutForProject(p.id).sessionIDOfLeaf(leaf), std::nullopt);
        QCOMPARE(store->layoutForProject(p.id).leafIDs(), std::vector<Uuid>{leaf});
        QVERIFY(store->sessionWithID(a->id()));
        QVERIFY(runs(a));
        // The restorable session no longer names the pane it left.
        QVERIFY(readState(*store) != before);
    }

    // A pane wired to the store: the empty pane's click makes it the pending
    // pane and opens the launcher; "Hide from this pane" empties it and saves.
    void aPaneTalksToTheStore() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("pane"));
        store->ensureLayout(p.id);
        const Uuid emptyLeaf = store->layoutForProject(p.id).leafIDs().front();
        {
            orvane::PaneView empty(orvane::paneStoreFor(*store), p.id, PaneNode::Leaf{emptyLeaf, std::nullopt});
            empty.resize(600, 400);
            QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(300, 200));
        }
        QCOMPARE(store->pendingPane(), std::optional(AppStore::PendingPane{p.id, emptyLeaf}));
        QVERIFY(store->isPanelShown(AppStore::Panel::launcher));
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(emptyLeaf));

        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        const Uuid leaf = *store->layoutForProject(p.id).leafIDOfSession(a->id());
        orvane::PaneView pane(orvane::paneStoreFor(*store), p.id, PaneNode::Leaf{leaf, a->id()});
        QSignalSpy saves(store.get(), &AppStore::saved);
        std::unique_ptr<QMenu> menu(pane.buildContextMenu(nullptr));
        menu->actions()[1]->trigger();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(store->layoutForProject(p.id).sessionIDOfLeaf(leaf), std::nullopt);
        QVERIFY(store->sessionWithID(a->id()));
    }

    // A press anywhere in a session's terminal selects it and focuses its
    // pane, also when it was selected already and another pane had the
    // focus; the started session's terminal has the keyboard from the start.
    void aClickInATerminalFocusesItsPaneAndSelectsItsSession() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("focus"));
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        const Uuid leafA = *store->layoutForProject(p.id).leafIDOfSession(a->id());
        store->splitPane(leafA, PaneAxis::horizontal, p.id);
        auto* b = store->startSession(SessionKind::shell, p, std::nullopt, "b");
        const Uuid leafB = *store->layoutForProject(p.id).leafIDOfSession(b->id());
        QVERIFY(leafA != leafB);
        QCOMPARE(store->selectedSessionID(), std::optional(b->id()));
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(leafB));

        orvane::PaneTreeView window(p.id, orvane::paneLeafFactory(*store), {});
        window.setTree(store->layoutForProject(p.id));
        connect(store.get(), &AppStore::changed, &window, [&] { window.setTree(store->layoutForProject(p.id)); });
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        orvane::TerminalView* termA = orvane::TerminalHost::find(*a)->terminalView();
        orvane::TerminalView* termB = orvane::TerminalHost::find(*b)->terminalView();
        QTRY_COMPARE(window.focusWidget(), termB);

        QTest::mouseClick(termA, Qt::LeftButton, {}, termA->rect().center());
        QCOMPARE(store->selectedSessionID(), std::optional(a->id()));
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(leafA));
        QCOMPARE(window.focusWidget(), termA);
        // The updates that follow leave the keyboard where the click put it.
        QTest::qWait(50);
        QCOMPARE(window.focusWidget(), termA);

        // Selected, but another pane focused (as a restore can leave it).
        store->hideSessionFromPane(leafB, p.id);
        store->focusPane(leafB, p.id);
        QCOMPARE(store->selectedSessionID(), std::optional(a->id()));
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(leafB));
        QTest::mouseClick(termA, Qt::LeftButton, {}, termA->rect().center());
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(leafA));
        QCOMPARE(store->selectedSessionID(), std::optional(a->id()));
    }

    // Closing empties the pane (same id) and selects the last session of any
    // project; it posts no notification, and a second close does nothing.
    void closingASession() {
        active_ = false;
        auto store = makeStore();
        const Project p = *store->addProject(folder("one"));
        const Project q = *store->addProject(folder("two"));
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        auto* b = store->startSession(SessionKind::claude, p, std::nullopt, "b");
        auto* c = store->startSession(SessionKind::shell, q, std::nullopt, "c");
        const Uuid aID = a->id(), bID = b->id(), cID = c->id();
        store->selectSession(bID);
        const auto leaf = store->layoutForProject(p.id).leafIDOfSession(bID);
        QVERIFY(leaf);
        const QPointer<FakeSession> ended = qobject_cast<FakeSession*>(b);

        QSignalSpy saves(store.get(), &AppStore::saved);
        store->closeSession(bID);
        QCOMPARE(saves.count(), 1);
        QVERIFY(!store->sessionWithID(bID));
        QCOMPARE(store->selectedSessionID(), cID);
        QCOMPARE(store->selectedProjectID(), p.id);
        const auto leaves = store->layoutForProject(p.id).leafIDs();
        QVERIFY(std::ranges::find(leaves, *leaf) != leaves.end());
        QVERIFY(!store->layoutForProject(p.id).sessionIDOfLeaf(*leaf));

        // The agent is ended, and nobody is told of its end.
        QVERIFY(ended && ended->terminated());
        QTRY_VERIFY(!ended);
        QVERIFY(notified_.isEmpty());

        store->closeSession(bID);
        QCOMPARE(saves.count(), 1);
        store->closeSession(cID);
        store->closeSession(aID);
        QVERIFY(!store->selectedSessionID());
    }

    // Removing a project closes each of its sessions (a save each), then
    // saves once more; the selected project id stays as it was.
    void removingProjectsAndPanes() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("gone"));
        const Project q = *store->addProject(folder("kept"));
        store->setPaneArea({1200, 800});
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        auto* b = store->startSession(SessionKind::codex, p, std::nullopt, "b");
        auto* c = store->startSession(SessionKind::shell, q, std::nullopt, "c");
        store->selectProject(p.id);
        const QPointer<FakeSession> endedA = qobject_cast<FakeSession*>(a), endedB = qobject_cast<FakeSession*>(b);

        QSignalSpy saves(store.get(), &AppStore::saved);
        store->removeProject(p.id);
        QCOMPARE(saves.count(), 3);
        QCOMPARE(store->projects().size(), std::size_t{1});
        QCOMPARE(store->sessions(), std::vector<SessionController*>{c});
        QCOMPARE(store->selectedProjectID(), p.id);
        QVERIFY(!store->selectedProject());
        QVERIFY(endedA && endedA->terminated() && endedB && endedB->terminated());
        QTRY_VERIFY(!endedA && !endedB);
        QVERIFY(notified_.isEmpty());

        // The pane with its session: the session first; the only pane gives
        // way to a new empty one.
        const Uuid leaf = *store->layoutForProject(q.id).leafIDOfSession(c->id());
        store->closePaneAndSession(leaf, q.id);
        QVERIFY(store->sessions().empty());
        const auto leaves = store->layoutForProject(q.id).leafIDs();
        QCOMPARE(leaves.size(), std::size_t{1});
        QVERIFY(leaves[0] != leaf);
        QCOMPARE(store->layoutForProject(q.id).firstEmptyLeafID(), leaves[0]);

        // An unknown project closes nothing but still saves.
        saves.clear();
        store->removeProject(Uuid::random());
        QCOMPARE(saves.count(), 1);
    }

    // Drops on a centre swap, on an edge dock a new pane; onto the pane that
    // already shows the session nothing happens. A layout fills its panes
    // with the live sessions in store order.
    void dropsAndLayouts() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("drops"));
        store->setPaneArea({1200, 800});
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        auto* b = store->startSession(SessionKind::shell, p, std::nullopt, "b");
        auto* done = store->startSession(SessionKind::service, p, std::string("exit 0"), "done");
        auto* c = store->startSession(SessionKind::shell, p, std::nullopt, "c");
        endsWith(done, 0);
        WAIT_FOR_END(done);
        QCOMPARE(done->status(), SessionStatus::done);

        store->applyLayout(PaneNode::grid(), p.id);
        auto tree = store->layoutForProject(p.id);
        auto leaves = tree.leafIDs();
        QCOMPARE(leaves.size(), std::size_t{4});
        QCOMPARE(tree.sessionIDs(), (std::vector<Uuid>{a->id(), b->id(), c->id()}));
        QVERIFY(!tree.sessionIDOfLeaf(leaves[3]));
        QCOMPARE(store->focusedLeafOfProject(p.id), leaves[0]);

        QSignalSpy saves(store.get(), &AppStore::saved);
        store->dropSessionOnPane(a->id(), leaves[0], PaneDropZone::center, p.id);
        store->dropSessionOnPane(a->id(), leaves[0], PaneDropZone::leading, p.id);
        QCOMPARE(saves.count(), 0);

        // Centre of an occupied pane: swap.
        store->dropSessionOnPane(a->id(), leaves[1], PaneDropZone::center, p.id);
        tree = store->layoutForProject(p.id);
        QCOMPARE(tree.sessionIDOfLeaf(leaves[0]), b->id());
        QCOMPARE(tree.sessionIDOfLeaf(leaves[1]), a->id());
        QCOMPARE(store->selectedSessionID(), a->id());
        // Edge of the empty pane: moves there, its old pane goes.
        store->dropSessionOnPane(c->id(), leaves[3], PaneDropZone::top, p.id);
        tree = store->layoutForProject(p.id);
        QCOMPARE(tree.leafIDs().size(), std::size_t{3});
        QCOMPARE(tree.sessionIDOfLeaf(leaves[3]), c->id());
        // Leading edge of an occupied pane: a new pane at its left.
        store->dropSessionOnPane(c->id(), leaves[0], PaneDropZone::leading, p.id);
        tree = store->layoutForProject(p.id);
        QCOMPARE(tree.leafIDs().size(), std::size_t{3});
        const auto newLeaf = tree.leafIDOfSession(c->id());
        QVERIFY(newLeaf && *newLeaf != leaves[0] && *newLeaf != leaves[3]);
        QCOMPARE(store->focusedLeafOfProject(p.id), newLeaf);
        QCOMPARE(tree.sessionIDOfLeaf(leaves[0]), b->id());
        QCOMPARE(saves.count(), 3);

        // Fractions while a divider is dragged are kept but not saved.
        const Uuid splitID = tree.asSplit()->id;
        const auto count = tree.asSplit()->children.size();
        std::vector<double> fractions(count, 1.0 / static_cast<double>(count));
        fractions[0] = 0.7;
        store->setSplitFractions(splitID, fractions, p.id);
        QCOMPARE(store->layoutForProject(p.id).asSplit()->fractions[0], 0.7);
        QCOMPARE(saves.count(), 3);
    }

    // Renames to blanks or the same name save nothing; a known path returns
    // its project; moves follow the drag.
    void projectActions() {
        auto store = makeStore();
        QSignalSpy saves(store.get(), &AppStore::saved);
        const Project a = *store->addProject(folder("A"));
        const Project b = *store->addProject(folder("B"));
        const Project c = *store->addProject(folder("C"));
        const Project d = *store->addProject(folder("D"));
        QCOMPARE(saves.count(), 4);
        QCOMPARE(store->addProject(folder("B")), b);
        // A path the state file could not keep is refused.
        QVERIFY(!store->addProject(path("bad").toStdString() + "/caf\xE9"));
        QCOMPARE(store->projects().size(), std::size_t{4});
        QCOMPARE(d.colorIndex, 3);

        store->renameProject(a.id, "  \n ");
        store->renameProject(a.id, " A ");
        QCOMPARE(saves.count(), 4);
        store->renameProject(a.id, "  Shop\n");
        QCOMPARE(store->projects()[0].name, std::string("Shop"));
        QCOMPARE(saves.count(), 5);
        store->renameProject(a.id, "A");

        auto order = [&] {
            QString out;
            for (const auto& p : store->projects()) out += QString::fromStdString(p.name);
            return out;
        };
        store->moveProject(a.id, c.id);
        QCOMPARE(order(), QStringLiteral("BCAD"));
        store->moveProject(a.id, b.id);  // back to ABCD
        store->moveProject(d.id, b.id);
        QCOMPARE(order(), QStringLiteral("ADBC"));
        const int before = static_cast<int>(saves.count());
        store->moveProject(d.id, d.id);
        QCOMPARE(saves.count(), before);
        // The order reaches the file.
        QCOMPARE(readState(*store)["projects"].toArray().at(1).toObject()["name"].toString(), QStringLiteral("D"));

        store->setAllProjectsCollapsed(true);
        QVERIFY(store->allProjectsCollapsed());
        store->toggleProjectCollapsed(b.id);
        QVERIFY(!store->allProjectsCollapsed());

        // The setup session makes the home folder's project "Setup" once.
        store->setPanelShown(AppStore::Panel::discover, true);
        store->startSetupSession("true", "install");
        QCOMPARE(store->projects().size(), std::size_t{5});
        QCOMPARE(store->projects().back().name, std::string("Setup"));
        QCOMPARE(store->projects().back().path, path("home").toStdString());
        QVERIFY(!store->isPanelShown(AppStore::Panel::discover));
        store->startSetupSession("true", "again");
        QCOMPARE(store->projects().size(), std::size_t{5});
        QCOMPARE(store->sessionsOfProject(store->projects().back().id).size(), std::size_t{2});
        QCOMPARE(store->sessions().back()->kind(), SessionKind::service);
    }

    // Branches from real repositories: a ".git" folder, the absolute
    // "gitdir:" file of `git worktree add`, hand-made relative ones, detached
    // and empty HEADs.
    void gitBranches() {
        const QString repo = path("git/repo");
        QVERIFY(QDir().mkpath(repo));
        QVERIFY(git(repo, {"init", "-q", "-b", "feature/x"}));
        QVERIFY(git(repo, {"commit", "-q", "--allow-empty", "-m", "one"}));
        QVERIFY(git(repo, {"worktree", "add", "-q", "-b", "wt/branch", path("git/linked")}));
        QFile link(path("git/linked/.git"));
        QVERIFY(link.open(QIODevice::ReadOnly));
        QVERIFY(link.readAll().startsWith("gitdir: /"));

        const QString detached = path("git/detached");
        QVERIFY(QDir().mkpath(detached));
        QVERIFY(git(detached, {"init", "-q"}));
        QVERIFY(git(detached, {"commit", "-q", "--allow-empty", "-m", "one"}));
        QVERIFY(git(detached, {"checkout", "-q", "--detach"}));
        QProcess rev;
        rev.setWorkingDirectory(detached);
        rev.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        QVERIFY(rev.waitForFinished(10000));
        const std::string hash = rev.readAllStandardOutput().trimmed().left(7).toStdString();

        writeFile(path("git/relative/.git"), "gitdir: ../store-git\n");
        writeFile(path("git/store-git/HEAD"), "ref: refs/heads/main\n");
        writeFile(path("git/empty/.git/HEAD"), "\n");
        writeFile(path("git/nolink/.git"), "not a link\n");
        QVERIFY(QDir().mkpath(path("git/plain")));

        const struct {
            const char* folder;
            std::optional<std::string> branch;
        } cases[] = {
            {"git/repo", "feature/x"},     {"git/linked", "wt/branch"}, {"git/detached", hash},
            {"git/relative", "main"},      {"git/empty", std::nullopt}, {"git/nolink", std::nullopt},
            {"git/plain", std::nullopt},   {"git/missing", std::nullopt},
        };
        for (const auto& c : cases) {
            QCOMPARE(AppStore::readGitBranch(path(c.folder).toStdString()), c.branch);
        }

        // Through the store: added projects are read at once, off the main
        // thread; a folder that stops being a working copy loses its entry.
        auto store = makeStore();
        QVERIFY(!store->branchTimerRunning());
        const Project r = *store->addProject(path("git/repo").toStdString());
        const Project l = *store->addProject(path("git/linked").toStdString());
        const Project plain = *store->addProject(path("git/plain").toStdString());
        QTRY_COMPARE(store->gitBranches().size(), std::size_t{2});
        QCOMPARE(store->gitBranches().at(r.id), std::string("feature/x"));
        QCOMPARE(store->gitBranches().at(l.id), std::string("wt/branch"));
        QVERIFY(!store->gitBranches().contains(plain.id));

        // The timer runs only while active; activation refreshes at once.
        QVERIFY(QFile::remove(path("git/linked/.git")));
        store->applicationActivityChanged(true);
        QVERIFY(store->branchTimerRunning());
        QTRY_COMPARE(store->gitBranches().size(), std::size_t{1});
        store->startBranchTimer();
        QVERIFY(store->branchTimerRunning());
        store->applicationActivityChanged(false);
        QVERIFY(!store->branchTimerRunning());

        active_ = true;
        auto activeStore = makeStore();
        QVERIFY(activeStore->branchTimerRunning());
    }

    // The selected session of the active application is acknowledged; any
    // other call for attention notifies, and a waiting session's request that
    // appears or changes while its flag is set notifies again.
    void attentionAndNotifications() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("attention"));
        active_ = true;
        auto* selected = store->startSession(SessionKind::service, p, std::string("exit 3"), "sel");
        endsWith(selected, 3);
        QCOMPARE(selected->status(), SessionStatus::failed(3));
        QVERIFY(!selected->needsAttention());
        QVERIFY(notified_.isEmpty());

        auto* other = store->startSession(SessionKind::service, p, std::string("read line; exit 0"), "other");
        store->selectSession(selected->id());
        endsWith(other, 0);  // ends once another session is selected
        QCOMPARE(notified_, QList<Uuid>{other->id()});
        QVERIFY(other->needsAttention());

        active_ = false;
        notified_.clear();
        auto* agent = store->startSession(SessionKind::claude, p, std::nullopt, "agent");
        agent->engine().sendText("go\r");
        QTRY_COMPARE(agent->status(), SessionStatus::working);
        agent->applyStatus(SessionStatus::waiting);
        QCOMPARE(notified_, QList<Uuid>{agent->id()});
        QVERIFY(agent->needsAttention());

        orvane::TranscriptReading reading;
        reading.phase = orvane::AgentPhase::awaitingApproval;
        reading.pendingToolName = "Write";
        reading.pendingToolTarget = "a.txt";
        QVERIFY(agent->transcript().telemetry());
        agent->transcript().applyTelemetry(*agent->transcript().telemetry(), reading);
        QCOMPARE(notified_.size(), 2);
        agent->transcript().applyTelemetry(*agent->transcript().telemetry(), reading);
        agent->setFontSize(14);
        QCOMPARE(notified_.size(), 2);
        reading.pendingToolTarget = "b.txt";
        agent->transcript().applyTelemetry(*agent->transcript().telemetry(), reading);
        QCOMPARE(notified_.size(), 3);

        // A click reveals the session and raises the window.
        store->revealFromNotification(Uuid::random());
        QCOMPARE(activations_, 0);
        store->revealFromNotification(agent->id());
        QCOMPARE(activations_, 1);
        QCOMPARE(store->selectedSessionID(), agent->id());
        QVERIFY(!agent->needsAttention());

        // A decision reaches the session for the wait and request it showed,
        // once; the notification is taken down.
        const auto request = *agent->pendingRequest();
        store->answerNotificationDecision(agent->id(), orvane::ApprovalPolicy::Decision::approve,
                                          agent->waitID() + 1, request);
        QVERIFY(agent->pendingRequest() && cleared_.isEmpty());
        store->answerNotificationDecision(agent->id(), orvane::ApprovalPolicy::Decision::approve, agent->waitID(),
                                          request);
        QVERIFY(!agent->pendingRequest());
        QCOMPARE(cleared_, QList<Uuid>{agent->id()});
        store->answerNotificationDecision(agent->id(), orvane::ApprovalPolicy::Decision::deny, agent->waitID(),
                                          request);
        QCOMPARE(cleared_.size(), 1);

        // Answering a new wait in the terminal takes its notification down too.
        agent->applyStatus(SessionStatus::working);
        agent->applyStatus(SessionStatus::waiting);
        agent->engine().sendText("y");
        QCOMPARE(cleared_, (QList<Uuid>{agent->id(), agent->id()}));
    }

    // Every change of a session raises the revision by exactly one.
    // The store's agents compete for their transcripts with one another, not
    // with another store's: a file one resumed is not the other's too.
    void theStoresAgentsShareTheirTranscriptClaims() {
        auto store = makeStore();
        auto other = makeStore();
        const Project p = *store->addProject(folder("p"));
        const std::string transcripts = path("home").toStdString() + "/.claude/projects/" +
                                        orvane::TranscriptBinding::claudeFolderName(QDir(path("p")).canonicalPath().toStdString());
        writeFile(QString::fromStdString(transcripts + "/abc.jsonl"),
                  R"({"type":"assistant","message":{"model":"m","content":[]}})" "\n");
        const auto bound = [](SessionController* s) {
            orvane::SessionTelemetry t = *s->transcript().telemetry();
            (void)t.poll(orvane::now());
            return t.boundPath;
        };
        const std::string resume = "claude --resume abc";
        const auto first = bound(store->startSession(SessionKind::claude, p, resume, "first"));
        QCOMPARE(first, std::optional(transcripts + "/abc.jsonl"));
        QCOMPARE(bound(store->startSession(SessionKind::claude, p, resume, "second")), std::nullopt);
        QCOMPARE(bound(other->startSession(SessionKind::claude, p, resume, "elsewhere")), first);
        store->prepareForTermination();
        other->prepareForTermination();
    }

    void remoteRevisionFollowsSessionChanges() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("revision"));
        auto* s = store->startSession(SessionKind::shell, p, std::nullopt, "s");
        QSignalSpy changes(s, &SessionController::changed);
        const auto before = store->remoteRevision();
        s->setFontSize(15);
        s->setTintIndex(2);
        s->setTintIndex(std::nullopt);
        QCOMPARE(changes.count(), 3);
        QCOMPARE(store->remoteRevision(), before + 3);
    }

    // The close command: an open overlay first; then "confirmSessionClose".
    void closeCommand() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("close"));
        store->closeSelectedSession();
        QCOMPARE(windowCloses_, 1);

        auto* working = store->startSession(SessionKind::shell, p, std::nullopt, "w");
        store->setPanelShown(AppStore::Panel::diff, true);
        store->setPanelShown(AppStore::Panel::launcher, true);
        store->closeSelectedSession();
        QVERIFY(!store->isOverlayShown());
        QVERIFY(store->isPanelShown(AppStore::Panel::launcher));
        QVERIFY(store->sessionWithID(working->id()));

        // Absent (or not a Boolean): ask for a live session.
        store->closeSelectedSession();
        QCOMPARE(store->sessionPendingClose(), working->id());
        QVERIFY(store->sessionWithID(working->id()));
        settings_[QStringLiteral("confirmSessionClose")] = true;
        store->setSessionPendingClose(std::nullopt);
        store->closeSelectedSession();
        QCOMPARE(store->sessionPendingClose(), working->id());
        settings_[QStringLiteral("confirmSessionClose")] = false;
        store->closeSelectedSession();
        QVERIFY(!store->sessionWithID(working->id()));
        QVERIFY(!store->sessionPendingClose());

        // A done session closes at once even when asking is on.
        settings_.clear();
        auto* done = store->startSession(SessionKind::service, p, std::string("exit 0"), "d");
        endsWith(done, 0);
        WAIT_FOR_END(done);
        store->closeSelectedSession();
        QVERIFY(store->sessions().empty());
        QCOMPARE(windowCloses_, 1);

        // A quit answer goes out only while one is awaited, and once.
        QList<bool> replies;
        auto quitting = std::make_unique<AppStore>([&] {
            auto svc = services();
            svc.replyToQuit = [&](bool quit) { replies.append(quit); };
            return svc;
        }());
        quitting->setConfirmingQuit(true);
        quitting->resolveQuit(true);
        QVERIFY(!quitting->confirmingQuit() && replies.isEmpty());
        quitting->setQuitReplyPending(true);
        quitting->setConfirmingQuit(true);
        quitting->resolveQuit(false);
        quitting->resolveQuit(true);
        QCOMPARE(replies, QList<bool>{false});

        // Search toggles on the selection.
        store->toggleSearch();
        QVERIFY(!store->searchingSessionID());
        auto* s = store->startSession(SessionKind::shell, p, std::nullopt, "s");
        store->toggleSearch();
        QCOMPARE(store->searchingSessionID(), s->id());
        store->toggleSearch();
        QVERIFY(!store->searchingSessionID());
    }

    // Termination saves first (the live sessions as restorable), then ends
    // every session without telling anyone; the next store restores them in
    // their panes with their tint and size, and selects the first shown.
    void terminationSavesAndTheNextStartRestores() {
        Uuid projectID;
        {
            auto store = makeStore();
            const Project p = *store->addProject(folder("restore"));
            store->setPaneArea({1200, 800});
            auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "left");
            auto* b = store->startSession(SessionKind::claude, p, std::nullopt, "right");
            auto* done = store->startSession(SessionKind::service, p, std::string("exit 0"), "done");
            endsWith(done, 0);
            a->setTintIndex(3);
            b->setFontSize(16);
            store->selectProject(p.id);
            projectID = p.id;

            QFile::remove(stateFile());
            notified_.clear();
            store->prepareForTermination();
            // One project's entry: its id, then its two live sessions.
            const QJsonArray restorable = readState(*store)["restorable"].toArray();
            QCOMPARE(restorable.size(), 2);
            QCOMPARE(restorable.at(1).toArray().size(), 2);
            QVERIFY(qobject_cast<FakeSession*>(a)->terminated() && qobject_cast<FakeSession*>(b)->terminated());
            WAIT_FOR_END(a);
            WAIT_FOR_END(b);
            QVERIFY(notified_.isEmpty());
        }

        auto store = makeStore();
        QCOMPARE(store->sessions().size(), std::size_t{2});
        auto* left = store->sessions()[0];
        auto* right = store->sessions()[1];
        QCOMPARE(left->userTitle(), std::string("left"));
        QCOMPARE(left->kind(), SessionKind::shell);
        QCOMPARE(left->tintIndex(), std::optional<int>(3));
        QCOMPARE(right->kind(), SessionKind::claude);
        QCOMPARE(right->fontSize(), 16.0);
        QVERIFY(runs(left) && runs(right));
        QCOMPARE(store->layoutForProject(projectID).sessionIDs(), (std::vector<Uuid>{left->id(), right->id()}));
        QCOMPARE(store->selectedProjectID(), projectID);
        QCOMPARE(store->selectedSessionID(), left->id());
        QVERIFY(store->usageCounts().at("shell") >= 1);

        // A Claude that crashed keeps its pane after the restart: failed,
        // running nothing, showing the command that continues it.
        auto* crashed = store->startSession(SessionKind::claude, store->projects().front(),
                                            std::string("crashing --resume 'abc'"), "crashed");
        endsWith(crashed, 3);
        QCOMPARE(crashed->status(), SessionStatus::failed(3));
        const std::size_t before = store->sessions().size();
        store->prepareForTermination();
        store.reset();
        auto again = makeStore();
        QCOMPARE(again->sessions().size(), before);
        auto* kept = again->sessions().back();
        QCOMPARE(kept->userTitle(), std::string("crashed"));
        QCOMPARE(kept->status(), SessionStatus::failed(3));
        QVERIFY(kept->hasExited() && !runs(kept));
        QCOMPARE(kept->command(), std::optional<std::string>("claude --resume 'abc'"));
        QTRY_VERIFY([&] {
            for (int r = 0; r < kept->engine().visibleRowCount(); ++r) {
                if (kept->engine().rowText(r).value_or("").find("claude --resume 'abc'") != std::string::npos) return true;
            }
            return false;
        }());
        QVERIFY(again->layoutForProject(projectID).leafIDOfSession(kept->id()).has_value());

        // Told to wait, the store starts nothing until asked, and a save in
        // the meantime keeps the sessions it is to start; asked twice, it
        // restores once.
        again->prepareForTermination();
        again.reset();
        {
            auto services = this->services();
            services.restoreLater = true;
            const QJsonValue saved = orvane::testing::readJsonObject(stateFile())["restorable"];
            auto waiting = std::make_unique<AppStore>(services);
            QVERIFY(waiting->sessions().empty());
            waiting->save();
            QCOMPARE(readState(*waiting)["restorable"], saved);
            // One entry per project: its id, then its sessions.
            const QJsonArray entries = saved.toArray();
            std::size_t toStart = 0;
            for (qsizetype i = 1; i < entries.size(); i += 2) toStart += std::size_t(entries.at(i).toArray().size());
            QVERIFY(toStart > 0);
            waiting->restoreSavedSessions();
            QCOMPARE(waiting->sessions().size(), toStart);
            waiting->restoreSavedSessions();
            QCOMPARE(waiting->sessions().size(), toStart);
            waiting->prepareForTermination();
        }
        again = makeStore();

        // Restoring switched off starts nothing.
        again->prepareForTermination();
        again.reset();
        settings_[QStringLiteral("restore.enabled")] = false;
        auto off = makeStore();
        QVERIFY(off->sessions().empty());
        QCOMPARE(off->projects().size(), std::size_t{1});
    }
};

// The store over real terminals, for what only a real program shows: the
// processes of the sessions it closes or quits go, and their ends tell
// nobody.
class AppStoreProcessTest : public QObject {
    Q_OBJECT
private slots:
    void closedAndQuitSessionsEndTheirProcessesUntold() {
        orvane::testing::TemporaryHome home;
        QVERIFY(home.isValid());
        QDir().mkpath(home.path("p"));
        QDir().mkpath(home.path("q"));
        QList<Uuid> notified;
        AppStore::Services s;
        s.dataFolder = home.dataFolder();
        s.sessionInputs = [&] { return orvane::testing::testSessionInputs(home.path("home")); };
        s.applicationActive = [] { return false; };
        s.notifyStatus = [&](const SessionController& session, const Project*) { notified.append(session.id()); };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        AppStore store(s);
        const Project p = *store.addProject(home.path("p").toStdString());
        const Project q = *store.addProject(home.path("q").toStdString());
        auto* closed = store.startSession(SessionKind::shell, p, std::nullopt, "closed");
        auto* removed = store.startSession(SessionKind::shell, q, std::nullopt, "removed");
        auto* quit = store.startSession(SessionKind::shell, p, std::nullopt, "quit");
        std::vector<pid_t> pids;
        for (SessionController* session : {closed, removed, quit}) {
            QTRY_VERIFY_WITH_TIMEOUT(session->engine().processId().has_value(), 20000);
            pids.push_back(*session->engine().processId());
        }

        store.closeSession(closed->id());
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pids[0]), 20000);
        store.removeProject(q.id);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pids[1]), 20000);
        store.prepareForTermination();
        WAIT_FOR_END(quit);
        QVERIFY(processGone(pids[2]));
        QCoreApplication::processEvents();
        QVERIFY(notified.isEmpty());
    }
};

ORVANE_APP_TEST(AppStoreTest);
ORVANE_APP_TEST(AppStoreProcessTest);
#include "app_store_test.moc"
