/*
 * Tests the diff review at three levels: a DiffContent listing fed hand-made or parsed files, a
 * DiffView over real git repositories in a temporary folder, and the application's window with its
 * sidebar entry. The listing tests render to an image and compare pixels with colours worked out
 * here, or read back geometry, notices and selected text. The view tests go through makeRig, which
 * joins settings, store, service and view, then click widgets and wait for the service to finish
 * loading. Loads, discards and commits end later in the event loop, so their results are polled
 * for rather than read at once. initTestCase must run first, because it creates the git home and
 * sets the English texts that the checks compare.
 */
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "app/git/diff_content.hpp"
#include "app/git/diff_file_row.hpp"
#include "app/git/diff_service.hpp"
#include "app/git/diff_view.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"
#include "app/sidebar/nav_row.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/hover_button.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/shell/graph_rig.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// QColor::fromRgbF takes floats, so the casts keep the colour tables below free of narrowing from
// double literals.
QColor rgbF(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// `over` drawn at `alpha` on `under`.
QColor blend(const QColor& under, const QColor& over, double alpha) {
    // Each channel moves from `under` towards `over` by the share `alpha`. For kRed at 0.11 on
    // kBackground, red is 0.052 + (0.97 - 0.052) * 0.11 = 0.153, or 39 of 255. The result is
    // opaque; any alpha in the two inputs is ignored.
    return QColor::fromRgbF(float(under.redF() + (over.redF() - under.redF()) * alpha),
                            float(under.greenF() + (over.greenF() - under.greenF()) * alpha),
                            float(under.blueF() + (over.blueF() - under.blueF()) * alpha));
}

// The largest difference in a single channel, from 0 to 255, so a tolerance bounds every channel
// separately. (10, 20, 30) against (12, 25, 29) gives 5. Alpha plays no part.
int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colours the pixel checks expect, written out here instead of being read from the view. A
// change to the listing's palette has to be matched here.
const QColor kBackground = rgbF(0.052, 0.055, 0.064);
const QColor kRed = rgbF(0.97, 0.44, 0.44);
const QColor kGreen = rgbF(0.42, 0.84, 0.57);
const QColor kDeleted = rgbF(0.98, 0.74, 0.74);
const QColor kKeyword = rgbF(0.78, 0.57, 0.92);
const QColor kHeader = rgbF(0.082, 0.086, 0.098);

// The pixel of `rect` that differs most from `background`: the fullest-inked
// one of the text drawn there.
QColor inkiest(const QImage& image, const QRect& rect, const QColor& background) {
    // Starting from the background means an empty `rect`, or one without text, returns
    // `background` itself. The comparison below is strict, so of equally distant pixels the first
    // in reading order wins. `rect` must lie inside the image, since pixelColor has no valid
    // answer outside it.
    QColor best = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // Smoothed glyph edges are mixtures of ink and background, so the pixel furthest from
            // the background comes closest to the pure text colour.
            const QColor c = image.pixelColor(x, y);
            if (distance(c, background) > distance(best, background)) best = c;
        }
    return best;
}

// Looks for one given colour anywhere in `rect`, where inkiest only finds the strongest. That
// makes it fit for proving that a colour is absent, as with the keyword colour in deleted code. An
// empty `rect` gives false.
bool hasPixelNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance) {
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (distance(image.pixelColor(x, y), colour) <= tolerance) return true;
    return false;
}

bool hasInk(const QImage& image, const QRect& rect, const QColor& background) {
    // The threshold of 40 is above what a row tint alone adds: kRed at 0.11 over kBackground
    // shifts red by about 26 of 255. Callers still pass the tinted row colour as `background` for
    // tinted rows.
    return distance(inkiest(image, rect, background), background) > 40;
}

// Returns the first file of the parsed diff. Text that yields no file gives a default DiffFile, so
// a parse failure shows up in the caller's checks instead of as a read past the end.
DiffFile parsedFile(const std::string& diff) {
    auto files = UnifiedDiff::parse(diff);
    return files.empty() ? DiffFile{} : files.front();
}

// One hunk of `lines` context lines of "x".
DiffFile longFile(int lines, const std::string& text = "x") {
    // Old and new numbers run together from 1, because context lines exist on both sides.
    // longFile(200) therefore has the range -1,200 +1,200 and rows 0 to 199.
    DiffFile file;
    file.oldPath = file.newPath = "long.swift";
    DiffHunk hunk;
    hunk.oldStart = hunk.newStart = 1;
    hunk.oldCount = hunk.newCount = lines;
    for (int i = 0; i < lines; ++i) hunk.lines.push_back({DiffLineKind::context, text, i + 1, i + 1});
    file.hunks.push_back(hunk);
    return file;
}

