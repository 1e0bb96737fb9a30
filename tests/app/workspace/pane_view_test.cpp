#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/ui/session_drag.hpp"
#include "app/usage/activity_sheet.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/sessions/fake_agent.hpp"

using orvane::PaneDropZone;
using orvane::PaneNode;
using orvane::PaneStore;
using orvane::PaneView;
using orvane::Uuid;

namespace {

// What the pane asked of the store, in order, and the little the store tells it.
struct FakeStore {
    std::vector<std::string> calls;
    std::map<Uuid, SessionController*> sessions;
    std::optional<Uuid> focused;
    int leaves = 1;
    std::optional<Uuid> searching;
    std::optional<Uuid> selected;
    std::optional<PaneDropZone> droppedZone;
    std::optional<Uuid> droppedSession;
    QString opened;

    PaneStore make() {
        PaneStore p;
        p.sessionWithID = [this](const Uuid& id) -> SessionController* {
            auto it = sessions.find(id);
            return it == sessions.end() ? nullptr : it->second;
        };
        p.focusedLeaf = [this](const Uuid&) { return focused; };
        p.leafCount = [this](const Uuid&) { return leaves; };
        p.searchingSessionID = [this] { return searching; };
        p.closeSearch = [this] { calls.push_back("closeSearch"); };
        p.selectedSessionID = [this] { return selected; };
        p.focusPane = [this](const Uuid& leaf, const Uuid&) {
            focused = leaf;
            calls.push_back("focusPane");
        };
        p.openLauncherFor = [this](const Uuid&, const Uuid&) { calls.push_back("openLauncher"); };
        p.dropSessionOnPane = [this](const Uuid& s, const Uuid&, PaneDropZone zone, const Uuid&) {
            droppedSession = s;
            droppedZone = zone;
            calls.push_back("drop");
        };
        p.splitPane = [this](const Uuid&, orvane::PaneAxis axis, const Uuid&) {
            calls.push_back(axis == orvane::PaneAxis::horizontal ? "splitRight" : "splitBelow");
        };
        p.closePane = [this](const Uuid&, const Uuid&) { calls.push_back("closePane"); };
        p.closePaneAndSession = [this](const Uuid&, const Uuid&) { calls.push_back("closePaneAndSession"); };
        p.closeSession = [this](const Uuid&) { calls.push_back("closeSession"); };
        p.hideFromPane = [this](const Uuid&, const Uuid&) { calls.push_back("hideFromPane"); };
        p.clearDraggingProject = [this] { calls.push_back("clearDragging"); };
        p.openUrl = [this](const QString& url) { opened = url; };
        return p;
    }
};

// A drag of `text` (with our private type unless `foreign`) entering `pane`
// at `at`, moving to `to`, then dropped there (or left when `leave`); the
// zone the pane showed while it moved, and whether the drop was taken.
struct DragResult {
    bool entered = false;
    std::optional<PaneDropZone> shown;
    bool dropped = false;
};
DragResult drag(PaneView* pane, QPointF at, QPointF to, const QString& text, bool foreign = false, bool leave = false) {
    QMimeData mime;
    mime.setText(text);
    if (!foreign) mime.setData(QString::fromLatin1(orvane::kSessionMimeType), text.toUtf8());
    DragResult r;
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &enter);
    r.entered = enter.isAccepted();
    QDragMoveEvent move(to.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    r.shown = pane->dropZone();
    if (leave) {
        QDragLeaveEvent left;
        QCoreApplication::sendEvent(pane, &left);
        return r;
    }
    QDropEvent dropped(to, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &dropped);
    r.dropped = dropped.isAccepted();
    return r;
}

void click(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(target, Qt::LeftButton, modifiers, QPoint(target->width() / 2, target->height() / 2));
}

// The part of the pane by that name while it shows (parts are made once
// and shown or hidden).
template <class T = QWidget>
T* shown(const QWidget* view, const char* name) {
    T* part = view->findChild<T*>(QString::fromLatin1(name));
    return part != nullptr && part->isVisibleTo(view) ? part : nullptr;
}

// Counts the focus events a widget receives.
struct FocusEvents : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) ++count;
        return false;
    }
};

QSet<QWidget*> allWidgets() {
    const QWidgetList all = QApplication::allWidgets();
    return QSet<QWidget*>(all.begin(), all.end());
}

