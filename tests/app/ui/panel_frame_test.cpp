/*
 * Checks the header shared by the panels and the registry that builds them. The header test runs a
 * real AppStore on a temporary home, opens panels through the store and expects one click to leave
 * no overlay shown. The registry test needs no store: it asks for a panel before and after a
 * builder is added.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/shell/panel_registry.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "app/ui/panel_frame.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

class PanelFrameTest : public QObject {
    Q_OBJECT
private:
    // Made in initTestCase(), where a failure can be reported, and shared by the tests; the reset
    // at the end removes the folder.
    std::optional<orvane::testing::TemporaryHome> home_;

    QString path(const char* name) const { return home_->path(name); }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }

    // The header's close button closes every panel, whichever is open; its
    // texts are plain, so a name with markup shows as typed.
    void closeButtonClosesEveryPanel() {
        AppStore::Services s;
        // Keeps what the store writes inside the temporary home, away from the user's own data.
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        AppStore store(s);
        store.setPanelShown(AppStore::Panel::cost, true);
        store.setPanelShown(AppStore::Panel::history, true);
        PanelHeader header(store, QStringLiteral("<b>Cost</b>"), QStringLiteral("sub"));
        QCOMPARE(header.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(header.closeButton()->toolTip(), QStringLiteral("Back to workspace (Ctrl+Shift+W)"));
        QTest::mouseClick(header.closeButton(), Qt::LeftButton);
        QVERIFY(!store.isOverlayShown());
    }

    void registryBuildsOnlyWhatWasRegistered() {
        PanelRegistry registry;
        // Asking for a panel without a builder gives null, so callers have to check.
        QVERIFY(!registry.create(AppStore::Panel::quota, nullptr));
        registry.add(AppStore::Panel::quota, [](QWidget* parent) { return new QWidget(parent); });
        QVERIFY(registry.has(AppStore::Panel::quota));
        // With no parent nothing else owns the widget, so the unique_ptr must delete it.
        std::unique_ptr<QWidget> made(registry.create(AppStore::Panel::quota, nullptr));
        QVERIFY(made);
    }
};

ORVANE_APP_TEST(PanelFrameTest);
#include "panel_frame_test.moc"
