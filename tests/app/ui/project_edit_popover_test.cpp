/*
 * Exercises the popover that edits a project's name and colour, together with its colour picker,
 * against a real store and its state file. init() builds a fresh fixture, store and anchor widget
 * for each test, open() shows the popover on that anchor, and live() reads back what the store now
 * holds. The tests tell apart three places a change can reach: the popover's own values, the
 * project in the store and the saved bytes. Names are written on Return or on closing; colours
 * from the picker reach the store during a drag but the file only at its end.
 */
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/git/worktree_service.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/project_edit_popover.hpp"
#include "app/ui/spectrum_color_picker.hpp"
#include "app/workspace/workspace_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/sidebar/store_fixture.hpp"

using namespace orvane;

namespace {

// A failing check returns from this helper only: the test is marked failed, but the lines after
// the call still run.
void compareValues(const HSB& got, const HSB& want) {
    QVERIFY2(std::abs(got.hue - want.hue) < 1e-9, qPrintable(QString::number(got.hue)));
    QVERIFY2(std::abs(got.saturation - want.saturation) < 1e-9, qPrintable(QString::number(got.saturation)));
    QVERIFY2(std::abs(got.brightness - want.brightness) < 1e-9, qPrintable(QString::number(got.brightness)));
}

QColor hexColor(const char* hex) { return QColor(QStringLiteral("#") + QLatin1String(hex)); }

// Turns fractions of a rectangle into a widget position: (0, 0) is its top left corner and (1, 0)
// its top right. Callers add an offset to land outside the edge on purpose.
QPoint inside(const QRectF& r, double fx, double fy) {
    return QPoint(qRound(r.left() + fx * r.width()), qRound(r.top() + fy * r.height()));
}

}  // namespace

class ProjectEditPopoverTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orvane::testing::StoreFixture> files_;
    std::unique_ptr<AppStore> store_;
    // Members are destroyed in reverse order, the anchor before the store and the store before its
    // files, as cleanup() does by hand.
    std::unique_ptr<QWidget> anchor_;

    ProjectEditPopover* open(const Project& p) {
        auto* popover = qobject_cast<ProjectEditPopover*>(openProjectEditPopover(*store_, p, anchor_.get()));
        if (popover) {
            (void)QTest::qWaitForWindowExposed(popover);
        }
        // Null when the opener returned no such widget. The popover may delete itself after
        // closing, so a test that goes on past that needs a QPointer.
        return popover;
    }
    Project project(const char* folder) { return *store_->addProject(files_->folder(folder)); }
    // Looks the project up by id, since the caller's copy keeps its old name and colour. The
    // project must still be in the store: nothing here handles a missing one.
    const Project& live(const Project& p) { return *store_->projectWithID(p.id); }