// An agent that turns focus reports on, says "ready", then echoes every byte
// it reads and logs it.
const QByteArray kEchoAgent = "stty raw -echo\nprintf '\\033[?1004hready\\r\\n'\nexec tee \"$1\"\n";

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

}  // namespace

class PaneViewTest : public FakeAgentTest {
    Q_OBJECT
private:
    FakeStore store_;
    const Uuid projectID_ = Uuid::random();
    const Uuid leaf_ = Uuid::random();
    QWidget ourWidget_;

    std::unique_ptr<PaneView> pane(const std::optional<Uuid>& sessionID) {
        PaneStore p = store_.make();
        p.dragSource = [this](const QDropEvent& event) -> const QObject* {
            // Our drags in these tests carry the private type.
            return event.mimeData()->hasFormat(QString::fromLatin1(orvane::kSessionMimeType)) ? &ourWidget_ : nullptr;
        };
        auto view = std::make_unique<PaneView>(std::move(p), projectID_, PaneNode::Leaf{leaf_, sessionID});
        view->resize(1000, 600);
        view->show();
        return view;
    }
    // A Claude session running kEchoAgent into `log`.
    std::unique_ptr<SessionController> echoAgent(const QString& log) {
        const QString script = root_.path() + "/echo-agent.sh";
        writeFile(script, kEchoAgent);
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.loginEnvironment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home_.toStdString()};
        in.loginShell = "/bin/sh";
        in.locale = "C.UTF-8";
        auto s = std::make_unique<SessionController>(
            Uuid::random(), project_.toStdString(), SessionKind::claude,
            "exec sh '" + script.toStdString() + "' '" + log.toStdString() + "'", "", std::move(in));
        s->setHooks(hooks());
        s->start();
        return s;
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<SessionController> shell(SessionKind kind = SessionKind::shell, const std::string& title = "") {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.loginEnvironment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home_.toStdString()};
        in.loginShell = "/bin/sh";
        in.homeFolder = home_.toStdString();
        in.locale = "C.UTF-8";
        auto s = std::make_unique<SessionController>(Uuid::random(), project_.toStdString(), kind, std::nullopt, title,
                                                     std::move(in));
        s->start();
        return s;
    }

