#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/sessions/session_controller.hpp"
#include "app/sidebar/session_area.hpp"
#include "app/platform/screen_square.hpp"
#include "app/sidebar/session_row.hpp"
#include "app/sidebar/status_dot.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/confirmations.hpp"
#include "app/ui/session_drag.hpp"
#include "app/workspace/pane_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/sidebar/store_fixture.hpp"

using namespace orvane;

namespace {

bool ended(const SessionController* s) {
    return s->status().which() == SessionStatus::Case::done || s->status().which() == SessionStatus::Case::failed;
}

QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
}

QAction* menuAction(QMenu* menu, const char* name) {
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String(name)) return a;
    }
    return nullptr;
}

// A synthetic drag of `text` over `target`: whether its entry was taken,
// whether the target lit up, and whether the drop was taken.
struct DropResult {
    bool entered = false;
    bool lit = false;
    bool moved = false;
    bool dropped = false;
};
template <class Target>
DropResult dropText(Target* target, const QString& text, bool ours = true) {
    QMimeData mime;
    mime.setText(text);
    if (ours) mime.setData(QString::fromLatin1(kSessionMimeType), text.toUtf8());
    const QPoint at(target->width() / 2, target->height() / 2);
    DropResult r;
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(target, &enter);
    r.entered = enter.isAccepted();
    r.lit = target->isDropTargeted();
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(target, &move);
    r.moved = move.isAccepted();
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(target, &drop);
    r.dropped = drop.isAccepted();
    return r;
}

bool shown(const QWidget* w) { return w && w->isVisible(); }

QString idText(const SessionController* s) { return QString::fromStdString(s->id().text()); }

}  // namespace

class SessionAreaTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orvane::testing::StoreFixture> files_;
    std::unique_ptr<AppStore> store_;
    QObject ourDrag_;

    std::unique_ptr<SessionArea> area(const Project& p) {
        auto view = std::make_unique<SessionArea>(*store_, p.id);
        // Synthetic drops carry no drag manager's source: ours have our type.
        view->setDragSourceOf([this](const QDropEvent& e) -> const QObject* {
            return e.mimeData()->hasFormat(QString::fromLatin1(kSessionMimeType)) ? &ourDrag_ : nullptr;
        });
        view->resize(280, 400);
        view->show();
        return view;
    }
    SessionController* shell(const Project& p, const char* title) {
        return store_->startSession(SessionKind::shell, p, std::nullopt, title);
    }
    // Three panes L1→S3, L2 empty, L3→S1; S2 in the background.
    struct Three {
        SessionController *s1, *s2, *s3;
        Uuid l1, l2, l3;
    };
    Three three(const Project& p) {
        Three t{shell(p, "S1"), shell(p, "S2"), shell(p, "S3"), {}, {}, {}};
        arrange(t, p);
        return t;
    }
    void arrange(Three& t, const Project& p) {
        store_->applyLayout(PaneNode::onePlusTwo(), p.id);
        const auto leaves = store_->layoutForProject(p.id).leafIDs();
        t.l1 = leaves[0];
        t.l2 = leaves[1];
        t.l3 = leaves[2];
        store_->moveSessionToPane(t.s3->id(), t.l1, p.id);
        store_->hideSessionFromPane(t.l2, p.id);
    }
    std::vector<Uuid> order(const SessionArea& a) {
        std::vector<Uuid> ids;
        for (SessionRow* r : a.rowsInOrder()) ids.push_back(r->sessionID());
        return ids;
    }