private slots:
    void init() {
        files_ = std::make_unique<orvane::testing::StoreFixture>();
        store_ = files_->makeStore();
        anchor_ = std::make_unique<QWidget>();
        anchor_->resize(200, 30);
        anchor_->show();
    }
    void cleanup() {
        // Popovers a test left open go first, because they work on the store that is reset below.
        // The list is a copy, so deleting while walking it does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ProjectEditPopover*>(w)) delete w;
        }
        anchor_.reset();
        store_.reset();
        files_.reset();
    }

    // Return commits the trimmed name and closes; any other close commits
    // too; a blank name is ignored.
    void theNameCommitsOnReturnAndOnClosing() {
        const Project p = project("shop");
        QPointer<ProjectEditPopover> popover = open(p);
        QVERIFY(popover);
        QCOMPARE(popover->width(), 234);
        QCOMPARE(popover->nameField()->text(), QStringLiteral("shop"));
        QCOMPARE(popover->pathText(), QStringLiteral("~/shop"));
        popover->nameField()->setText(QStringLiteral("  Shop front \n"));
        QTest::keyClick(popover->nameField(), Qt::Key_Return);
        QCOMPARE(live(p).name, std::string("Shop front"));
        // The QPointer turns null once the popover is deleted, which may take a turn of the event
        // loop, hence the retrying check.
        QTRY_VERIFY(!popover);
        // The store held the new name above; this reads the file to see that it was saved as well.
        QCOMPARE(files_->readState()[QStringLiteral("projects")].toArray()[0].toObject()[QStringLiteral("name")].toString(),
                 QStringLiteral("Shop front"));

        // Opened from the live project, as p still carries the name "shop".
        popover = open(live(p));
        popover->nameField()->setText(QStringLiteral("Store"));
        popover->close();  // a click outside a popup closes it
        QCOMPARE(live(p).name, std::string("Store"));

        popover = open(live(p));
        popover->nameField()->clear();
        // Hiding is a third way to close, after Return and close(). The empty field must leave
        // "Store" in place.
        popover->hide();
        QCOMPARE(live(p).name, std::string("Store"));
    }

    // The swatches and the picker start from the project's colour.
    void startsFromTheProjectsColour() {
        // Index 13 wraps around the ten swatches to 3, whose colour FFBA47 is (255, 186, 71): the
        // spread is 255 - 71 = 184, so the saturation is 184 / 255 and the hue (186 - 71) / 184 /
        // 6 = 0.625 / 6. Text that is no colour marks no swatch and gives the picker fixed
        // starting values, while the chip falls back to the indexed colour. A leading # and lower
        // case are accepted.
        struct Case {
            const char* name;
            std::int64_t index;
            std::optional<std::string> hex;
            int marked;
            std::optional<QColor> custom;
            HSB values;
            QColor chip;
        } cases[] = {
            {"index 13", 13, std::nullopt, 3, std::nullopt, {0.625 / 6, 184 / 255.0, 1}, hexColor("FFBA47")},
            {"unreadable custom text", 2, "zz", -1, std::nullopt, {0, 0.8, 0.9}, hexColor("6BD691")},
            {"custom green", 2, "#00ff00", -1, QColor(0, 255, 0), {1 / 3.0, 1, 1}, QColor(0, 255, 0)},
        };
        const Project p = project("colours");
        for (const auto& c : cases) {
            store_->setProjectColorIndex(p.id, c.index);
            if (c.hex) store_->setProjectCustomColor(p.id, *c.hex, false);
            ProjectEditPopover* popover = open(live(p));
            // With -1 no index matches, so all ten swatches must be unmarked.
            for (int i = 0; i < 10; ++i) QCOMPARE(popover->paletteSwatch(i)->isMarked(), i == c.marked);
            QCOMPARE(popover->customSwatch()->color(), c.custom);
            QCOMPARE(popover->customSwatch()->showsWheel(), !c.custom.has_value());
            compareValues(popover->values(), c.values);
            // Compared by name, that is at 8 bits a channel, so finer rounding in a computed
            // colour does not matter.
            QCOMPARE(popover->chipColor().name(), c.chip.name());
            // Each case needs a new popover, as the values under test are those it starts with.
            delete popover;
        }
    }

    // A palette click saves only a change; the picker writes unsaved while
    // dragged and saves at the end.
    void paletteAndPicker() {
        const Project p = project("paint");
        // Set before the spy exists, so the counts below cover the popover's own saves only.
        store_->setProjectColorIndex(p.id, 3);
        ProjectEditPopover* popover = open(live(p));
        QSignalSpy saves(store_.get(), &AppStore::saved);
        QTest::mouseClick(popover->paletteSwatch(3), Qt::LeftButton);
        QCOMPARE(saves.count(), 0);
        QTest::mouseClick(popover->paletteSwatch(5), Qt::LeftButton);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(live(p).colorIndex, 5);
        QVERIFY(popover->paletteSwatch(5)->isMarked() && !popover->paletteSwatch(3)->isMarked());
        // The picker's values follow the palette even while the picker is closed.
        QCOMPARE(QString::fromStdString(hexFromHSB(popover->values())), QStringLiteral("5CCFDB"));

        // Opening the picker changes no colour.
        QTest::mouseClick(popover->customSwatch(), Qt::LeftButton);
        QVERIFY(popover->isSpectrumOpen());
        QVERIFY(popover->customSwatch()->isMarked());
        QVERIFY(popover->picker()->isVisible());
        QCOMPARE(live(p).customColorHex, std::nullopt);
        QCOMPARE(saves.count(), 1);

        SpectrumColorPicker* picker = popover->picker();
        const QRectF bar = picker->hueBarRect();
        // Presses 15 px left of the bar, which must clamp to hue 0 rather than go negative or
        // wrap.
        QTest::mousePress(picker->hueBar(), Qt::LeftButton, Qt::NoModifier, inside(bar, 0, 0.5) - QPoint(15, 0));
        QVERIFY(picker->isDraggingHue());
        QCOMPARE(popover->values().hue, 0.0);
        QTest::mouseRelease(picker->hueBar(), Qt::LeftButton, Qt::NoModifier, inside(bar, 0, 0.5) - QPoint(15, 0));
        // Press and release together add a single save.
        QCOMPARE(saves.count(), 2);

        const QByteArray before = files_->stateBytes();
        const QRectF square = picker->squareRect();
        QTest::mousePress(picker->square(), Qt::LeftButton, Qt::NoModifier, inside(square, 0.5, 0.5));
        // Drags 30 px right of and 20 px above the top right corner. Clamped, that is full
        // saturation and brightness, and with the hue still 0 from the bar the result is pure red,
        // FF0000.
        QTest::mouseMove(picker->square(), inside(square, 1, 0) + QPoint(30, -20));
        QVERIFY(picker->isDraggingSquare());
        QCOMPARE(live(p).customColorHex, std::optional<std::string>("FF0000"));
        // The store already has the new colour, but the file must stay byte for byte the same
        // until the button is released.
        QCOMPARE(files_->stateBytes(), before);
        QCOMPARE(popover->chipColor(), QColor(255, 0, 0));
        QCOMPARE(popover->customSwatch()->color(), std::optional(QColor(255, 0, 0)));
        QVERIFY(!popover->paletteSwatch(5)->isMarked());
        QTest::mouseRelease(picker->square(), Qt::LeftButton, Qt::NoModifier, inside(square, 1, 0) + QPoint(30, -20));
        QVERIFY(!picker->isDraggingSquare());
        // The quotes in the search text make it match a whole JSON string, not part of a longer
        // one.
        QVERIFY(files_->stateBytes().contains("\"FF0000\""));
        QCOMPARE(picker->hexField()->text(), QStringLiteral("FF0000"));

        // The picker's values stay with the custom colour; a palette click
        // clears it and moves them along.
        QTest::mouseClick(popover->paletteSwatch(0), Qt::LeftButton);
        QCOMPARE(live(p).customColorHex, std::nullopt);
        QCOMPARE(QString::fromStdString(hexFromHSB(popover->values())), QStringLiteral("6BA8FF"));
        QCOMPARE(picker->hexField()->text(), QStringLiteral("6BA8FF"));

        QTest::mouseClick(popover->customSwatch(), Qt::LeftButton);
        QVERIFY(!popover->isSpectrumOpen());
        // The open flag drops at once, while the picker itself may take a moment to disappear.
        QTRY_VERIFY(!picker->isVisible());
    }

    // The field takes only hex digits; an incomplete text goes back on
    // Return with no callback, a full one sets the values.
    void theHexField() {
        const Project p = project("hex");
        ProjectEditPopover* popover = open(live(p));
        QTest::mouseClick(popover->customSwatch(), Qt::LeftButton);
        SpectrumColorPicker* picker = popover->picker();
        QLineEdit* field = picker->hexField();
        QCOMPARE(field->text(), QStringLiteral("6BA8FF"));
        QSignalSpy changed(picker, &SpectrumColorPicker::changed);
        QSignalSpy committed(picker, &SpectrumColorPicker::committed);
        // The spies count signals but cannot tell which came first; this list records the order
        // across both.
        QStringList order;
        connect(picker, &SpectrumColorPicker::changed, this, [&] { order << QStringLiteral("change"); });
        connect(picker, &SpectrumColorPicker::committed, this, [&] { order << QStringLiteral("commit"); });

        field->clear();
        // The # and the z are dropped and the rest is put in upper case, which leaves five digits,
        // one short of a colour.
        QTest::keyClicks(field, QStringLiteral("#ab12z9"));
        QCOMPARE(field->text(), QStringLiteral("AB129"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("6BA8FF"));
        QCOMPARE(changed.count() + committed.count(), 0);

        QTest::keyClick(field, Qt::Key_Return);  // the current colour: nothing
        QCOMPARE(changed.count() + committed.count(), 0);

        field->clear();
        // The seventh digit is refused, so the text stops at 00FF00.
        QTest::keyClicks(field, QStringLiteral("00ff00f"));
        QCOMPARE(field->text(), QStringLiteral("00FF00"));
        QTest::keyClick(field, Qt::Key_Return);
        compareValues(popover->values(), {1 / 3.0, 1, 1});
        // The change has to come before the commit, so that the value is in place when it is
        // saved.
        QCOMPARE(order, (QStringList{QStringLiteral("change"), QStringLiteral("commit")}));
        QCOMPARE(live(p).customColorHex, std::optional<std::string>("00FF00"));
        QVERIFY(files_->stateBytes().contains("\"00FF00\""));
    }

    // A project removed while the popover is open: it shows its own copy
    // and changes nothing.
    void aRemovedProjectLeavesTheCopy() {
        const Project p = project("gone");
        ProjectEditPopover* popover = open(live(p));
        // From here on live(p) must not be used, as the store has no such project to return.
        store_->removeProject(p.id);
        QCOMPARE(popover->currentProject(), p);
        QCOMPARE(popover->nameField()->text(), QStringLiteral("gone"));
        // Tries each way of writing in turn: a palette click, a press and release in the picker's
        // square, and a name committed by closing. None may bring the project back.
        QTest::mouseClick(popover->paletteSwatch(4), Qt::LeftButton);
        QTest::mouseClick(popover->customSwatch(), Qt::LeftButton);
        QTest::mousePress(popover->picker()->square(), Qt::LeftButton);
        QTest::mouseRelease(popover->picker()->square(), Qt::LeftButton);
        popover->nameField()->setText(QStringLiteral("back"));
        popover->close();
        QVERIFY(store_->projects().empty());
    }

    // The project bar's project button opens the popover for its project.
    void theProjectBarOpensIt() {
        const Project p = project("bar");
        // Declared before the view, which is given a reference to it, so that it is destroyed
        // after the view.
        WorktreeService worktrees;
        WorkspaceView view(*store_, p.id, worktrees);
        view.resize(900, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.bar()->projectButton()->click();
        ProjectEditPopover* popover = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The click returns no popover, so it is looked for among the top-level widgets;
            // hidden ones are passed over.
            if (auto* found = qobject_cast<ProjectEditPopover*>(w); found && found->isVisible()) popover = found;
        }
        QVERIFY(popover);
        QCOMPARE(popover->currentProject().id, p.id);
        popover->nameField()->setText(QStringLiteral("Bar"));
        QTest::keyClick(popover->nameField(), Qt::Key_Return);
        // The button's text is polled, as the bar may pick up the new name only after the event
        // loop has run.
        QTRY_COMPARE(view.bar()->projectButton()->text(), QStringLiteral("Bar"));
    }
};

ORVANE_APP_TEST(ProjectEditPopoverTest);

#include "project_edit_popover_test.moc"