private slots:
    // Side by side, a pane named in Japanese and one named in English line
    // up: a fallback font's taller lines do not make its header taller.
    void headersKeepOneHeightWhateverTheScript() {
        auto english = shell(SessionKind::shell, "fix the parser");
        auto japanese = shell(SessionKind::shell, "\xE3\x83\x91\xE3\x83\xBC\xE3\x82\xB5\xE3\x83\xBC\xE3\x82\x92\xE7\x9B\xB4\xE3\x81\x99 \xF0\x9F\x9A\x80");
        store_.sessions[english->id()] = english.get();
        store_.sessions[japanese->id()] = japanese.get();
        auto left = pane(english->id());
        auto right = pane(japanese->id());
        for (auto* view : {left.get(), right.get()}) {
            QTRY_VERIFY(shown(view, "paneHeader"));
            view->findChild<QWidget*>("paneHeader")->layout()->activate();
        }
        QCOMPARE(right->findChild<QLabel*>("titleLabel")->text().left(3), QStringLiteral("\u30D1\u30FC\u30B5"));
        QCOMPARE(right->findChild<QWidget*>("paneHeader")->height(), left->findChild<QWidget*>("paneHeader")->height());
    }

    void initTestCase() { setUpBench(); }
    void cleanupTestCase() { tearDownBench(); }
    void init() {
        resetBench();
        store_ = FakeStore{};
    }

    // A leaf naming a session the store no longer holds shows the empty pane;
    // its click focuses it and opens the launcher for it.
    void emptyPaneOpensTheLauncher() {
        auto view = pane(Uuid::random());
        QVERIFY(view->findChild<QWidget*>("emptyPane"));
        QVERIFY(!view->findChild<QWidget*>("paneHeader"));
        QVERIFY(!shown(view.get(), "closeButton"));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(500, 300));
        QCOMPARE(store_.calls, (std::vector<std::string>{"focusPane", "openLauncher"}));
        QVERIFY(view->isFocused());
    }

    // Qt hands an enter event to the pane, then to the children under the
    // pointer: hover restyles the empty pane and keeps those children.
    void hoverRestylesTheEmptyPaneInPlace() {
        auto view = pane(Uuid::random());
        QPointer<QWidget> empty = view->findChild<QWidget*>("emptyPane");
        QVERIFY(empty);
        const QString resting = empty->styleSheet();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(view.get(), &enter);
        QVERIFY(empty);
        QCoreApplication::sendEvent(empty.data(), &enter);
        QCoreApplication::processEvents();
        QCOMPARE(view->findChild<QWidget*>("emptyPane"), empty.data());
        QVERIFY(empty->styleSheet() != resting);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view.get(), &leave);
        QCOMPARE(empty->styleSheet(), resting);
    }

    // A shell has a header and terminal but no footer; the search bar shows
    // only while the store searches this session, and the column survives
    // the session's end.
    void sessionColumn() {
        auto s = shell();
        store_.sessions[s->id()] = s.get();
        auto view = pane(s->id());
        QVERIFY(!view->findChild<QWidget*>("emptyPane"));
        QVERIFY(view->findChild<QWidget*>("paneHeader"));
        QVERIFY(view->findChild<orvane::TerminalHostView*>());
        QVERIFY(!shown(view.get(), "paneFooter"));
        QVERIFY(!view->findChild<QWidget*>("activityButton"));
        QVERIFY(!shown(view.get(), "searchBar"));
        QPointer<orvane::TerminalHostView> host = view->findChild<orvane::TerminalHostView*>();

        store_.searching = s->id();
        view->refresh();
        QVERIFY(shown(view.get(), "searchBar"));
        QCOMPARE(view->findChild<orvane::TerminalHostView*>(), host.data());  // not rebuilt

        store_.searching.reset();
        s->applyStatus(SessionStatus::done);
        view->refresh();
        QVERIFY(!shown(view.get(), "searchBar"));
        QVERIFY(view->findChild<QWidget*>("paneHeader"));

        // The tree hands the same pane its leaf emptied: the terminal leaves it.
        view->setLeaf(PaneNode(PaneNode::Leaf{leaf_, std::nullopt}));
        QVERIFY(view->findChild<QWidget*>("emptyPane"));
        QVERIFY(!host);
        QVERIFY(s->engine().isRunning());
    }

    // The zone follows the pointer and is taken again at the drop point; a
    // text that is not a UUID highlights but changes nothing; another
    // program's drag is refused.
    void drops() {
        auto view = pane(std::nullopt);
        const Uuid dragged = Uuid::random();
        const QString id = QString::fromStdString(dragged.text()).toUpper();

        DragResult r = drag(view.get(), {500, 300}, {50, 30}, id);
        QVERIFY(r.entered);
        QCOMPARE(r.shown, std::optional(PaneDropZone::top));
        QVERIFY(r.dropped);
        QCOMPARE(view->dropZone(), std::nullopt);
        QCOMPARE(store_.droppedSession, std::optional(dragged));
        QCOMPARE(store_.droppedZone, std::optional(PaneDropZone::top));

        // Highlighted centre while moving, dropped at the bottom edge.
        QMimeData mime;
        mime.setText(id);
        mime.setData(QString::fromLatin1(orvane::kSessionMimeType), id.toUtf8());
        QDragEnterEvent enter(QPoint(500, 300), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &enter);
        QCOMPARE(view->dropZone(), std::optional(PaneDropZone::center));
        QDropEvent at(QPointF(500, 590), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &at);
        QCOMPARE(store_.droppedZone, std::optional(PaneDropZone::bottom));

        store_.calls.clear();
        r = drag(view.get(), {500, 300}, {500, 300}, "project:" + id);
        QCOMPARE(r.shown, std::optional(PaneDropZone::center));
        QVERIFY(store_.calls.empty());

        r = drag(view.get(), {500, 300}, {900, 300}, id, false, /*leave=*/true);
        QCOMPARE(r.shown, std::optional(PaneDropZone::trailing));
        QCOMPARE(view->dropZone(), std::nullopt);

        r = drag(view.get(), {500, 300}, {50, 30}, id, /*foreign=*/true);
        QVERIFY(!r.entered);
        QVERIFY(!r.dropped);
        QCOMPARE(r.shown, std::nullopt);
        QVERIFY(store_.calls.empty());
    }

    // The close button appears with a second leaf; a live session asks
    // first unless Alt is held; an ended one closes at once.
    void headerControls() {
        auto s = shell(SessionKind::service);  // a plain shell announces no ports
        store_.sessions[s->id()] = s.get();
        auto view = pane(s->id());
        QVERIFY(!shown(view.get(), "closeButton"));
        QVERIFY(!shown(view.get(), "portButton"));
        // A server announcing itself gets a link to its port.
        s->engine().sendText("echo Local: http://localhost:$((5000+173))/\r");
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.get(), "portButton"), 10000);
        QCOMPARE(view->findChild<QToolButton*>("portButton")->text(), QString(":5173"));
        click(view->findChild<QToolButton*>("portButton"));
        QCOMPARE(store_.opened, QString("http://localhost:5173"));
        click(view->findChild<QToolButton*>("splitRight"));
        click(view->findChild<QToolButton*>("splitBelow"));
        QCOMPARE(store_.calls, (std::vector<std::string>{"splitRight", "splitBelow"}));

        store_.leaves = 2;
        store_.calls.clear();
        view->refresh();
        QVERIFY(shown(view.get(), "closeButton"));
        view->activateClose(/*alt=*/false);
        QWidget* popover = view->findChild<QWidget*>("closePopover");
        QVERIFY(popover);
        QVERIFY(popover->windowFlags().testFlag(Qt::Popup));
        QVERIFY(store_.calls.empty());
        view->refresh();  // the session changed: the header is rebuilt, the question stays
        QCOMPARE(view->findChild<QWidget*>("closePopover"), popover);
        click(popover->findChild<QWidget*>("killRow"));
        QCOMPARE(store_.calls, (std::vector<std::string>{"closePaneAndSession"}));

        store_.calls.clear();
        view->activateClose(/*alt=*/true);
        QCOMPARE(store_.calls, (std::vector<std::string>{"closePane"}));

        store_.calls.clear();
        s->applyStatus(SessionStatus::failed(1));
        view->activateClose(false);
        QCOMPARE(store_.calls, (std::vector<std::string>{"closePane"}));

        // Focus makes the title semibold.
        QCOMPARE(view->findChild<QLabel*>("titleLabel")->font().weight(), QFont::Normal);
        store_.focused = leaf_;
        view->refresh();
        QCOMPARE(view->findChild<QLabel*>("titleLabel")->font().weight(), QFont::DemiBold);
    }

    void contextMenuAndDrag() {
        auto s = shell();
        store_.sessions[s->id()] = s.get();
        auto view = pane(s->id());
        QVERIFY(!shown(view.get(), "tintDot"));
        std::unique_ptr<QMenu> menu(view->buildContextMenu(nullptr));
        QStringList titles;
        for (QAction* a : menu->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"Terminal color", "Hide from this pane", "Close session…"}));
        QMenu* colours = menu->actions()[0]->menu();
        QStringList tints;
        for (QAction* a : colours->actions()) tints << a->text();
        QCOMPARE(tints, (QStringList{"None", "Blue", "Purple", "Green", "Amber", "Pink", "Cyan"}));
        actionNamed(colours, "Cyan")->trigger();
        QCOMPARE(s->tintIndex(), std::optional(5));
        QTRY_VERIFY(shown(view.get(), "tintDot"));
        actionNamed(colours, "None")->trigger();
        QCOMPARE(s->tintIndex(), std::nullopt);
        QTRY_VERIFY(!shown(view.get(), "tintDot"));

        actionNamed(menu.get(), "Hide from this pane")->trigger();
        actionNamed(menu.get(), "Close session…")->trigger();  // live: asks
        QCOMPARE(store_.calls, (std::vector<std::string>{"hideFromPane"}));
        QWidget* kill = view->findChild<QWidget*>("killPopover");
        QVERIFY(kill);
        click(kill->findChild<QWidget*>("killRow"));
        QCOMPARE(store_.calls.back(), std::string("closeSession"));

        store_.calls.clear();
        s->applyStatus(SessionStatus::done);
        std::unique_ptr<QMenu> ended(view->buildContextMenu(nullptr));
        actionNamed(ended.get(), "Close session…")->trigger();
        QCOMPARE(store_.calls, (std::vector<std::string>{"closeSession"}));

        store_.calls.clear();
        std::unique_ptr<QMimeData> data(view->makeDragData());
        QCOMPARE(store_.calls, (std::vector<std::string>{"clearDragging"}));
        QCOMPARE(data->text(), QString::fromStdString(s->id().text()).toUpper());
        QVERIFY(data->hasFormat(QString::fromLatin1(orvane::kSessionMimeType)));
        QVERIFY(orvane::Uuid::fromString(data->text().toStdString()));
    }

    // A Claude session: its model shortened, the permission badge, the
    // notice banner, the gauge; the menus go dead once it ends.
    void agentFooter() {
        // What the settings state is shown; nothing else is guessed.
        writeFile(home_ + "/.claude/settings.json", R"({"effortLevel":"medium","permissions":{"defaultMode":"manual"}})");
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        store_.sessions[s->id()] = s.get();
        auto view = pane(s->id());
        // The agent draws again for the pane's size, as the real ones do.
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QVERIFY(shown(view.get(), "paneFooter"));
        QCOMPARE(view->findChild<QToolButton*>("modelMenu")->text(), QString("Claude Code"));
        QVERIFY(shown(view.get(), "contextGauge"));
        QCOMPARE(view->findChild<QWidget*>("contextGauge")->property("percent").toInt(), 0);
        QVERIFY(!shown(view.get(), "noticeBanner"));

        // The activity button opens the session's sheet over the window.
        auto* activity = view->findChild<QToolButton*>("activityButton");
        QVERIFY(activity);
        QCOMPARE(activity->toolTip(), QString("Activity"));
        activity->click();
        QVERIFY(view->activitySheet());
        QCOMPARE(view->activitySheet()->size(), QSize(620, 520));
        QVERIFY(view->activitySheet()->isVisible());
        view->activitySheet()->close();
        QTRY_VERIFY(!view->activitySheet());

        s->typing().setModel("claude-opus-4-1");
        QTRY_COMPARE(view->findChild<QToolButton*>("modelMenu")->text(), QString("opus-4-1"));
        s->typing().setPermissionMode("plan");
        while (runNext()) {
        }
        QTRY_COMPARE(view->findChild<QToolButton*>("permissionMenu")->text(), QString("plan"));
        auto* permission = view->findChild<QToolButton*>("permissionMenu");
        QCOMPARE(permission->text(), QString("plan"));
        QStringList modes;
        for (QAction* a : permission->menu()->actions()) modes << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(modes, (QStringList{"manual", "edits", "plan*"}));

        s->typing().setEffort("high");
        while (runNext()) {
        }
        QTRY_VERIFY(shown(view.get(), "effortMenu"));
        auto* effort = view->findChild<QToolButton*>("effortMenu");
        // The footer follows the session on the loop's next turn.
        QTRY_COMPARE(effort->text(), QString("high"));
        QCOMPARE(effort->property("barCount").toInt(), 5);
        QCOMPARE(effort->property("levelIndex").toInt(), 2);

        s->typing().showNotice("Send or clear");
        QTRY_VERIFY(shown(view.get(), "noticeBanner"));
        QCOMPARE(view->findChild<QLabel*>("noticeBanner")->text(), QString("Send or clear"));

        QVERIFY(view->findChild<QToolButton*>("modelMenu")->isEnabled());
        // The agent's redraws for the keys above come in first: output so
        // soon after typing would wake a done session again.
        for (int i = 0; i < 20; ++i) {
            const auto last = s->lastOutputAt();
            QTest::qWait(300);
            if (s->lastOutputAt() == last) break;
        }
        s->applyStatus(SessionStatus::done);
        QTRY_VERIFY(!view->findChild<QToolButton*>("modelMenu")->isEnabled());
        QVERIFY(!view->findChild<QToolButton*>("permissionMenu")->isEnabled());
    }

    // A status change or a notice sets the column's widgets where they
    // are: the same terminal view, header and footer, no widget made, the
    // keyboard left on the terminal with no focus event, an open menu open.
    void aStateChangeUpdatesTheColumnInPlace() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        s->typing().setPermissionMode("plan");
        while (runNext()) {
        }
        store_.sessions[s->id()] = s.get();
        store_.focused = leaf_;
        store_.selected = s->id();
        auto view = pane(s->id());
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QPointer<orvane::TerminalView> terminal = orvane::TerminalHost::find(*s)->terminalView();
        QTRY_COMPARE(QApplication::focusWidget(), terminal.data());
        QTRY_VERIFY(shown(view.get(), "permissionMenu"));
        QPointer<QWidget> header = view->findChild<QWidget*>("paneHeader");
        QPointer<QWidget> footer = view->findChild<QWidget*>("paneFooter");
        QMenu* menu = view->findChild<QToolButton*>("permissionMenu")->menu();
        menu->popup(view->mapToGlobal(QPoint(10, 10)));
        QVERIFY(menu->isVisible());
        terminal->setFocus(Qt::OtherFocusReason);  // the menu took it; the user typed on
        QCoreApplication::processEvents();
        FocusEvents focus;
        terminal->installEventFilter(&focus);
        const QSet<QWidget*> before = allWidgets();
        auto* dot = view->findChild<QLabel*>("statusDot");

        for (const SessionStatus status : {SessionStatus::working, SessionStatus::idle, SessionStatus::working}) {
            const qint64 was = dot->pixmap().cacheKey();
            s->applyStatus(status);
            QTRY_VERIFY(dot->pixmap().cacheKey() != was);
        }
        s->typing().showNotice("Send or clear");
        QTRY_VERIFY(shown(view.get(), "noticeBanner"));

        QCOMPARE(orvane::TerminalHost::find(*s)->terminalView(), terminal.data());
        QCOMPARE(terminal->parentWidget(), view->findChild<orvane::TerminalHostView*>());
        QCOMPARE(view->findChild<QWidget*>("paneHeader"), header.data());
        QCOMPARE(view->findChild<QWidget*>("paneFooter"), footer.data());
        QCOMPARE(allWidgets(), before);
        QVERIFY(menu->isVisible());
        QCOMPARE(focus.count, 0);
        QCOMPARE(QApplication::focusWidget(), terminal.data());
        menu->close();
    }

    // 200 keys, one each 5 ms, into an agent whose status flips with every
    // echo, beside another pane: each key reaches it once and in order, none
    // reaches the other agent, and no focus report is among them.
    void aBurstOfKeysArrivesWholeWhileTheStatusFlips() {
        const QString logA = root_.path() + "/a.keys";
        const QString logB = root_.path() + "/b.keys";
        QFile::remove(logA);
        QFile::remove(logB);
        auto a = echoAgent(logA);
        auto b = echoAgent(logB);
        store_.sessions[a->id()] = a.get();
        store_.sessions[b->id()] = b.get();
        store_.focused = leaf_;
        store_.selected = a->id();
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* paneA = new PaneView(store_.make(), projectID_, PaneNode::Leaf{leaf_, a->id()}, &window);
        auto* paneB = new PaneView(store_.make(), projectID_, PaneNode::Leaf{Uuid::random(), b->id()}, &window);
        row->addWidget(paneA);
        row->addWidget(paneB);
        window.resize(1200, 600);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        orvane::TerminalView* terminal = orvane::TerminalHost::find(*a)->terminalView();
        QTRY_COMPARE(QApplication::focusWidget(), terminal);
        for (auto* s : {a.get(), b.get()}) {
            QTRY_VERIFY_WITH_TIMEOUT(s->engine().rowText(0) == std::optional<std::string>("ready"), 10000);
        }
        // Whatever the start sent (a focus report before the burst is a real one).
        const QByteArray startA = contents(logA);
        const QByteArray startB = contents(logB);

        bool flip = false;
        connect(&a->engine(), &orvane::TerminalEngine::screenChanged, a.get(), [&] {
            flip = !flip;
            a->applyStatus(flip ? SessionStatus::working : SessionStatus::ready);
        });
        QByteArray keys;
        const QByteArray words = "write six tests for the parser and run them ";
        while (keys.size() < 200) keys += words;
        keys.truncate(200);
        int sent = 0;
        QTimer typist;
        typist.setInterval(5);
        connect(&typist, &QTimer::timeout, &window, [&] {
            if (sent == keys.size()) return typist.stop();
            QTest::keyClick(window.windowHandle(), keys[sent++]);
        });
        typist.start();
        QTRY_VERIFY_WITH_TIMEOUT(sent == keys.size() && !typist.isActive(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(contents(logA), startA + keys, 10000);
        QTest::qWait(100);
        QCOMPARE(contents(logA), startA + keys);
        QCOMPARE(contents(logB), startB);
        QVERIFY(!startA.contains("\x1b[O"));
        QCOMPARE(QApplication::focusWidget(), terminal);
    }
};

ORVANE_APP_TEST(PaneViewTest);

#include "pane_view_test.moc"
