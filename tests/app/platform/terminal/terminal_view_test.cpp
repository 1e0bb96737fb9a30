/*
 * Shows terminal views in windows, sends them key, mouse and wheel events, and checks the pixels
 * drawn, the bytes meant for the program and the number of repaints. Terminal output is fed
 * straight into the engine, which hands the change to its views through the event loop, so a test
 * turns the loop and waits until framePending() is false before it compares images or counts.
 * Input takes the opposite way and is read from the EventLog on the engine. The tests of copied
 * cells and glyph warming also drive a TerminalPainter on its own, with a Screen and no window.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/platform/terminal/immediate_keys.hpp"
#include "app/platform/terminal/terminal_palette.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/platform/terminal/process_probe.hpp"
#include "tests/app/platform/terminal/event_log.hpp"

using orvane::TerminalEngine;
using orvane::TerminalView;
using orvane::testing::processGone;
using orvane::testing::EventLog;

namespace {

// An engine without a process, its log, and a view of 20 by 4 cells. The order of the members
// matters: they are destroyed from the last to the first, so the view goes before the log and the
// engine it was built on.
struct RecordingView {
    TerminalEngine engine;
    EventLog log{engine};
    std::unique_ptr<TerminalView> view;

    RecordingView() {
        view = std::make_unique<TerminalView>(&engine);
        view->setTerminalFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
        const QSizeF cell = view->cellSize();
        // Cells can have a fractional width. The cast cuts the product off and the added pixel
        // makes up for it: 20 cells of 9.63 are 192.6, cut to 192, and 193 has room for the 20th.
        view->resize(static_cast<int>(cell.width() * 20) + 1, static_cast<int>(cell.height() * 4) + 1);
    }
    // A point one pixel inside the left edge of the column and halfway down the row, in the view's
    // coordinates. The column may be a fraction: 2.5 is near the middle of the third cell.
    QPointF at(int row, double col) const {
        const QSizeF cell = view->cellSize();
        return {col * cell.width() + 1, (row + 0.5) * cell.height()};
    }
};

// Hands the press directly to the widget, so it needs no focus and the window's shortcuts are not
// tried. QTest::keyClick() is used where they have to take part.
void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

// `button` is the one that changed and `buttons` those held after the change, so a move has no
// `button` and a release no longer lists the one let go.
void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// One move is enough: it goes straight to the end point, where the button is released.
void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

// The angle is in eighths of a degree: 120 is one notch of a common wheel, and a positive value
// turns it away from the user, towards older lines.
void sendWheel(QWidget* w, QPointF pos, int angle) {
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Counts the pixels that differ from the background. The area has to lie inside the image, because
// a pixel outside yields an invalid colour and would count as ink. Both loops include their end,
// as QRect's bottom() and right() are the last pixels within it.
int inkIn(const QImage& img, QRect cell, QColor background) {
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) ink += img.pixelColor(x, y) != background ? 1 : 0;
    }
    return ink;
}

// Whether an installed font has a glyph for `c`: where none has, nothing is drawn.
bool anyFontDraws(char32_t c) {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [c](const QString& family) { return QFontMetrics(QFont(family)).inFontUcs4(c); });
}

// Counts the paint events of the widget it is installed on and lets them through. A grab() makes
// the widget paint too, so read the count before taking one.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class TerminalViewTest : public QObject {
    Q_OBJECT
private slots:
    // A change repaints only its cells and the cursor's old and new place,
    // and what the window shows then is what a full repaint draws; a
    // see-through terminal leaves the widget beneath it unpainted. An echo
    // put straight onto the window is those same pixels, and the window
    // keeps them (over one colour, echoes of plain text are copied from
    // images of single cells).
    void changedCellsRepaintToWhatAFullPaintShows_data() {
        // seeThrough gives the view a translucent background over another widget, straight lets
        // echoes skip Qt's repaint, and plain has the widget beneath paint one colour instead of a
        // gradient.
        QTest::addColumn<bool>("seeThrough");
        QTest::addColumn<bool>("straight");
        QTest::addColumn<bool>("plain");
        QTest::newRow("opaque") << false << false << false;
        QTest::newRow("over a painted widget") << true << false << false;
        QTest::newRow("opaque, echoes put straight") << false << true << false;
        QTest::newRow("over a painted widget, echoes put straight") << true << true << false;
        QTest::newRow("over one colour, echoes put straight") << true << true << true;
    }
    void changedCellsRepaintToWhatAFullPaintShows() {
        QFETCH(bool, seeThrough);
        QFETCH(bool, straight);
        QFETCH(bool, plain);
        // Counts its own paints, which shows whether a change in the view made Qt paint what lies
        // under it. The gradient differs from place to place, so cells drawn with the background
        // of another spot would not match.
        struct Beneath : QWidget {
            int paints = 0;
            bool plain = false;
            void paintEvent(QPaintEvent*) override {
                ++paints;
                QPainter p(this);
                if (plain) {
                    p.fillRect(rect(), QColor(40, 90, 160));
                    return;
                }
                QLinearGradient wash(0, 0, width(), height());
                wash.setColorAt(0, QColor(40, 90, 160));
                wash.setColorAt(1, QColor(160, 40, 90));
                p.fillRect(rect(), wash);
            }
        } beneath;
        beneath.plain = plain;
        RecordingView t;
        TerminalView& view = *t.view;
        if (seeThrough || straight) {
            view.setParent(&beneath);
            // Away from the corner, so that mixing up the view's coordinates with the window's
            // would show in the pixels.
            view.move(3, 2);
        }
        if (seeThrough) view.setBackgroundColor(QColor(10, 12, 20, 70));
        struct Put {
            QPoint at;
            QImage image;
        };
        std::vector<Put> puts;
        // Keeps the image and reports it as put, but draws nothing itself. Returning false refuses
        // the put, and the change is then left to an ordinary repaint.
        view.setScreenPut([&](const QWidget& to, QPoint at, const QImage& image) {
            if (!straight || &to != &beneath) return false;
            puts.push_back({at, image});
            return true;
        });
        const QSizeF cell = view.cellSize();
        // The steps below count on 30 columns: one of them writes a wide character at column 30,
        // where it has just one cell left.
        view.resize(static_cast<int>(cell.width() * 30) + 1, static_cast<int>(cell.height() * 6) + 1);
        beneath.resize(view.size() + QSize(6, 4));
        QWidget& window = seeThrough || straight ? static_cast<QWidget&>(beneath) : view;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!view.framePending());
        // Reads back what the window shows, unlike grab(), which would make the widget paint anew
        // and hide a missed update.
        const auto shown = [&window] { return window.screen()->grabWindow(window.winId()).toImage(); };
        struct Step {
            const char* what;
            std::string bytes;
            bool echo = false;  // goes straight where it may
        };
        // The steps build on one another, each changing the screen the last one left, so their
        // order matters. The narrow "n", for one, lands on the second half of the wide character
        // written before it.
        const std::vector<Step> steps = {
            {"typing", "$ ls -la"},  // painted through Qt, which the next echoes are checked against
            {"an echo", "x", true},
            {"backspace over it", "\b \b", true},
            {"a line feed", "\r\nnext line"},
            {"the cursor moved far", "\x1b[1;25H"},
            {"a colour", "\x1b[41mred\x1b[0m"},
            {"wide characters", "\x1b[3;1H\xE6\x97\xA5\xE6\x9C\xAC"},
            {"a wide one overwritten by a narrow one", "\x1b[3;2Hn"},
            {"a combining mark", "e\xCC\x81"},
            {"erased characters", "\x1b[1;3H\x1b[3X"},
            {"inserted into the line", "\x1b[4h\x1b[2;1HAB\x1b[4l"},
            {"the line's end erased", "\x1b[2;4H\x1b[K"},
            {"a wide character at the last column", "\x1b[4;30Hz\x1b[4;30H\xE6\x97\xA5"},
            {"the cursor hidden", "\x1b[?25l"},
            {"the cursor shown as a bar", "\x1b[?25h\x1b[5 q"},
        };
        for (const Step& step : steps) {
            const int paintsBeneath = beneath.paints;
            puts.clear();
            view.engine()->feed(step.bytes);
            QCoreApplication::processEvents();  // the engine hands the change over
            QTRY_VERIFY(!view.framePending());
            QCoreApplication::processEvents();
            // Has to come before the repaint below, which paints the widget beneath as well.
            if (seeThrough) QVERIFY2(beneath.paints == paintsBeneath, step.what);
            const QImage incremental = shown();
            // An echo must be put exactly once. Other steps may or may not use a put; where they
            // do, its pixels are checked just the same.
            if (straight && step.echo) QVERIFY2(puts.size() == 1, step.what);
            for (const Put& put : puts) {
                // The place of a put is in the window's coordinates, so the same rectangle can be
                // cut from the window's picture. Equal pixels mean that the window itself holds
                // the echo and would not lose it at the next update.
                const QImage kept = incremental.copy(QRect(put.at, put.image.size()));
                QVERIFY2(kept.convertToFormat(put.image.format()) == put.image, step.what);
            }
            window.repaint();
            const QImage full = shown();
            // A difference here means that the step left old pixels behind or drew cells
            // differently from a full paint.
            QVERIFY2(incremental == full, step.what);
        }
    }

    // An echo goes straight onto the window only while all of the view
    // shows there as a repaint would draw it, and stops doing so as soon as
    // that changes: each case first echoes straight, then changes what is
    // around the view or on it, then echoes again.
    void echoesGoStraightOnlyWhileTheViewShowsWhole() {
        // The view sits in a panel inside the window. The view belongs to `t` and is also the
        // panel's child, so `t` must come after the window: it is destroyed first and takes the
        // view out of the panel, which would otherwise delete it a second time.
        struct Rig {
            QWidget window;
            QWidget* panel = nullptr;
            RecordingView t;
        };
        // `change` is applied between two echoes, and `straight` tells whether the second may
        // still go straight to the window.
        struct Case {
            const char* what;
            std::function<void(Rig&)> change;
            bool straight;
        };
        // The middle of the view in the panel's coordinates, so a widget with this geometry covers
        // it without touching its edges.
        const auto over = [](Rig& r) { return r.t.view->geometry().adjusted(4, 4, -4, -4); };
        // The cases that stay straight matter as much as the others: "nothing" and the hidden
        // widget show that a second echo is not refused simply for coming later, or because a
        // widget that cannot be seen exists.
        const Case cases[] = {
            {"nothing", [](Rig&) {}, true},
            {"a widget shown above it",
             [&](Rig& r) {
                 auto* above = new QWidget(r.panel);
                 above->setGeometry(over(r));
                 above->show();
             },
             false},
            {"a widget shown on it",
             [](Rig& r) {
                 auto* on = new QWidget(r.t.view.get());
                 on->setGeometry(2, 2, 10, 10);
                 on->show();
             },
             false},
            {"updates held on the panel", [](Rig& r) { r.panel->setUpdatesEnabled(false); }, false},
            {"a hidden widget above it",
             [&](Rig& r) {
                 auto* above = new QWidget(r.panel);
                 above->setGeometry(over(r));
                 above->hide();
             },
             true},
            {"a widget above the panel",
             [](Rig& r) {
                 auto* above = new QWidget(&r.window);
                 above->setGeometry(20, 20, 30, 10);
                 above->show();
             },
             false},
            {"a widget beside it moved over it",
             [](Rig& r) { r.panel->findChild<QWidget*>(QStringLiteral("beside"))->move(r.t.view->pos()); },
             false},
            {"a widget below it raised",
             [](Rig& r) { r.panel->findChild<QWidget*>(QStringLiteral("below"))->raise(); },
             false},
            {"moved past the panel's edge", [](Rig& r) { r.t.view->move(r.t.view->pos() + QPoint(40, 0)); }, false},
            {"an effect on the panel", [](Rig& r) { r.panel->setGraphicsEffect(new QGraphicsOpacityEffect); }, false},
            {"a selection", [](Rig& r) { drag(r.t.view.get(), r.t.at(0, 0), r.t.at(0, 3)); }, false},
            {"a search", [](Rig& r) { r.t.engine.findNext("x", {}); }, false},
            {"scrolled back",
             [](Rig& r) {
                 // Ten lines on a screen of four rows leave some above it, without which there
                 // would be nothing to scroll back to.
                 for (int i = 0; i < 10; ++i) r.t.engine.feed("line\r\n");
                 r.t.engine.scrollViewport(2);
             },
             false},
        };
        for (const Case& c : cases) {
            Rig r;
            r.window.resize(400, 200);
            r.panel = new QWidget(&r.window);
            r.panel->setGeometry(10, 10, 360, 160);
            // Created before the view joins the panel, so it lies under the view in the stacking
            // order, and covering the same place does no harm until it is raised.
            auto* below = new QWidget(r.panel);
            below->setObjectName(QStringLiteral("below"));
            TerminalView& view = *r.t.view;
            view.setParent(r.panel);
            view.move(5, 5);
            view.setBackgroundColor(QColor(10, 12, 20, 70));
            // Created after the view joined, so it lies above it in the stacking order, but beside
            // it on the panel until a case moves it over.
            auto* beside = new QWidget(r.panel);
            beside->setObjectName(QStringLiteral("beside"));
            beside->setGeometry(view.geometry().right() + 2, 5, 20, 20);
            below->setGeometry(view.geometry().adjusted(2, 2, -2, -2));
            int puts = 0;
            view.setScreenPut([&](const QWidget& to, QPoint at, const QImage& image) {
                // Takes only an image meant for the window that touches the view. The view's
                // geometry is relative to the panel, hence the shift: at (5, 5) in a panel at (10,
                // 10) it starts at (15, 15) in the window.
                if (&to != &r.window || !QRect(at, image.size()).intersects(view.geometry().translated(r.panel->pos()))) return false;
                ++puts;
                return true;
            });
            r.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&r.window));
            QTRY_VERIFY(!view.framePending());
            QCoreApplication::processEvents();
            // Feeds one character and waits until it is shown. The count starts at zero each time,
            // so `puts` afterwards belongs to this echo alone.
            const auto echo = [&] {
                puts = 0;
                r.t.engine.feed("x");
                QCoreApplication::processEvents();
                QTRY_VERIFY(!view.framePending());
                QCoreApplication::processEvents();
            };
            echo();  // through Qt, to compare the cells drawn alone with
            QCOMPARE(puts, 0);
            echo();
            // Without this check a case that expects no put could pass merely because echoes did
            // not go straight in the first place.
            QVERIFY2(puts == 1, c.what);
            c.change(r);
            // Lets the repaint caused by the change itself finish, so that the echo after it is
            // judged on its own.
            QTRY_VERIFY(!view.framePending());
            QCoreApplication::processEvents();
            echo();
            QVERIFY2((puts == 1) == c.straight, c.what);
            // A line feed changes more than one row: never straight.
            puts = 0;
            r.t.engine.feed("\r\nab");
            QCoreApplication::processEvents();
            QTRY_VERIFY(!view.framePending());
            QCOMPARE(puts, 0);
        }
    }

    // Plain ASCII text may be drawn from its glyphs without shaping: it
    // looks as the shaper draws it, in a font that joins letters as in one
    // that does not. A non-ASCII letter at a run's end has the whole run
    // shaped, so the rows differ only in their last cell.
    void asciiTextLooksAsShaped_data() {
        QTest::addColumn<QString>("family");
        for (const char* family : {"DejaVu Sans Mono", "Fira Code", "JetBrains Mono"}) QTest::newRow(family) << family;
    }
    void asciiTextLooksAsShaped() {
        QFETCH(QString, family);
        // A missing family would be replaced by another, and the row would then not test the font
        // it names.
        if (!QFontDatabase::families().contains(family)) QSKIP("font not installed");
        RecordingView t;
        TerminalView& view = *t.view;
        view.setTerminalFont(QFont(family, 12));
        const QSizeF cell = view.cellSize();
        view.resize(static_cast<int>(cell.width() * 40) + 1, static_cast<int>(cell.height() * 3) + 1);
        // Holds pairs that fonts join or draw closer together, such as "->", "!=", "ffi" and "Ta".
        // Its 31 characters leave room in the 40 columns for the one added to each row.
        const std::string text = "a->b=>c==d!=e www ffi Ta fl::/*";
        view.engine()->feed(text + "x\r\n" + text + "\xC3\xA9");
        const QImage img = view.grab().toImage();
        // The width of the 31 characters the two rows share. The differing last ones, and the
        // cursor behind the second, lie to the right of it.
        const int width = static_cast<int>(std::floor(static_cast<double>(text.size()) * cell.width()));
        const int height = static_cast<int>(cell.height());
        QCOMPARE(img.copy(0, 0, width, height), img.copy(0, height, width, height));
    }
    void rendersColoursAttributesWideCharactersAndTheCursor() {
        RecordingView t;
        TerminalView& view = *t.view;
        view.setBackgroundColor(Qt::black);
        view.setForegroundColor(Qt::white);
        view.setCaretColor(QColor(0, 128, 255));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Columns of the first row: 0 and 1 basic red, 2 an indexed colour, 3 true colour, 4
        // inverse, 5 and 6 the emoji on blue, 7 "x" on red, 8 a bold red block. Second row: 0 a
        // yellow block, 1 a bold "B", 2 a plain one, 3 an underlined blank, 4 the cursor. The
        // checks below go by these numbers.
        view.engine()->feed(
            "\x1b[41m  \x1b[0m\x1b[48;5;21m \x1b[0m\x1b[48;2;0;200;0m \x1b[0m\x1b[7m \x1b[0m\x1b[44m😀\x1b[0m\x1b[41mx\x1b[0m\x1b[1;31m█\x1b[0m\r\n"
            "\x1b[38;2;255;255;0m█\x1b[0m\x1b[1mB\x1b[0mB\x1b[4m \x1b[0m");
        QImage img = view.grab().toImage();
        if (qEnvironmentVariableIsSet("ORVANE_SAVE_SHOT")) img.save(qEnvironmentVariable("ORVANE_SAVE_SHOT"));
        const QSizeF cell = view.cellSize();
        // Drawn in a bit from the cell's edges: with a fractional cell width the pixels on the
        // border may be shared with the neighbour.
        auto rect = [&](int row, int col, int width = 1) {
            return QRectF(col * cell.width(), row * cell.height(), width * cell.width(), cell.height())
                .toAlignedRect()
                .adjusted(1, 1, -2, -2);
        };
        // These two read whatever `img` holds at the time, so after a new grab they see the new
        // picture.
        auto centre = [&](int row, int col) { return img.pixelColor(rect(row, col).center()); };
        // Used where a glyph may cover the middle of the cell: the corner still shows the
        // background.
        auto corner = [&](int row, int col) { return img.pixelColor(rect(row, col).topLeft()); };

        const QColor red = orvane::terminalPaletteColor(1);
        const QColor blue = orvane::terminalPaletteColor(4);
        QCOMPARE(centre(0, 0), red);   // basic colour
        QCOMPARE(centre(0, 1), red);
        QCOMPARE(centre(0, 2), QColor(0, 0, 255));   // 256 colours
        QCOMPARE(centre(0, 3), QColor(0, 200, 0));   // true colour
        QCOMPARE(centre(0, 4), QColor(Qt::white));   // inverse
        QCOMPARE(corner(0, 5), blue);   // a wide character fills two cells
        QCOMPARE(corner(0, 6), blue);
        if (anyFontDraws(U'😀')) QVERIFY(inkIn(img, rect(0, 6), blue) > 0);  // and its glyph reaches the second
        QCOMPARE(corner(0, 7), red);   // the next character starts after both
        // The cell is filled by a full block character, so its centre has the text colour and not
        // the background.
        QCOMPARE(centre(0, 8), red);   // bold red is red, not bright red
        QCOMPARE(centre(1, 0), QColor(255, 255, 0)); // true-colour text
        // The same letter in both cells: the bold one has to cover more pixels.
        QVERIFY(inkIn(img, rect(1, 1), Qt::black) > inkIn(img, rect(1, 2), Qt::black));  // bold
        QVERIFY(inkIn(img, rect(1, 3), Qt::black) > 0);  // underline under a blank
        // The cursor: a block in the caret colour with focus, an outline without.
        view.setFocus();
        // The window system grants focus in its own time, and the cursor's shape depends on it.
        QTRY_VERIFY(view.hasFocus());
        img = view.grab().toImage();
        QCOMPARE(centre(1, 4), QColor(0, 128, 255));
        view.clearFocus();
        QTRY_VERIFY(!view.hasFocus());
        img = view.grab().toImage();
        QCOMPARE(centre(1, 4), QColor(Qt::black));
        // Undoes the inset of rect() and goes one pixel beyond the cell on each side, so that the
        // outline falls inside.
        const QRect around = rect(1, 4).adjusted(-2, -2, 3, 3);
        int caret = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) caret += img.pixelColor(x, y) == QColor(0, 128, 255);
        }
        // Two upright lines one pixel wide would give just twice the cell's height. More than that
        // means that the horizontal edges are there too.
        QVERIFY(caret > 2 * static_cast<int>(cell.height()));
    }

    // A view borrows its engine: views come and go while the program and
    // its screen stay, a new one shows the same screen, two repaint after
    // one change, and one whose engine went first stays usable.
    void viewsComeAndGoWhileTheEngineStays() {
        // On the heap so that the test can destroy it while views are still attached.
        auto engine = std::make_unique<TerminalEngine>();
        QVERIFY(engine->startProcess("/bin/cat", {}, TerminalEngine::defaultEnvironment(), "/"));
        const pid_t pid = *engine->processId();
        QWidget window;
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Side by side, so that neither hides the other.
        auto showIn = [&](TerminalView* view, int x) {
            view->setBackgroundColor(Qt::black);
            view->setGeometry(x, 0, 200, 200);
            view->show();
        };
        // The number of pixels in the first row that are not black, which is the background
        // showIn() sets.
        auto inkOfFirstRow = [](TerminalView& view) {
            const QImage img = view.grab().toImage();
            return inkIn(img, QRect(0, 0, img.width(), static_cast<int>(view.cellSize().height())), Qt::black);
        };

        auto* first = new TerminalView(engine.get(), &window);
        showIn(first, 0);
        engine->sendText("still here\r");
        QTRY_VERIFY_WITH_TIMEOUT(engine->rowText(0).value_or("") == "still here", 10000);
        // Kept to show below that a small hidden view does not resize the terminal for the
        // program.
        const int rows = engine->rows();
        // Deleting a view must end neither the program nor the screen, which a later view picks
        // up.
        delete first;
        QVERIFY(engine->isRunning());
        QCOMPARE(*engine->processId(), pid);
        QCOMPARE(engine->rowText(0).value_or(""), std::string("still here"));

        // A hidden view, whatever its size, leaves the screen as it is.
        TerminalView hidden(engine.get());
        hidden.resize(10, 10);
        QCOMPARE(engine->rows(), rows);

        auto* second = new TerminalView(engine.get(), &window);
        auto* third = new TerminalView(engine.get(), &window);
        showIn(second, 0);
        showIn(third, 200);
        QVERIFY(inkOfFirstRow(*second) > 0);
        PaintCounter secondPaints, thirdPaints;
        second->installEventFilter(&secondPaints);
        third->installEventFilter(&thirdPaints);
        // Showing the views paints them as well. Those frames have to be over before the counts
        // start at zero, or the change fed next might not be what was counted.
        QTRY_VERIFY(!second->framePending() && !third->framePending());
        QCoreApplication::processEvents();
        secondPaints.paints = thirdPaints.paints = 0;
        engine->feed("one change");
        QTRY_VERIFY(secondPaints.paints > 0 && thirdPaints.paints > 0);

        engine.reset();
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
        // The view has noticed that its engine is gone and holds no stale pointer.
        QCOMPARE(second->engine(), nullptr);
        // Without an engine there is no text to draw, and the row is all background.
        QCOMPARE(inkOfFirstRow(*second), 0);
        // Keys, wheel and a drag have nothing to act on now. They must do nothing, and the
        // selection stays empty.
        sendKey(second, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        sendWheel(second, QPointF(5, 5), 120);
        drag(second, QPointF(1, 1), QPointF(50, 5));
        QVERIFY(second->selectedText().isEmpty());
    }

    void keysBecomeTerminalInput_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        // The `text` column is what Qt delivers with the key, and `sent` the bytes the program
        // should read. The two differ for keys that have a terminal encoding of their own.
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << QByteArray("a");
        QTest::newRow("non-ASCII text") << int(Qt::Key_Eacute) << 0 << "é" << QByteArray("é");
        // A control character is the letter's code with its upper bits cleared: C is 0x43, which
        // leaves 0x03.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
        QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier) << "" << QByteArray("\x1b");
        // The length is given because the byte sent is a zero, at which a plain C string would
        // end.
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << "" << QByteArray("\0", 1);
        // Alt is expressed by an ESC in front of the character.
        QTest::newRow("Alt+x") << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QByteArray("\x1bx");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "\r" << QByteArray("\r");
        // Qt gives the key the text 0x08, but the terminal sends 0x7f.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "\b" << QByteArray("\x7f");
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1b[A");
        // The 5 stands for the modifier: 1 plus 4 for Ctrl.
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "" << QByteArray("\x1b[1;5A");
        // Qt reports Tab with Shift as a key of its own, Backtab.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << QByteArray("\x1b[Z");
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "" << QByteArray("\x1b[15~");
        // Pressing a modifier alone must send nothing at all.
        QTest::newRow("lone modifier") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << QByteArray();
    }
    void keysBecomeTerminalInput() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        RecordingView t;
        sendKey(t.view.get(), key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(QByteArray::fromStdString(t.log.input), sent);
    }

    // Plain Ctrl+key belongs to the program, Ctrl+Shift+key and keys without
    // a control character to the application.
    void shortcutsAndTheTerminalShareTheKeyboard() {
        QMainWindow window;
        TerminalEngine engine;
        EventLog log(engine);
        auto* view = new TerminalView(&engine);
        // The window now owns the view and was declared before the engine, so at the end the view
        // outlives its engine, which a view has to support.
        window.setCentralWidget(view);
        int fired = 0;
        for (auto keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                          QKeySequence(Qt::CTRL | Qt::Key_Comma)}) {
            auto* action = new QAction(&window);
            action->setShortcut(keys);
            window.addAction(action);
            connect(action, &QAction::triggered, [&] { ++fired; });
        }
        window.show();
        // Shortcuts of a window are matched only while it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        // Qt first offers a key that matches a shortcut to the focused widget. The view claims
        // Ctrl+W, so the action does not fire and the program gets 0x17.
        QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(fired, 0);
        QCOMPARE(log.input, std::string("\x17"));
        QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
        // The other two shortcuts fired, and the unchanged input below shows that the program did
        // not see their keys as well.
        QCOMPARE(fired, 2);
        QCOMPARE(log.input, std::string("\x17"));
    }

    // An X11 key goes straight to the terminal only when no shortcut can
    // want it and nothing before it waits for delivery.
    void plainKeysGoStraightToAFocusedTerminal_data() {
        // The numbers are those of the X11 protocol: event types for press and release, and one
        // bit per modifier in the state.
        constexpr int press = 2, release = 3;
        constexpr int shift = 1, lock = 2, control = 4, alt = 8, numLock = 16, mod3 = 32, super = 64, altGr = 128;
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("letter") << press << 0 << true << false << true;
        // Modifiers that only choose which character a key gives do not hold it back. The four
        // bits together are 1 + 2 + 16 + 128 = 147.
        QTest::newRow("Shift, Caps Lock, NumLock, AltGr") << press << (shift | lock | numLock | altGr) << true << false
                                                          << true;
        QTest::newRow("Ctrl") << press << control << true << false << false;
        QTest::newRow("Alt") << press << alt << true << false << false;
        QTest::newRow("Super") << press << super << true << false << false;
        QTest::newRow("Mod3") << press << mod3 << true << false << false;
        QTest::newRow("release") << release << 0 << true << false << false;
        QTest::newRow("focus elsewhere") << press << 0 << false << false << false;
        QTest::newRow("an earlier event waits") << press << 0 << true << true << false;
    }
    void plainKeysGoStraightToAFocusedTerminal() {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(bool, focused);
        QFETCH(bool, waiting);
        QFETCH(bool, atOnce);
        // The decision depends on these four values alone, so it is tested without a window or an
        // X server.
        QCOMPARE(orvane::deliversKeyAtOnce(static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(state), focused,
                                           waiting),
                 atOnce);
    }

    void selectionCopiesAndPasteIsCleanedAndBracketed() {
        RecordingView t;
        TerminalView& view = *t.view;
        view.engine()->feed("hello world\r\nsecond line");
        // The end point lies just inside column 5, whose character is not taken: columns 0 to 4
        // are "hello".
        drag(&view, t.at(0, 0), t.at(0, 5));
        QCOMPARE(view.selectedText(), QStringLiteral("hello"));
        sendKey(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));
        // Copying is the view's own affair: the program must not receive the key.
        QVERIFY(t.log.input.empty());

        drag(&view, t.at(0, 6), t.at(1, 6));
        // A selection across rows joins them with a line break.
        QCOMPARE(view.selectedText(), QStringLiteral("world\nsecond"));
        // Column 9.5 is on the "n" of "line", which covers columns 7 to 10. A double click selects
        // the whole word around it.
        sendMouse(&view, QEvent::MouseButtonDblClick, t.at(1, 9.5), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(view.selectedText(), QStringLiteral("line"));

        // A line break, an ESC that begins the mark for the end of a paste, and Ctrl+C: the paste
        // has to change the first and drop both control characters.
        QApplication::clipboard()->setText(QStringLiteral("a\nb\x1b[201~\x03"));
        sendKey(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "");
        // The line break becomes a carriage return, as the Return key sends it. Of the end mark
        // just its printable rest is left, which no longer means anything to the program.
        QCOMPARE(t.log.input, std::string("a\rb[201~"));
        t.log.input.clear();
        view.engine()->feed("\x1b[?2004h");
        view.pasteClipboard();
        // In bracketed mode the same cleaned text stands between the two marks. The one ESC [201~
        // with its ESC intact is the real end, so pasted text cannot close the bracket early.
        QCOMPARE(t.log.input, std::string("\x1b[200~a\rb[201~\x1b[201~"));
    }

    void mouseIsReportedWhenTheProgramAsksAndShiftSelects() {
        RecordingView t;
        TerminalView& view = *t.view;
        // The first mode asks for button reports, the second for their format with decimal
        // numbers.
        view.engine()->feed("some text\x1b[?1000h\x1b[?1006h");
        sendMouse(&view, QEvent::MouseButtonPress, t.at(1, 2.5), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&view, QEvent::MouseButtonRelease, t.at(1, 2.5), Qt::LeftButton, Qt::NoButton);
        // Reports count from 1 and give the column first: row 1, column 2 becomes "3;2". The 0 is
        // the left button, M a press and m a release.
        QCOMPARE(t.log.input, std::string("\x1b[<0;3;2M\x1b[<0;3;2m"));
        t.log.input.clear();
        // With Shift the mouse belongs to the view even though the program asked for it: the drag
        // selects and nothing is reported.
        drag(&view, t.at(0, 0), t.at(0, 4), Qt::ShiftModifier);
        QVERIFY(t.log.input.empty());
        QCOMPARE(view.selectedText(), QStringLiteral("some"));
    }

    void wheelScrollsBackOrBecomesKeysOrReports() {
        RecordingView t;
        TerminalView& view = *t.view;
        for (int i = 0; i < 50; ++i) view.engine()->feed("line\r\n");
        sendWheel(&view, t.at(1, 1), 120);
        // One notch moves three lines.
        QCOMPARE(view.engine()->screen().scrollOffset(), 3);
        // Two notches ask for six lines down, but only three are left, and the offset stops at 0.
        sendWheel(&view, t.at(1, 1), -240);
        QCOMPARE(view.engine()->screen().scrollOffset(), 0);
        QVERIFY(t.log.input.empty());

        // Switches to the alternate screen, on which the wheel does not scroll back but turns into
        // arrow keys, three for a notch.
        view.engine()->feed("\x1b[?1049h");
        sendWheel(&view, t.at(1, 1), 120);
        QCOMPARE(t.log.input, std::string("\x1b[A\x1b[A\x1b[A"));
        t.log.input.clear();
        view.engine()->feed("\x1b[?1000h\x1b[?1006h");
        sendWheel(&view, t.at(1, 1), -120);
        // Once the program asks for the mouse, a notch is one report and no longer three keys.
        // Button 65 is the wheel turned down, and the place counts from 1.
        QCOMPARE(t.log.input, std::string("\x1b[<65;2;2M"));
    }

    // Many changes in one turn of the event loop make one repaint, and an
    // idle terminal makes none.
    void repaintsAreCoalescedAndIdleIsQuiet() {
        RecordingView t;
        TerminalView& view = *t.view;
        PaintCounter counter;
        view.installEventFilter(&counter);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!view.framePending());
        // Delivers what showing the window left behind, so that the count starts from a quiet
        // view.
        QCoreApplication::processEvents();
        counter.paints = 0;
        // The event loop does not turn in between, so the view has no chance to paint before all
        // 500 lines are in.
        for (int i = 0; i < 500; ++i) view.engine()->feed("output line\r\n");
        QTRY_VERIFY(counter.paints >= 1 && !view.framePending());
        QCoreApplication::processEvents();
        // Two are allowed, not one, as part of the change may arrive once a frame is already under
        // way.
        QVERIFY2(counter.paints <= 2, std::to_string(counter.paints).c_str());
        // Idle: nothing is scheduled, and a flushed event loop paints nothing.
        counter.paints = 0;
        QVERIFY(!view.framePending());
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
    }

    // Cells copied from images of single cells come out as painting them
    // does, wherever the area starts, at any cell width and whatever the
    // cursor looks like; cells that paint otherwise are refused. Warmed
    // images are the same as those drawn when first needed.
    void copiedCellsLookAsPainted() {
        // One screen and the way it is painted: font size, bytes fed, focus, which decides the
        // cursor's form, image format and the colour under a translucent background.
        struct Case {
            const char* what;
            double points;
            const char* bytes;
            bool focused;
            QImage::Format format;
            std::optional<QRgb> beneath = std::nullopt;  // under a see-through background
        };
        const Case cases[] = {
            {"block cursor", 12, "$ echo {hello_world};[]|~@#", true, QImage::Format_RGB32},
            {"another width", 11.5, "$ printf 'Wm_gjpqy' ", true, QImage::Format_ARGB32_Premultiplied},
            {"coloured text, second row", 13, "$ ls\r\n\x1b[31mred\x1b[m \x1b[2mdim\x1b[m ok", true, QImage::Format_RGB32},
            {"underline cursor", 12, "\x1b[4 q$ abc", true, QImage::Format_RGB32},
            {"bar cursor", 12, "\x1b[6 q$ abc", true, QImage::Format_RGB32},
            {"see-through", 12, "$ see {through}", true, QImage::Format_ARGB32_Premultiplied, qRgb(40, 90, 160)},
        };
        for (const Case& c : cases) {
            // Once with images drawn when first needed and once with all of them drawn ahead: both
            // have to give the same pixels.
            for (const bool warm : {false, true}) {
                orvane::TerminalPainter painter;
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPointSizeF(c.points);
                painter.setFont(font);
                if (c.beneath) painter.colors.background = QColor(10, 12, 20, 70);
                orvane::terminal::Screen screen(3, 32);
                screen.feed(c.bytes);
                const orvane::terminal::ScreenSearch search;
                const orvane::TerminalPainter::Frame frame{screen, search, std::nullopt, c.focused};
                // A call does a part of the work and returns true while more is left. Without
                // warming, the loop ends before its first call.
                while (warm && painter.warmCellImages(c.format, screen.cols(), c.beneath)) {
                }
                const QSizeF cell = painter.cellSize();
                const int h = static_cast<int>(cell.height());
                int copies = 0;
                for (int row = 0; row < 2; ++row) {
                    for (int col = 0; col < 30; ++col) {
                        // The area starts at a whole pixel while the cell may start between two:
                        // with cells 9.6 wide, column 3 begins at 28.8 and the area at 28. The
                        // extra pixel to the right and below takes in a strip of the next cells,
                        // so cells cut off at the edge are covered too.
                        const QRect area(static_cast<int>(std::floor(col * cell.width())), row * h,
                                         static_cast<int>(std::ceil(3 * cell.width())) + 1, h + 1);
                        QImage copied(area.size(), c.format);
                        // A font whose glyphs overhang has some painted.
                        if (!painter.copyCells(copied, area, frame, c.beneath)) continue;
                        ++copies;
                        QImage painted(area.size(), c.format);
                        // Painting a translucent background blends with what is there, so the
                        // image first gets the colour that copyCells() was told lies beneath.
                        painted.fill(c.beneath.value_or(0));
                        {
                            QPainter p(&painted);
                            // The painter works in the coordinates of the whole terminal. The
                            // shift brings the area's corner to the corner of the image.
                            p.translate(-area.topLeft());
                            painter.paint(p, area, frame);
                        }
                        QVERIFY2(copied == painted, qPrintable(QStringLiteral("%1, column %2").arg(c.what).arg(col)));
                    }
                }
                // Refused areas are skipped above, so without this bound a painter that refused
                // all 60 would pass.
                QVERIFY2(copies >= 20, c.what);
            }
        }

        // Warmed for a wide grid, plain text in any column copies from
        // images drawn before (DejaVu Sans Mono at 11 points starts its
        // columns at all 64 offsets a pixel has).
        {
            orvane::TerminalPainter painter;
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPointSizeF(11);
            painter.setFont(font);
            orvane::terminal::Screen screen(2, 130);
            std::string text;
            const std::string letters = "acemnorsuvwxz";
            // 129 letters on 130 columns: the text does not wrap, and the cursor stands alone in
            // the last column.
            for (int col = 0; col < 129; ++col) text += letters[static_cast<std::size_t>(col) % letters.size()];
            screen.feed(text);
            const orvane::terminal::ScreenSearch search;
            const orvane::TerminalPainter::Frame frame{screen, search, std::nullopt, true};
            while (painter.warmCellImages(QImage::Format_RGB32, screen.cols())) {
            }
            // The number to hold on to: copying afterwards must not raise it, or an image was
            // missing from the warmed set.
            const std::size_t warmed = painter.cellImagesDrawn();
            // Images that come out the same may be counted once here, so this can be lower than
            // the number drawn but not higher.
            QVERIFY(painter.distinctCellImages() <= warmed);
            // A substitute whose text needs shaping (ligatures) copies none.
            if (warmed == 0) QVERIFY(QFontInfo(font).family() != QStringLiteral("DejaVu Sans Mono"));
            const QSizeF cell = painter.cellSize();
            int copies = 0;
            for (int col = 0; col < 129; ++col) {
                const QRect area(static_cast<int>(std::floor(col * cell.width())), 0,
                                 static_cast<int>(std::ceil(2 * cell.width())), static_cast<int>(cell.height()));
                QImage copied(area.size(), QImage::Format_RGB32);
                copies += painter.copyCells(copied, area, frame) ? 1 : 0;
            }
            // If warming drew nothing, a substitute font is in use and no copies are asked for.
            // Otherwise each of the 129 columns has to be copied.
            QVERIFY(warmed == 0 || copies == 129);
            QCOMPARE(painter.cellImagesDrawn(), warmed);
        }

        // What a plain image of a single cell cannot stand for: bold, a background colour, an
        // underline, wide characters, a combining mark, letters outside ASCII, and a screen in
        // reverse video.
        const char* const refused[] = {"\x1b[1mbold", "\x1b[41mred", "\x1b[4mline", "\xE4\xB8\xAD\xE6\x96\x87",
                                       "e\xCC\x81", "\xC3\xA9t\xC3\xA9", "\x1b[?5hreverse"};
        for (const char* bytes : refused) {
            orvane::TerminalPainter painter;
            orvane::terminal::Screen screen(3, 32);
            screen.feed(bytes);
            const orvane::terminal::ScreenSearch search;
            const orvane::TerminalPainter::Frame frame{screen, search, std::nullopt, true};
            const QRect area(0, 0, static_cast<int>(painter.cellSize().width() * 3), static_cast<int>(painter.cellSize().height()));
            QImage copied(area.size(), QImage::Format_RGB32);
            // Only the answer counts here, so the image is left unfilled.
            QVERIFY2(!painter.copyCells(copied, area, frame), bytes);
        }
        // An unfocused cursor's outline, and a selection over the cells.
        {
            orvane::TerminalPainter painter;
            orvane::terminal::Screen screen(3, 32);
            screen.feed("abc");
            const orvane::terminal::ScreenSearch search;
            QImage copied(40, 10, QImage::Format_RGB32);
            QVERIFY(!painter.copyCells(copied, QRect(0, 0, 40, 10), {screen, search, std::nullopt, false}));
            // A see-through background over no one colour.
            painter.colors.background = QColor(10, 12, 20, 70);
            // With focus the cursor is no obstacle, but the result would depend on what lies
            // beneath, and no colour was given for it.
            QVERIFY(!painter.copyCells(copied, QRect(0, 0, 40, 10), {screen, search, std::nullopt, true}));
        }
        orvane::TerminalPainter painter;
        orvane::terminal::Screen screen(3, 32);
        screen.feed("abc");
        const orvane::terminal::ScreenSearch search;
        // Runs from column 0 to column 2 of the first row, within the area asked for below. The
        // frame has focus, so the selection is what makes the copy fail.
        const orvane::TerminalSelection selection{screen.firstScreenRow(), orvane::terminal::Column{0},
                                                  screen.firstScreenRow(), orvane::terminal::Column{2}};
        QImage copied(20, 10, QImage::Format_RGB32);
        QVERIFY(!painter.copyCells(copied, QRect(0, 0, 20, 10), {screen, search, selection, true}));
    }

    // Warming the glyph cache ends after a few slices, serves every painter
    // of the same font, and starts anew for another image format; it leaves
    // what a painter draws as it was.
    void glyphWarmingEndsAndIsShared() {
        const QFont font(QStringLiteral("DejaVu Sans Mono"), 13);
        // Counts the calls until one returns false, that one included: 1 means that there was
        // nothing left to do. The limit of 64 turns a warming that does not end into a failed
        // check instead of a hang.
        auto slices = [](orvane::TerminalPainter& p, QImage::Format format) {
            int n = 1;
            while (p.warmGlyphCache(format, 1.0) && n < 64) ++n;
            return n;
        };
        orvane::TerminalPainter first;
        first.setFont(font);
        QVERIFY(slices(first, QImage::Format_ARGB32_Premultiplied) < 64);
        orvane::TerminalPainter second;
        second.setFont(font);
        // The first painter has already filled the cache for this font and format, so the second
        // is done at its first call.
        QVERIFY(!second.warmGlyphCache(QImage::Format_ARGB32_Premultiplied, 1.0));
        // Another image format has glyphs of its own to draw, so there is work again.
        QVERIFY(second.warmGlyphCache(QImage::Format_RGB32, 1.0));
        QVERIFY(slices(second, QImage::Format_RGB32) < 64);

        // Shown, a view warms its cache after a while and then stays idle,
        // drawing the same text as before.
        RecordingView t;
        TerminalView& view = *t.view;
        view.engine()->feed("abc xyz ~!@");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage before = view.grab().toImage();
        PaintCounter counter;
        view.installEventFilter(&counter);
        // Waits past the delay after which a shown view starts warming, with some time for the
        // warming itself.
        QTest::qWait(TerminalView::kGlyphWarmDelayMs + 100);
        QCoreApplication::processEvents();
        // Checked before the second picture is taken, as grab() would add a paint of its own.
        QCOMPARE(counter.paints, 0);
        QCOMPARE(view.grab().toImage(), before);
    }

    // While the program holds ?2026 nothing is repainted; the end of its
    // frame shows it, and a frame never ended shows after the hold.
    void synchronizedOutputHoldsTheRepaint() {
        RecordingView t;
        TerminalView& view = *t.view;
        qint64 now = 1000;
        // The view takes its time from `now`, so a hold cannot run out before the test moves it
        // on, however slow the machine is.
        view.setClock([&now] { return now; });
        PaintCounter counter;
        view.installEventFilter(&counter);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(counter.paints > 0);
        counter.paints = 0;

        // The first "h" ends the sequence that begins the hold; the text starts with the second.
        view.engine()->feed("\x1b[?2026hhalf a frame");
        QTRY_VERIFY(view.repaintHeld());
        QCOMPARE(counter.paints, 0);
        // The "l" at the end closes the program's frame, and the repaint follows without the clock
        // having moved.
        view.engine()->feed(" and the rest\x1b[?2026l");
        QTRY_VERIFY(counter.paints > 0);
        QVERIFY(!view.repaintHeld());

        counter.paints = 0;
        view.engine()->feed("\x1b[?2026hthe program dies here");
        QTRY_VERIFY(view.repaintHeld());
        QCOMPARE(counter.paints, 0);
        // Moving the clock by exactly the length of the hold is enough: the view paints although
        // the program never closed its frame.
        now += TerminalView::kSynchronizedHoldMs;
        QTRY_VERIFY(counter.paints > 0);
    }
};

ORVANE_APP_TEST(TerminalViewTest);
#include "terminal_view_test.moc"