private slots:
    void init() {
        files_ = std::make_unique<orvane::testing::StoreFixture>();
        store_ = files_->makeStore();
    }
    void cleanup() {
        store_.reset();
        files_.reset();
    }

    // On screen in pane order with the count over the panes, the rest in
    // the store's order; rows are kept as sessions move between the lists.
    void splitsTheSessionsByTheirPanes() {
        const Project p = *store_->addProject(files_->folder("web"));
        auto view = area(p);
        QVERIFY(view->showsNoSessions());
        QCOMPARE(view->noSessionsText(), QStringLiteral("No sessions"));
        QVERIFY(!shown(view->group()));
        QVERIFY(!shown(view->backgroundList()));

        const Three t = three(p);
        view->flush();
        QCOMPARE(order(*view), (std::vector<Uuid>{t.s3->id(), t.s1->id(), t.s2->id()}));
        QCOMPARE(view->group()->countText(), QStringLiteral("2/3"));
        QVERIFY(view->group()->isVisible());
        QVERIFY(shown(view->backgroundList()));
        QVERIFY(!view->showsNoSessions());
        QCOMPARE(view->backgroundList()->heading(), QStringLiteral("IN BACKGROUND"));
        SessionRow* row1 = view->rowOf(t.s1->id());
        QVERIFY(!row1->isBackground());
        QCOMPARE(row1->parentWidget(), view->group());
        QVERIFY(view->rowOf(t.s2->id())->isBackground());

        // All in the background: the group stays, with no rows.
        store_->hideSessionFromPane(t.l1, p.id);
        store_->hideSessionFromPane(t.l3, p.id);
        view->flush();
        QCOMPARE(view->group()->countText(), QStringLiteral("0/3"));
        QVERIFY(view->group()->isVisible());
        QCOMPARE(view->group()->findChildren<SessionRow*>().size(), 0);
        QCOMPARE(order(*view), (std::vector<Uuid>{t.s1->id(), t.s2->id(), t.s3->id()}));
        QCOMPARE(view->rowOf(t.s1->id()), row1);
        QVERIFY(row1->isBackground());

        for (SessionController* s : {t.s1, t.s2, t.s3}) store_->closeSession(s->id());
        QTRY_VERIFY(view->showsNoSessions());
        QVERIFY(!shown(view->group()));
        QVERIFY(!shown(view->backgroundList()));
        QVERIFY(view->rowsInOrder().empty());
    }

    // Title, port, attention and selection reach the row in one update per
    // frame; a background row is dimmed until the pointer is over it.
    void rowsFollowTheirSession() {
        const Project p = *store_->addProject(files_->folder("api"));
        SessionController* server = store_->startSession(SessionKind::service, p, std::string("sleep 30"), "server");
        SessionController* crashed = store_->startSession(SessionKind::service, p, std::string("exit 3"), "crash");
        QTRY_VERIFY(ended(crashed));
        store_->applyLayout(PaneNode::twoColumns(), p.id);  // the crashed one is not live: left out
        auto view = area(p);
        SessionRow* row = view->rowOf(server->id());
        QCOMPARE(row->look().title, QStringLiteral("server"));
        QCOMPARE(row->look().kind, SessionKind::service);
        QCOMPARE(row->look().port, QString());

        server->engine().feed("\x1b]0;renamed\x07listening on http://localhost:10000\r\n");
        QTRY_COMPARE(row->look().port, QStringLiteral(":10000"));
        QCOMPARE(row->look().title, QStringLiteral("server"));  // a user's title wins over the terminal's

        SessionRow* failed = view->rowOf(crashed->id());
        QVERIFY(failed->isBackground());
        QVERIFY(failed->look().attention);
        QCOMPARE(failed->look().status, SessionStatus::failed(3));
        QCOMPARE(failed->rowOpacity(), 0.55);
        QCOMPARE(failed->trailingSymbol(), std::string_view("moon.zzz"));
        QCOMPARE(failed->toolTip(), QStringLiteral("In background — click to show"));
        QCOMPARE(failed->dot()->currentOpacity(), 1.0);  // a failed dot does not breathe
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(failed, &enter);
        QCOMPARE(failed->rowOpacity(), 1.0);
        QCOMPARE(failed->trailingSymbol(), std::string_view("eye"));
        QVERIFY(row->toolTip().isEmpty());
        QCOMPARE(row->trailingSymbol(), std::string_view());

        // A click selects; a background session comes on screen.
        QTest::mouseClick(failed, Qt::LeftButton, Qt::NoModifier, QPoint(20, failed->height() / 2));
        QCOMPARE(store_->selectedSessionID(), crashed->id());
        view->flush();
        QVERIFY(!failed->isBackground());
        QVERIFY(failed->look().selected);
        QVERIFY(!failed->look().attention);  // acknowledged
        QCOMPARE(failed->rowOpacity(), 1.0);
        store_->setPanelShown(AppStore::Panel::settings, true);
        view->flush();
        QVERIFY(!failed->look().selected);
    }

    // A coalesced update: a burst of changes, one refresh, the same row.
    void storeChangesWaitForTheNextFrame() {
        const Project p = *store_->addProject(files_->folder("burst"));
        SessionController* s = store_->startSession(SessionKind::service, p, std::string("sleep 30"), "");
        auto view = area(p);
        SessionRow* row = view->rowOf(s->id());
        s->engine().feed("\x1b]0;retitled\x07");
        QTRY_COMPARE(row->look().title, QStringLiteral("retitled"));
        QVERIFY(!view->hasPendingUpdate());
        const SessionStatus before = row->look().status;
        const SessionStatus after = before == SessionStatus::waiting ? SessionStatus::working : SessionStatus::waiting;
        QSignalSpy changes(store_.get(), &AppStore::changed);
        for (int i = 0; i < 5; ++i) store_->renameProject(p.id, "burst " + std::to_string(i));
        s->applyStatus(after);
        QVERIFY(changes.count() >= 5);
        QVERIFY(view->hasPendingUpdate());
        QVERIFY(row->look().status == before);
        QTRY_VERIFY(row->look().status == after);
        QVERIFY(!view->hasPendingUpdate());
        QCOMPARE(view->rowOf(s->id()), row);
        QVERIFY(row->dot()->isSubscribed());
    }

    // Ended sessions close at once; live ones ask with the end-session popover.
    void closingFromTheMenu() {
        const Project p = *store_->addProject(files_->folder("menu"));
        SessionController* live = shell(p, "live");
        SessionController* gone = store_->startSession(SessionKind::service, p, std::string("exit 0"), "gone");
        QTRY_VERIFY(ended(gone));
        store_->applyLayout(PaneNode(PaneNode::Leaf{Uuid::random(), std::nullopt}), p.id);
        auto view = area(p);
        SessionRow* liveRow = view->rowOf(live->id());
        SessionRow* goneRow = view->rowOf(gone->id());
        QVERIFY(!liveRow->isBackground());
        QVERIFY(goneRow->isBackground());

        std::unique_ptr<QMenu> onScreen(liveRow->buildContextMenu(nullptr));
        QCOMPARE(menuTexts(onScreen.get()), QStringList{QStringLiteral("Close session…")});
        std::unique_ptr<QMenu> background(goneRow->buildContextMenu(nullptr));
        QCOMPARE(menuTexts(background.get()), (QStringList{QStringLiteral("Show in a pane"), QStringLiteral("Close session…")}));

        const Uuid goneID = gone->id();
        menuAction(background.get(), "closeSession")->trigger();
        QCOMPARE(store_->sessionWithID(goneID), nullptr);

        menuAction(onScreen.get(), "closeSession")->trigger();
        QVERIFY(store_->sessionWithID(live->id()));
        KillSessionPopover* popover = liveRow->killPopover();
        QVERIFY(popover && popover->isVisible());
        const Uuid liveID = live->id();
        QTest::mouseClick(popover->endRow(), Qt::LeftButton);
        QCOMPARE(store_->sessionWithID(liveID), nullptr);
        QTRY_VERIFY(view->showsNoSessions());
    }

    // "Show in a pane" brings a background session on screen.
    void showInAPane() {
        const Project p = *store_->addProject(files_->folder("show"));
        SessionController* s = shell(p, "s");
        store_->hideSessionFromPane(store_->layoutForProject(p.id).leafIDs()[0], p.id);
        auto view = area(p);
        std::unique_ptr<QMenu> menu(view->rowOf(s->id())->buildContextMenu(nullptr));
        menuAction(menu.get(), "showInPane")->trigger();
        QVERIFY(store_->layoutForProject(p.id).leafIDOfSession(s->id()));
        QCOMPARE(store_->selectedSessionID(), s->id());
    }

    // A row offers its upper-case id with our type and clears the dragged
    // project; drops count only when ours, and only for this project.
    void dragAndDrop() {
        const Project p = *store_->addProject(files_->folder("drag"));
        const Project other = *store_->addProject(files_->folder("other"));
        Three t = three(p);
        SessionController* foreign = shell(other, "foreign");
        auto view = area(p);

        store_->setDraggingProjectID(p.id);
        std::unique_ptr<QMimeData> data(view->rowOf(t.s2->id())->makeDragData());
        QCOMPARE(store_->draggingProjectID(), std::nullopt);
        QCOMPARE(data->text(), idText(t.s2).toUpper());
        QCOMPARE(data->data(QString::fromLatin1(kSessionMimeType)), idText(t.s2).toUpper().toUtf8());

        // On the group: another project's session is taken and changes nothing.
        const QByteArray before = files_->stateBytes();
        DropResult r = dropText(view->group(), idText(foreign));
        QVERIFY(r.entered && r.lit && r.dropped);
        QVERIFY(!view->group()->isDropTargeted());
        QCOMPARE(files_->stateBytes(), before);
        QVERIFY(!store_->layoutForProject(p.id).leafIDOfSession(foreign->id()));
        // Not ours (another program's text), braces, a project header's text.
        QVERIFY(!dropText(view->group(), idText(t.s2), false).entered);
        for (const QString& text : {QStringLiteral("{") + idText(t.s2) + QStringLiteral("}"),
                                    QStringLiteral("project:") + QString::fromStdString(p.id.text())}) {
            QVERIFY(dropText(view->group(), text).dropped);
        }
        QCOMPARE(files_->stateBytes(), before);
        // Our background session, even in lower case, comes on screen.
        QVERIFY(dropText(view->group(), idText(t.s2).toLower()).dropped);
        QVERIFY(store_->layoutForProject(p.id).leafIDOfSession(t.s2->id()));
        QCOMPARE(store_->selectedSessionID(), t.s2->id());

        // Back to L1→S3, L2 empty, L3→S1, S2 behind.
        arrange(t, p);
        view->flush();
        QCOMPARE(order(*view), (std::vector<Uuid>{t.s3->id(), t.s1->id(), t.s2->id()}));

        // A background row lights up but refuses.
        SessionRow* behind = view->rowOf(t.s2->id());
        r = dropText(behind, idText(t.s1));
        QVERIFY(r.entered && r.lit);
        QVERIFY(!r.moved && !r.dropped);
        QCOMPARE(store_->layoutForProject(p.id).leafIDOfSession(t.s1->id()), t.l3);

        // On an on-screen row: a background session comes on screen, placed
        // from that row's pane.
        SessionRow* onS1 = view->rowOf(t.s1->id());
        QCOMPARE(onS1->paneLeafID(), t.l3);
        QVERIFY(dropText(onS1, idText(t.s2)).dropped);
        QVERIFY(store_->layoutForProject(p.id).leafIDOfSession(t.s2->id()));
        QCOMPARE(store_->selectedSessionID(), t.s2->id());
        view->flush();
        // An on-screen one exchanges panes with the row's session.
        const Uuid from = *store_->layoutForProject(p.id).leafIDOfSession(t.s3->id());
        const Uuid to = *store_->layoutForProject(p.id).leafIDOfSession(t.s2->id());
        QVERIFY(dropText(view->rowOf(t.s2->id()), idText(t.s3)).dropped);
        QCOMPARE(store_->layoutForProject(p.id).sessionIDOfLeaf(to), t.s3->id());
        QCOMPARE(store_->layoutForProject(p.id).sessionIDOfLeaf(from), t.s2->id());
        // Another project's session is taken and changes nothing.
        view->flush();
        const PaneNode layout = store_->layoutForProject(p.id);
        QVERIFY(dropText(view->rowOf(t.s3->id()), idText(foreign)).dropped);
        QCOMPARE(store_->layoutForProject(p.id), layout);
    }
};