// Polls while events are processed, which lets the service deliver its result. It passes at once
// if no load is running, so the action before it must already have started one; where that is not
// certain, the callers poll for the outcome as well. A timeout returns from this helper only, not
// from the calling test.
void waitUntilLoaded(const DiffService& service) { QTRY_VERIFY_WITH_TIMEOUT(!service.loading(), 20000); }

}  // namespace

// The private slots are the tests, run by Qt Test between initTestCase and cleanupTestCase. They
// share root_ and home_, so each repository is made under a name of its own; reusing a name would
// mix the changes of two tests.
class DiffViewTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orvane::testing::GitHome> home_;
    QTemporaryDir root_;
    // The language in use before the tests, kept as its raw value. The language is set through
    // static functions and so outlives this object unless it is put back.
    std::string savedLanguage_;

    QString path(const QString& name) const { return root_.filePath(name); }
    QByteArray sh(const QString& folder, const QString& command) const { return home_->sh(folder, command); }

    // Each call makes a new store object, but equal names lead to the same file, so a value saved
    // under one name can reach a later store. Tests that change settings use a separate name, such
    // as wrap.json.
    std::unique_ptr<SettingsStore> settings(const QString& name = QStringLiteral("settings.json")) const {
        return std::make_unique<SettingsStore>(path(QStringLiteral("config/Orvane/") + name).toStdString());
    }

    // The store is kept apart from the user's own state: its data folder and session home lie
    // under root_, the application counts as inactive, and the login environment is not captured.
    // The sessionInputs function holds `this`, so a store must not outlive the test object.
    std::unique_ptr<AppStore> makeStore() const {
        AppStore::Services s;
        s.dataFolder = QFile::encodeName(path(QStringLiteral("data/Orvane"))).toStdString();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path(QStringLiteral("home"))); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

    // A repository with a modified a.txt, a new b.swift and a deleted c.txt.
    QString changedRepository(const QString& name) const {
        // c.txt is committed before it is removed, since only a tracked file can show up as
        // deleted. b.swift is never added, so it also checks that untracked files are listed. The
        // && chain stops at the first command that fails.
        const QString repo = home_->makeRepository(root_, name);
        sh(repo, QStringLiteral("printf 'gone\\n' > c.txt && git add c.txt && git commit -qm c && "
                                "printf 'one\\nTWO\\n' > a.txt && printf 'let x = 1\\n' > b.swift && rm c.txt"));
        return repo;
    }

    // Members are destroyed in reverse order: the view goes first, then the service, store and
    // settings that it was given by reference. Reordering them would leave the view with dangling
    // references while it is torn down.
    struct Rig {
        std::unique_ptr<SettingsStore> settings;
        std::unique_ptr<AppStore> store;
        std::unique_ptr<DiffService> service;
        std::unique_ptr<DiffView> view;
    };

    // Builds a shown view over `repo`, or over no selected project when `repo` is empty. The
    // project is selected before the view exists, so the view starts with it. Returns null if the
    // window is never exposed; QVERIFY cannot be used in a function that returns a value, so
    // callers check the pointer themselves.
    std::unique_ptr<Rig> makeRig(const QString& repo) {
        auto rig = std::make_unique<Rig>();
        rig->settings = settings(QStringLiteral("rig.json"));
        rig->store = makeStore();
        if (!repo.isEmpty()) {
            const auto project = rig->store->addProject(repo.toStdString());
            if (project) rig->store->selectProject(project->id);
        }
        rig->service = std::make_unique<DiffService>(home_->runner());
        rig->view = std::make_unique<DiffView>(*rig->store, *rig->service, *rig->settings);
        rig->view->resize(1200, 700);
        rig->view->show();
        if (!QTest::qWaitForWindowExposed(rig->view.get())) return nullptr;
        return rig;
    }

    // The displayed paths in list order. Taking a fresh copy each time lets a test compare the
    // list before and after an action.
    static std::vector<std::string> listed(const DiffView& view) {
        std::vector<std::string> out;
        for (const DiffFile& f : view.fileList()->files()) out.push_back(f.displayPath());
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        home_ = std::make_unique<orvane::testing::GitHome>();
        QVERIFY(home_->valid());
        QDir().mkpath(path(QStringLiteral("home")));
        // Saved before the switch to English below; the other way round, cleanup would restore
        // English instead of the earlier language.
        savedLanguage_ = std::string(rawValue(L10n::language()));
        L10n::setLanguage(AppLanguage::en);
    }
    void cleanupTestCase() {
        // fromRawValue may give no value; the language is then left as it is.
        if (auto language = fromRawValue<AppLanguage>(savedLanguage_)) L10n::setLanguage(*language);
        home_.reset();
    }

    // Deleted code is one colour, added code is syntax-coloured; rows and
    // the changed part are tinted; both numbers and the marker show.
    void rowsAreColouredAndTinted() {
        auto store = settings();
        DiffContent content(*store);
        content.resize(800, 300);
        // Row 0 is the context line, row 1 the deleted and row 2 the added one. The two changed
        // lines differ only in their last character, which makes the changed range a single
        // column.
        content.setFile(parsedFile("diff --git a/m.swift b/m.swift\n--- a/m.swift\n+++ b/m.swift\n"
                                   "@@ -1,2 +1,2 @@ struct Model\n let a = 0\n-let x = 1\n+let x = 2\n"));
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        const QImage image = content.viewport()->grab().toImage();
        const QRect context = content.rowRect(0), deleted = content.rowRect(1), added = content.rowRect(2);
        QVERIFY(!deleted.isEmpty() && !added.isEmpty());
        const QColor deletedRow = blend(kBackground, kRed, 0.11), addedRow = blend(kBackground, kGreen, 0.11);
        // Near the right edge, past the end of the short code, a pixel shows only the row's fill.
        // This also proves that the tint spans the full width.
        const int farRight = content.viewport()->width() - 4;
        QVERIFY(distance(image.pixelColor(farRight, deleted.center().y()), deletedRow) <= 2);
        QVERIFY(distance(image.pixelColor(farRight, added.center().y()), addedRow) <= 2);
        QVERIFY(distance(image.pixelColor(farRight, context.center().y()), kBackground) <= 2);

        // The code area of a row, without its first and last pixel line, so that a neighbouring
        // row's colour cannot be taken for ink.
        const auto code = [&](const QRect& row) {
            return QRect(DiffContent::kCodeLeft, row.top() + 1, farRight - DiffContent::kCodeLeft, row.height() - 2);
        };
        // Every inked pixel of the deleted code, "let" included, is the one colour.
        QVERIFY(distance(inkiest(image, code(deleted), deletedRow), kDeleted) <= 14);
        // "let" is a keyword in Swift, so it would show here if deleted code were coloured by
        // token.
        QVERIFY(!hasPixelNear(image, code(deleted), kKeyword, 24));
        const int digit = int(DiffContent::digitWidth());
        // The first three columns of the added line hold its "let", which must have the keyword
        // colour.
        QVERIFY(hasPixelNear(image, QRect(DiffContent::kCodeLeft, added.top(), 3 * digit, added.height()), kKeyword, 14));

        // "1" and "2" are the changed range, tinted at 0.26 over the row's tint.
        const int changedX = DiffContent::kCodeLeft + int(8.5 * DiffContent::digitWidth());
        // Just under the row's padding and above the glyphs, so the pixel shows the tint and not
        // ink.
        const int aboveGlyphs = deleted.top() + DiffContent::kRowPadding + 1;
        QVERIFY(distance(image.pixelColor(changedX, aboveGlyphs), blend(deletedRow, kRed, 0.26)) <= 3);
        // Column 2 is part of "let", which did not change, so it has the row's tint alone.
        QVERIFY(distance(image.pixelColor(DiffContent::kCodeLeft + 2 * digit, aboveGlyphs), deletedRow) <= 2);

        // Old number only on the deleted line, new only on the added one.
        const auto oldBox = [](const QRect& row) { return QRect(0, row.top(), DiffContent::kNumberBox, row.height()); };
        // Covers kNumberBox + 1 to 2 * kNumberBox - 1, leaving out the column where the two number
        // boxes meet.
        const auto newBox = [](const QRect& row) {
            return QRect(DiffContent::kNumberBox + 1, row.top(), DiffContent::kNumberBox - 1, row.height());
        };
        QVERIFY(hasInk(image, oldBox(context), kBackground) && hasInk(image, newBox(context), kBackground));
        QVERIFY(hasInk(image, oldBox(deleted), deletedRow) && !hasInk(image, newBox(deleted), deletedRow));
        QVERIFY(!hasInk(image, oldBox(added), addedRow) && hasInk(image, newBox(added), addedRow));

        // A drag over the code selects it, and the copy command copies it.
        const int y1 = deleted.center().y(), y2 = added.center().y();
        QTest::mousePress(content.viewport(), Qt::LeftButton, {}, QPoint(DiffContent::kCodeLeft + 1, y1));
        // The move event is built by hand so that it reports the left button as held: for a move,
        // the button that caused the event is NoButton, while the set of pressed buttons holds
        // LeftButton.
        QMouseEvent drag(QEvent::MouseMove, QPointF(farRight, y2), content.viewport()->mapToGlobal(QPointF(farRight, y2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content.viewport(), &drag);
        QTest::mouseRelease(content.viewport(), Qt::LeftButton, {}, QPoint(farRight, y2));
        // The press one pixel into the code counts as column 0, and the release past the end takes
        // the whole last line. The "-" and "+" markers are not part of the text.
        QCOMPARE(content.selectedText(), QStringLiteral("let x = 1\nlet x = 2"));
        QTest::keyClick(&content, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("let x = 1\nlet x = 2"));

        // A language without tokens shows the line colour only.
        DiffFile notes = parsedFile("--- a/notes.txt\n+++ b/notes.txt\n@@ -1 +1 @@\n-let x\n+let x = 2\n");
        // The same widget is used again, so this also checks that nothing of the previous file's
        // colouring remains. Row 0 is now the deleted line and row 1 the added one.
        content.setFile(notes);
        const QImage plain = content.viewport()->grab().toImage();
        QVERIFY(distance(inkiest(plain, code(content.rowRect(1)), addedRow), rgbF(0.72, 0.94, 0.78)) <= 14);
        QVERIFY(!hasPixelNear(plain, code(content.rowRect(1)), kKeyword, 24));
    }

    // The header of the section under the top edge stays there.
    void headersArePinned() {
        auto store = settings();
        DiffContent content(*store);
        content.resize(600, 300);
        DiffFile file = longFile(200);
        file.hunks.front().heading = "func run()";
        content.setFile(file);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        QCOMPARE(content.layout().blocks.front().range, std::string("@@ -1,200 +1,200 @@"));
        // Scrolls far past the place where the header is laid out, so header colour at the top
        // edge can only come from the pinned copy.
        content.verticalScrollBar()->setValue(1000);
        const QImage image = content.viewport()->grab().toImage();
        QVERIFY(distance(image.pixelColor(content.viewport()->width() - 3, 2), kHeader) <= 2);
        QVERIFY(hasInk(image, QRect(14, 0, 120, 18), kHeader));
        // Rows far down the listing draw their code too.
        const int lastInView = content.viewport()->height() - 30;
        int drawnRows = 0;
        for (int id = 0; id < 200; ++id) {
            const QRect row = content.rowRect(id);
            // Leaves out rows that the pinned header may cover and rows cut off at the bottom,
            // where missing ink would prove nothing.
            if (row.top() < 40 || row.bottom() > lastInView) continue;
            ++drawnRows;
            QVERIFY2(hasInk(image, QRect(DiffContent::kCodeLeft, row.top(), 20, row.height()), kBackground),
                     qPrintable(QString::number(id)));
        }
        // Without this count the loop would pass even if no row had been in view.
        QVERIFY(drawnRows > 3);
        // Only rows in view were shaped.
        QVERIFY(content.shapedRowCount() < 40);
    }

    void noticesForBinaryRenameAndTruncation() {
        auto store = settings();
        DiffContent content(*store);
        DiffFile binary;
        binary.newPath = "logo.png";
        binary.isBinary = true;
        binary.status = DiffFileStatus::binary;
        DiffFile renamed;
        renamed.oldPath = "old/name.txt";
        renamed.newPath = "new/name.txt";
        renamed.status = DiffFileStatus::renamed;
        // A rename that also has hunks gets no notice from the listing; only the bare rename does.
        DiffFile renamedWithHunks = renamed;
        renamedWithHunks.hunks = longFile(2).hunks;
        struct Case {
            DiffFile file;
            QStringList notices;
        };
        // 4001 and 4000 lines stand on both sides of the limit: a file of exactly 4000 lines is
        // shown whole, without a notice.
        const Case cases[] = {
            {binary, {QStringLiteral("Binary file, content not shown")}},
            {renamed, {QStringLiteral("Renamed from old/name.txt")}},
            {renamedWithHunks, {}},
            {longFile(4001), {QStringLiteral("Diff truncated at 4000 lines")}},
            {longFile(4000), {}},
        };
        for (const Case& c : cases) {
            content.setFile(c.file);
            QCOMPARE(content.notices(), c.notices);
        }
    }

    // Off, the listing is as wide as its longest line and scrolls sideways;
    // on, it wraps. The setting reaches every open listing and persists.
    void wrapSettingFlipsEveryListing() {
        auto store = settings(QStringLiteral("wrap.json"));
        // Two listings on one store, to show that a change to the setting reaches listings that
        // are already open, not just the next one opened.
        DiffContent first(*store), second(*store);
        const DiffFile wide = longFile(3, std::string(200, 'w'));
        for (DiffContent* content : {&first, &second}) {
            content->resize(800, 400);
            content->setFile(wide);
            content->show();
            QVERIFY(QTest::qWaitForWindowExposed(content));
        }
        // Nothing has been stored under wrapKey in this file yet, so wrapping is the default.
        QVERIFY(first.wraps());
        QCOMPARE(first.listingWidth(), first.viewport()->width());
        const int wrappedHeight = first.contentHeight();
        QCOMPARE(first.horizontalScrollBar()->maximum(), 0);

        // The setting is changed through the store and not through either listing, so both have to
        // follow the store's change.
        store->setValue(DiffContent::wrapKey, false);
        store->sync();
        for (DiffContent* content : {&first, &second}) {
            QVERIFY(!content->wraps());
            // The longest line has 200 characters, and 152 pixels are added for the rest of the
            // row. At a digit width of 7.5 that makes 1500 + 152 = 1652.
            QCOMPARE(content->listingWidth(), int(std::ceil(DiffContent::digitWidth() * 200 + 152)));
            QCOMPARE(content->horizontalScrollBar()->maximum(), content->listingWidth() - content->viewport()->width());
        }
        // Each of the three lines now takes one visual line instead of several, so the listing
        // gets shorter.
        QVERIFY(first.contentHeight() < wrappedHeight);

        // A line far longer than the view, scrolled to its middle, still
        // shows its code there and selects from there.
        // Plain ASCII is placed by counting, other text by shaping it.
        for (const std::string separator : {";", "\xC3\xA9"}) {
            // The running number makes the text differ along its length, so the place where a
            // selection is found tells where it was taken from. The size is counted in bytes: "é"
            // takes two in UTF-8 but is one QString character, so the second text has fewer
            // columns.
            std::string minified;
            for (int i = 0; minified.size() < 5000; ++i) minified += "v" + std::to_string(i) + "=1" + separator;
            first.setFile(longFile(1, minified));
            // Set after setFile, because the maximum depends on the width of the new file's line.
            first.horizontalScrollBar()->setValue(first.horizontalScrollBar()->maximum() / 2);
            const QImage image = first.viewport()->grab().toImage();
            const QRect row = first.rowRect(0);
            QVERIFY(hasInk(image, QRect(20, row.top(), first.viewport()->width() - 40, row.height()), kBackground));
            QTest::mousePress(first.viewport(), Qt::LeftButton, {}, QPoint(100, row.center().y()));
            // The drag covers ten digit widths, which must select exactly ten characters whichever
            // way the text is placed.
            QMouseEvent drag(QEvent::MouseMove, QPointF(100 + 10 * DiffContent::digitWidth(), row.center().y()),
                             first.viewport()->mapToGlobal(QPointF(100, row.center().y())), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(first.viewport(), &drag);
            const QString selected = first.selectedText();
            QCOMPARE(selected.size(), 10);
            const QString all = QString::fromStdString(minified);
            QVERIFY(all.contains(selected));
            const int offset = int(all.indexOf(selected));
            // The press at x = 100 lies value() + 100 - kCodeLeft pixels into the code; dividing
            // by the digit width gives its column. One column of difference is allowed, since a
            // press inside a character may count as its near or its far edge.
            const double expected =
                (first.horizontalScrollBar()->value() + 100 - DiffContent::kCodeLeft) / DiffContent::digitWidth();
            QVERIFY2(std::abs(offset - expected) <= 1, qPrintable(QString::number(offset) + " " + QString::number(expected)));
        }

        // A second store on the same file plays the part of a restart: the value false can only
        // come from what the first store wrote.
        SettingsStore restarted(store->file());
        DiffContent later(restarted);
        QVERIFY(!later.wraps());
    }

    // A real repository: the summary, the first file by default, moves that
    // stop at the ends, the scope picker, the close button.
    void viewListsAndMoves() {
        const QString repo = changedRepository(QStringLiteral("moves"));
        auto rig = makeRig(repo);
        QVERIFY(rig);
        DiffView& view = *rig->view;
        waitUntilLoaded(*rig->service);
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("Review"));
        QCOMPARE(view.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view.filesLabel()->text(), QStringLiteral("3 files"));
        QVERIFY(view.additionsLabel()->isVisible() && view.deletionsLabel()->isVisible());
        // a.txt has one line replaced (+1 -1), b.swift adds one (+1) and c.txt loses one (-1),
        // which gives +2 and -2.
        QCOMPARE(view.additionsLabel()->text(), QStringLiteral("+2"));
        QCOMPARE(view.deletionsLabel()->text(), QStringLiteral("-2"));
        QVERIFY(!view.spinner()->isVisible());
        QVERIFY(view.commitButton()->isVisible());
        QVERIFY(!view.emptyState()->isVisible());
        const auto files = listed(view);
        QCOMPARE(files.size(), std::size_t(3));
        QCOMPARE(view.selectedFile()->displayPath(), files[0]);
        QCOMPARE(view.content()->file().displayPath(), files[0]);
        QCOMPARE(view.pathLabel()->text().toStdString(), files[0]);

        // The window has to be active before the content can really take keyboard focus, which the
        // key presses below rely on.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.content()->setFocus();
        // The first file is already selected, so moving up must stay there and not wrap round to
        // the last.
        QTest::keyClick(view.content(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(view.selectedFile()->displayPath(), files[0]);
        QTest::keyClick(view.content(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(view.selectedFile()->displayPath(), files[1]);
        // From files[1] the first press reaches files[2]; the second must stay there.
        QTest::keyClick(view.content(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(view.content(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(view.selectedFile()->displayPath(), files[2]);
        QCOMPARE(view.content()->file().displayPath(), files[2]);
        // A click on a row selects it.
        QTest::mouseClick(view.fileList()->viewport(), Qt::LeftButton, {}, view.fileList()->rowRect(0).center());
        QCOMPARE(view.selectedFile()->displayPath(), files[0]);

        // The base scope: the branch is the base, so it shows the same
        // changes, without Discard.
        QVERIFY(view.discardButton()->isVisible());
        QTest::mouseClick(view.scopeButtons()[1], Qt::LeftButton);
        QCOMPARE(rig->service->scope(), DiffService::Scope::againstBase);
        // Checked straight after the click: the load has to start at once, or waitUntilLoaded
        // would return before the new scope's list exists.
        QVERIFY(rig->service->loading());
        waitUntilLoaded(*rig->service);
        QVERIFY(!view.discardButton()->isVisible());
        QTest::mouseClick(view.scopeButtons()[0], Qt::LeftButton);
        waitUntilLoaded(*rig->service);
        QVERIFY(view.discardButton()->isVisible());

        // The panel is marked as shown first, so that the close button has something to change.
        rig->store->setPanelShown(AppStore::Panel::diff, true);
        QTest::mouseClick(view.closeButton(), Qt::LeftButton);
        QVERIFY(!rig->store->isPanelShown(AppStore::Panel::diff));
    }

    void emptyStateHasNoCommit() {
        const QString repo = home_->makeRepository(root_, QStringLiteral("clean"));
        auto rig = makeRig(repo);
        QVERIFY(rig);
        // While the first load runs: the empty state and the spinner.
        QVERIFY(rig->service->loading());
        QVERIFY(rig->view->spinner()->isVisible() && rig->view->emptyState()->isVisible());
        waitUntilLoaded(*rig->service);
        QVERIFY(rig->view->emptyState()->isVisible());
        QVERIFY(!rig->view->commitButton()->isVisible());
        QVERIFY(!rig->view->spinner()->isVisible());
        QCOMPARE(rig->view->filesLabel()->text(), QStringLiteral("0 files"));
        QVERIFY(!rig->view->additionsLabel()->isVisible() && !rig->view->deletionsLabel()->isVisible());
        QVERIFY(rig->view->selectedFile() == nullptr);

        // One file, the same text; no additions, no "+".
        sh(repo, QStringLiteral("rm a.txt"));
        rig->view->reload();
        waitUntilLoaded(*rig->service);
        QCOMPARE(rig->view->filesLabel()->text(), QStringLiteral("1 file"));
        QVERIFY(!rig->view->additionsLabel()->isVisible());
        QCOMPARE(rig->view->deletionsLabel()->text(), QStringLiteral("-2"));
    }

    void discardAsksThenShowsTheFirstRemaining() {
        const QString repo = changedRepository(QStringLiteral("discard"));
        auto rig = makeRig(repo);
        QVERIFY(rig);
        DiffView& view = *rig->view;
        waitUntilLoaded(*rig->service);
        // Kept from before the discard, as its size is what the shorter list is measured against.
        const auto before = listed(view);
        // Moves to the second file, so that going back to the first after the discard is a visible
        // change of selection.
        view.moveSelection(1);
        const std::string chosen = view.selectedFile()->displayPath();
        view.openDiscardPopover();
        QVERIFY(view.discardPopover());
        const QString name = DiffFileRow::namesOf(chosen).name;
        QCOMPARE(view.discardPopover()->questionLabel()->text(), QStringLiteral("Discard the changes to %1?").arg(name));
        QCOMPARE(view.discardPopover()->questionLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(view.discardPopover()->discardButton(), Qt::LeftButton);
        // The popover is asked for anew from the view each time, since it goes away after the
        // click and a kept pointer would dangle.
        QTRY_VERIFY(!view.discardPopover());
        QTRY_VERIFY_WITH_TIMEOUT(listed(view).size() == before.size() - 1, 20000);
        // The header says what happened.
        QTRY_VERIFY(view.noticeLabel()->isVisible());
        QCOMPARE(view.noticeLabel()->text(), QStringLiteral("Discarded the changes to %1").arg(name));
        waitUntilLoaded(*rig->service);
        // The chosen path is no longer listed, so selectedFile() falls back to the first entry,
        // while selectedPath() keeps the choice.
        QCOMPARE(view.selectedFile()->displayPath(), listed(view).front());
        // The path stays chosen: the file listed again is selected again.
        QCOMPARE(view.selectedPath(), std::optional(chosen));
    }

    // Commit needs a message with text; a refused commit keeps the popover,
    // the message and git's first error line; a good one closes it.
    void commitReportsRefusal() {
        const QString repo = changedRepository(QStringLiteral("commit"));
        // Git runs a pre-commit hook only if it is executable, hence chmod, and gives up the
        // commit when the hook exits with a non-zero status. The doubled backslashes leave \n for
        // the shell's printf to turn into line breaks.
        sh(repo, QStringLiteral("mkdir -p .git/hooks && printf '#!/bin/sh\\necho \"refused by hook\" >&2\\nexit 1\\n' > "
                                ".git/hooks/pre-commit && chmod +x .git/hooks/pre-commit"));
        auto rig = makeRig(repo);
        QVERIFY(rig);
        DiffView& view = *rig->view;
        waitUntilLoaded(*rig->service);
        QTest::mouseClick(view.commitButton(), Qt::LeftButton);
        // This pointer stays usable across the refused commit, because the popover stays open
        // then. Once a commit succeeds the popover is gone, and it has to be fetched from the view
        // again.
        CommitPopover* popover = view.commitPopover();
        QVERIFY(popover);
        QVERIFY(!popover->commitButton()->isEnabled());
        // Spaces alone do not count as a message, so the button must stay disabled.
        QTest::keyClicks(popover->messageField(), QStringLiteral("   "));
        QVERIFY(!popover->commitButton()->isEnabled());
        popover->messageField()->setText(QStringLiteral("Keep the change"));
        QVERIFY(popover->commitButton()->isEnabled());
        QTest::mouseClick(popover->commitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(popover->errorLabel()->isVisible(), 20000);
        QCOMPARE(popover->errorLabel()->text(), QStringLiteral("refused by hook"));
        QVERIFY(!view.noticeLabel()->isVisible());
        QCOMPARE(popover->errorLabel()->textFormat(), Qt::PlainText);
        QVERIFY(view.commitPopover());
        QCOMPARE(popover->messageField()->text(), QStringLiteral("Keep the change"));
        // All three changes are still listed: the refused commit took nothing away.
        QCOMPARE(listed(view).size(), std::size_t(3));

        // With the hook gone, the same popover and the message it kept are used for the second
        // try, without typing again.
        sh(repo, QStringLiteral("rm .git/hooks/pre-commit"));
        QTest::mouseClick(popover->commitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view.commitPopover(), 20000);
        QVERIFY(view.commitMessage().empty());
        QVERIFY(view.noticeLabel()->isVisible());
        QCOMPARE(view.noticeLabel()->text(), QStringLiteral("Committed"));
        waitUntilLoaded(*rig->service);
        QTRY_VERIFY(view.emptyState()->isVisible());
        QCOMPARE(sh(repo, QStringLiteral("git log -1 --format=%s")).trimmed(), QByteArray("Keep the change"));

        // Nothing left: git's own reason shows.
        view.openCommitPopover();
        QVERIFY(view.commitPopover());
        view.commitPopover()->messageField()->setText(QStringLiteral("again"));
        QTest::mouseClick(view.commitPopover()->commitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.commitPopover()->errorLabel()->isVisible(), 20000);
        // The expected text comes from running the same commit directly. With nothing to commit,
        // git refuses each time and leaves the repository as it was, so the extra run does not
        // disturb the result.
        QCOMPARE(view.commitPopover()->errorLabel()->text(),
                 home_->says(repo, {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("again")}).split('\n').last());
    }

    // A session settling reloads; another project clears the selection and
    // loads its own changes; no project keeps the last list.
    void reloadsOnSessionsAndProjects() {
        const QString repo = changedRepository(QStringLiteral("sessions"));
        const QString other = changedRepository(QStringLiteral("other"));
        // A fourth change found only in this repository, which tells its list apart from that of
        // the first one.
        sh(other, QStringLiteral("printf 'z\\n' > zeta.txt"));
        auto rig = makeRig(repo);
        QVERIFY(rig);
        DiffView& view = *rig->view;
        waitUntilLoaded(*rig->service);
        view.moveSelection(1);
        QVERIFY(view.selectedPath().has_value());

        // Changes the repository behind the view's back, so only a reload can bring the count from
        // 3 to 4.
        sh(repo, QStringLiteral("printf 'new\\n' > d.txt"));
        const Project project = *rig->store->selectedProject();
        SessionController* session = rig->store->startSession(SessionKind::shell, project, std::nullopt, "t");
        QVERIFY(session);
        session->applyStatus(SessionStatus::working);
        // Going to work does not reload: the list still has three files although d.txt exists.
        QCOMPARE(listed(view).size(), std::size_t(3));
        // The step from working to idle is what starts the reload, and it does so at once, as the
        // next check shows.
        session->applyStatus(SessionStatus::idle);
        QVERIFY(rig->service->loading());
        QTRY_VERIFY_WITH_TIMEOUT(listed(view).size() == 4, 20000);
        QVERIFY(view.selectedPath().has_value());

        const auto second = rig->store->addProject(other.toStdString());
        QVERIFY(second);
        rig->store->selectProject(second->id);
        // The selection is cleared as soon as the project changes, before the new list arrives, so
        // a path from one repository is not carried into the other.
        QVERIFY(!view.selectedPath().has_value());
        waitUntilLoaded(*rig->service);
        QTRY_VERIFY(listed(view).size() == 4);
        // Both projects now have four changes, so the count alone cannot show which one is listed;
        // zeta.txt can.
        QVERIFY(std::ranges::count(listed(view), std::string("zeta.txt")) == 1);
        rig->store->closeSession(session->id());
    }

    // In the application's window: the sidebar's Review entry opens the
    // review over the selected project, and again closes it.
    void theWindowShowsTheReview() {
        const QString repo = changedRepository(QStringLiteral("window"));
        {
            // Declared before the rig, so the folder is removed only after the window and store
            // that use it are gone. The enclosing block ends both before the test returns.
            QTemporaryDir graphRoot;
            orvane::testing::GraphRig rig(graphRoot, {});
            QVERIFY(rig.show());
            AppStore& store = rig.store();
            const Project p = *store.addProject(repo.toStdString());
            store.selectProject(p.id);
            QWidget* entry = rig.root().sidebar()->navRow(NavItem::diff);
            // The sidebar may offer the entry as a row or as a tile; whichever exists gets the
            // click.
            if (entry == nullptr) entry = rig.root().sidebar()->navTile(NavItem::diff);
            QVERIFY(entry != nullptr);
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
            QVERIFY(store.isPanelShown(AppStore::Panel::diff));
            // QPointer turns null when the view is destroyed, which is how the end of this test
            // sees that closing the panel deletes the view and does not just hide it.
            QPointer<DiffView> view = qobject_cast<DiffView*>(rig.root().contentWidget());
            QVERIFY(view);
            QTRY_VERIFY_WITH_TIMEOUT(view->fileList()->files().size() == 3, 20000);
            QCOMPARE(view->content()->file().displayPath(), view->fileList()->files().front().displayPath());
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
            QVERIFY(!store.isPanelShown(AppStore::Panel::diff));
            // Polled, since the widget may be deleted only when control returns to the event loop.
            QTRY_VERIFY(view.isNull());
        }
    }

    void fileRowParts() {
        // The path is split at its last slash: "src/app/main.cpp" gives "main.cpp" and "src/app".
        // A path without a slash has an empty folder.
        QCOMPARE(DiffFileRow::namesOf("README.md").folder, QString());
        QCOMPARE(DiffFileRow::namesOf("src/app/main.cpp").name, QStringLiteral("main.cpp"));
        QCOMPARE(DiffFileRow::namesOf("src/app/main.cpp").folder, QStringLiteral("src/app"));
        HoverButton button(QStringLiteral("Discard"), "arrow.uturn.backward", QColor(Qt::red));
        int clicks = 0;
        connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
        button.resize(button.sizeHint());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The click lands near the corner, away from the middle, so the whole rectangle has to
        // react and not only the icon and text.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(clicks, 1);
    }
};

// The .moc include after this is required because the Q_OBJECT class is defined in a .cpp file: it
// brings moc's generated code into this same unit, where the class is visible.
ORVANE_APP_TEST(DiffViewTest);
#include "diff_view_test.moc"