ORVANE_APP_TEST(SessionAreaTest);

// A widget that shows one dot, as a row does.
class DotHost : public QWidget {
public:
    StatusDot* dot = nullptr;
    // A row's dimming, and a see-through tint of its own over the window.
    double rowOpacity = 1;
    QColor tint = Qt::transparent;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), tint);
        if (dot) dot->paint(p, rowOpacity);
    }
};

// The window's pixels as they would go to the screen.
QImage shownSquare(QWidget& window, QRect square) {
    return window.screen()->grabWindow(window.winId(), square.x(), square.y(), square.width(), square.height()).toImage();
}

class StatusDotTest : public QObject {
    Q_OBJECT
private slots:
    void colours() {
        struct Case {
            SessionStatus status;
            QColor colour;
        } cases[] = {
            {SessionStatus::failed(2), QColor::fromRgbF(0.97f, 0.44f, 0.44f)},
            {SessionStatus::ready, QColor::fromRgbF(0.52f, 0.54f, 0.60f)},
            {SessionStatus::working, QColor::fromRgbF(0.42f, 0.66f, 1.0f)},
            {SessionStatus::waiting, QColor::fromRgbF(1.0f, 0.73f, 0.28f)},
            {SessionStatus::idle, QColor::fromRgbF(0.42f, 0.84f, 0.57f)},
            {SessionStatus::done, QColor::fromRgbF(0.42f, 0.84f, 0.57f)},
        };
        double t = 0;
        PulseClock clock([&] { return t; });
        for (const auto& c : cases) {
            DotHost host;
            host.resize(StatusDot::diameter, StatusDot::diameter);
            host.dot = new StatusDot(c.status, &host, &clock);
            const QImage image = host.grab().toImage();
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            QVERIFY(std::abs(centre.red() - c.colour.red()) <= 2);
            QVERIFY(std::abs(centre.green() - c.colour.green()) <= 2);
            QVERIFY(std::abs(centre.blue() - c.colour.blue()) <= 2);
        }
    }

    // Working and waiting dots breathe on the one clock, also when they turn
    // so later; the clock runs only while a breathing dot can be seen.
    void breatheOnOneClock() {
        double t = 0.9;
        PulseClock clock([&] { return t; });
        QWidget parent;
        auto* hostA = new DotHost;
        auto* hostB = new DotHost;
        hostA->setParent(&parent);
        hostB->setParent(&parent);
        auto* a = new StatusDot(SessionStatus::ready, hostA, &clock);
        auto* b = new StatusDot(SessionStatus::waiting, hostB, &clock);
        QCOMPARE(clock.subscriberCount(), std::size_t(0));  // not shown yet
        parent.show();
        QCOMPARE(a->currentOpacity(), 1.0);
        QCOMPARE(b->currentOpacity(), 0.35);
        QCOMPARE(clock.subscriberCount(), std::size_t(1));
        QVERIFY(clock.isRunning());
        a->setStatus(SessionStatus::working);
        QCOMPARE(a->currentOpacity(), 0.35);
        QCOMPARE(clock.subscriberCount(), std::size_t(2));
        t = 1.8;
        QCOMPARE(a->currentOpacity(), 1.0);
        b->setStatus(SessionStatus::done);
        QCOMPARE(clock.subscriberCount(), std::size_t(1));
        parent.hide();
        QCOMPARE(clock.subscriberCount(), std::size_t(0));
        QVERIFY(!clock.isRunning());
        parent.show();
        QVERIFY(clock.isRunning());
        // Minimised, the next frame is the last until the window is back.
        parent.showMinimized();
        clock.tick();
        QVERIFY(!clock.isRunning());
        parent.showNormal();
        QVERIFY(clock.isRunning());
        delete hostA;
        QVERIFY(!clock.isRunning());
    }

    // Once its square was painted whole, a breathing dot's frame paints its
    // own face alone: none of the see-through widgets beneath it repaints.
    // A change of the host brings one whole repaint, and so does each breath.
    void aFramePaintsTheDotAlone() {
        double t = 0.1;
        PulseClock clock([&] { return t; });
        QWidget window;
        window.resize(60, 40);
        auto* host = new DotHost;
        host->setParent(&window);
        host->setGeometry(10, 10, 40, 20);
        host->dot = new StatusDot(SessionStatus::working, host, &clock);
        host->dot->setTopLeft(QPoint(4, 6));
        struct Paints : QObject {
            std::map<QObject*, int> count;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++count[watched];
                return false;
            }
        } paints;
        window.installEventFilter(&paints);
        host->installEventFilter(&paints);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(paints.count[host] > 0);
        QWidget* face = nullptr;
        for (QWidget* child : host->findChildren<QWidget*>()) face = child;
        QVERIFY(face != nullptr && face->isVisible());
        QCOMPARE(face->geometry(), host->dot->rect());
        face->installEventFilter(&paints);
        QVERIFY(host->dot->paintsFrameAlone());

        const auto frame = [&] {
            paints.count.clear();
            t += 0.06;
            clock.tick();
        };
        for (int i = 0; i < 5; ++i) {
            frame();
            QCOMPARE(paints.count[face], 1);
            QCOMPARE(paints.count[host], 0);
            QCOMPARE(paints.count[&window], 0);
        }
        // The host repaints over the square: the face keeps it anew, and
        // paints alone again at the next frame.
        host->update();
        QTRY_VERIFY(paints.count[host] > 0);
        frame();
        QCOMPARE(paints.count[host], 0);
        // A change while a frame stood opaque: the next frame is whole.
        host->update();
        frame();
        QCOMPARE(paints.count[face], 1);
        frame();
        QVERIFY(paints.count[host] > 0);
        QVERIFY(paints.count[&window] > 0);
        // A still dot shows no face: the host paints it.
        host->dot->setStatus(SessionStatus::idle);
        QVERIFY(!face->isVisible());
        QVERIFY(!host->dot->paintsFrameAlone());
    }

    // A frame painted alone shows what a whole repaint at the same moment
    // would: the right breath, colour and dimming over what lies beneath,
    // also after the row dims, its status changes or what is beneath it does.
    void aFrameAloneMatchesAWholeRepaint() {
        double t = 0.1;
        PulseClock clock([&] { return t; });
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(20, 30, 40));
        window.setPalette(palette);
        window.resize(60, 40);
        auto* host = new DotHost;
        host->setParent(&window);
        host->setGeometry(10, 10, 40, 20);
        host->tint = QColor(255, 255, 255, 20);
        host->dot = new StatusDot(SessionStatus::working, host, &clock);
        host->dot->setTopLeft(QPoint(4, 6));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect square = host->dot->rect().translated(host->pos());

        const std::function<void()> changes[] = {
            [] {},
            [&] { host->rowOpacity = 0.55; },
            [&] { host->dot->setStatus(SessionStatus::waiting); },
            [&] { host->tint = QColor(90, 20, 20, 60); },
        };
        for (const auto& change : changes) {
            change();
            // The same breaths again, each already drawn once.
            t = 0.1;
            host->repaint();
            QVERIFY(host->dot->paintsFrameAlone());
            for (int i = 0; i < 4; ++i) {
                t += 0.07;
                clock.tick();
                const QImage alone = shownSquare(window, square);
                host->repaint();
                QVERIFY(host->dot->paintsFrameAlone());
                QCOMPARE(alone, shownSquare(window, square));
            }
        }
    }

    // A square goes straight to the screen only where all of it shows:
    // inside every ancestor, under no widget shown above it, through no
    // graphics effect.
    void wholeOnScreenOnlyWhereNothingCoversIt() {
        struct Case {
            const char* what;
            std::function<void(QWidget& panel, QWidget& square)> arrange;
            bool whole;
        } cases[] = {
            {"plain", [](QWidget&, QWidget&) {}, true},
            {"past the panel's edge", [](QWidget&, QWidget& square) { square.move(36, 4); }, false},
            {"a sibling above", [](QWidget& panel, QWidget&) { (new QWidget(&panel))->setGeometry(0, 0, 12, 12); }, false},
            {"a hidden sibling above",
             [](QWidget& panel, QWidget&) {
                 auto* above = new QWidget(&panel);
                 above->setGeometry(0, 0, 12, 12);
                 above->hide();
             },
             true},
            {"a sibling below",
             [](QWidget& panel, QWidget& square) {
                 (new QWidget(&panel))->setGeometry(0, 0, 12, 12);
                 square.raise();
             },
             true},
            {"a sibling above elsewhere", [](QWidget& panel, QWidget&) { (new QWidget(&panel))->setGeometry(20, 20, 8, 8); }, true},
            {"above the panel",
             [](QWidget& panel, QWidget&) { (new QWidget(panel.parentWidget()))->setGeometry(12, 12, 4, 4); }, false},
            {"an effect on the panel",
             [](QWidget& panel, QWidget&) { panel.setGraphicsEffect(new QGraphicsOpacityEffect); }, false},
        };
        for (const auto& c : cases) {
            QWidget window;
            window.resize(80, 60);
            auto* panel = new QWidget(&window);
            panel->setGeometry(10, 10, 40, 30);
            auto* square = new QWidget(panel);
            square->setGeometry(4, 4, 8, 8);
            c.arrange(*panel, *square);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const std::optional<QPoint> at = wholeOnScreenAt(*square);
            QVERIFY2(at.has_value() == c.whole, c.what);
            if (at) QCOMPARE(*at, square->mapTo(&window, QPoint(0, 0)));
        }
    }
};

ORVANE_APP_TEST(StatusDotTest);

#include "session_area_test.moc"
