/*
 * Drives the history view as a user would, over a service that indexes the copied fixture home,
 * and reads the header, the empty state and the list model back. The temporary home made in
 * initTestCase is shared by the whole class and holds a shell script named claude that takes the
 * agent's place. Records pass from the service into the view's model, and a resumed row becomes a
 * session in the store, whose process writes its arguments to a file that the last test compares.
 * Clock and zone are pinned, so headings and times do not depend on the day or machine.
 */
#include "app/usage/history_view.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/usage/history_list.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"
#include "tests/app/usage/history_fixture.hpp"

using namespace orvane;
using historytest::Bench;

namespace {

// An agent that writes the arguments it was started with, one a line, and
// stays up until it is ended.
const QByteArray kRecordingAgent = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$AGENT_ARGS\"\nexec sleep 120\n";

// Heading rows are rows of the model too, so their text is in the result alongside the titles.
QStringList column(const HistoryListModel& model, int role) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << model.index(i).data(role).toString();
    return out;
}

}  // namespace

class HistoryViewTest : public QObject {
    Q_OBJECT
    std::optional<orvane::testing::TemporaryHome> home_;
    QString bin_, args_;

    // Needs home_ to be set. Only the root is made canonical, because canonicalPath() gives an
    // empty string for a path that does not exist yet.
    QString path(const char* name) const { return QDir(home_->root()).canonicalPath() + "/" + QString::fromUtf8(name); }

    // The inputs lambda reads bin_ and args_ through this when it is called, so initTestCase must
    // have filled them. The sessions' home is separate from the Bench home that the service
    // indexes.
    std::unique_ptr<AppStore> makeStore() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] {
            SessionInputs in = orvane::testing::testSessionInputs(path("home"));
            // bin_ comes first so that the shell finds the recording script before an installed
            // claude; the system folders are still needed for the script's sleep.
            in.loginEnvironment = std::vector<std::string>{"PATH=" + bin_.toStdString() + ":/usr/bin:/bin",
                                                           "AGENT_ARGS=" + args_.toStdString()};
            in.loginShell = "/bin/sh";
            return in;
        };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(std::move(s));
    }
    // 15:00 UTC on 2 June 2025 puts the fixture's conversations of 1 and 2 June under YESTERDAY
    // and TODAY. The zone is fixed along with the clock, since another one could move a row across
    // midnight.
    static HistoryViewOptions at2June() {
        HistoryViewOptions options;
        options.now = [] { return Calendar(TimeZone::utc()).date(2025, 6, 2, 15, 0); };
        options.zone = TimeZone::utc();
        return options;
    }

private slots:
    void initTestCase() {
        // The canonical paths, as the history service records them.
        home_.emplace();
        QVERIFY(home_->isValid());
        bin_ = path("bin");
        args_ = path("args.txt");
        QVERIFY(QDir().mkpath(path("home")) && QDir().mkpath(bin_));
        // The name matters: a resumed command starts with the word claude, which the shell looks
        // up on PATH.
        orvane::testing::writeFile(bin_ + "/claude", kRecordingAgent, true);
    }
    void cleanupTestCase() {
        home_.reset();
    }

    // The first opening indexes: a zero count, the spinner, the hourglass;
    // then the days and rows; typing filters at once; a miss keeps the count.
    void firstOpeningIndexesThenListsAndFilters() {
        Bench bench;
        QVERIFY(bench.setUp());
        // Must be set before service(), which copies the flag into the worker's callback; a later
        // change would not hold that worker.
        bench.held = true;
        auto service = bench.service();
        auto store = makeStore();
        HistoryView view(*store, *service, at2June());
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.header()->titleLabel()->text(), QString("History"));
        QCOMPARE(view.header()->subtitleLabel()->text(), QString("0 past conversations, indexed locally"));
        // Nothing in this test calls refresh(), so it is the view that started the indexing. The
        // closed gate keeps it from finishing, which makes these checks free of timing.
        QVERIFY(view.spinner()->isVisible());
        QVERIFY(!view.showsList());
        auto* icon = view.findChild<QLabel*>("historyEmptyIcon");
        QCOMPARE(icon->property("symbol").toString(), QString("hourglass"));
        QCOMPARE(view.findChild<QLabel*>("historyEmptyTitle")->text(), QString("Indexing your conversations"));

        // Leaves many permits over, so a later worker, such as one started by the second view
        // below, is not held either.
        bench.release();
        QTRY_VERIFY_WITH_TIMEOUT(!service->indexing(), 10000);
        QCOMPARE(view.header()->subtitleLabel()->text(), QString("4 past conversations, indexed locally"));
        QVERIFY(!view.spinner()->isVisible());
        QVERIFY(view.showsList());
        const auto& model = *view.model();
        const QStringList headings = [&] {
            QStringList out;
            for (int i = 0; i < model.rowCount(); ++i)
                if (model.index(i).data(HistoryListModel::IsHeadingRole).toBool()) out << model.index(i).data().toString();
            return out;
        }();
        QCOMPARE(headings, (QStringList{"TODAY", "YESTERDAY"}));
        // Two headings and four conversations: TODAY at row 0 with one row below it, YESTERDAY at
        // row 2 with three.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.index(1).data().toString(), QString("Rename the module"));
        // Rows newest first within the day.
        QCOMPARE(model.index(3).data().toString(), QString("Explain the parser"));

        // The only conversation of 2 June does not match, so its heading goes with it.
        QTest::keyClicks(view.searchField(), "parser");
        QCOMPARE(service->query().text, std::string("parser"));
        QCOMPARE(column(model, Qt::DisplayRole), (QStringList{"YESTERDAY", "Explain the parser"}));
        // The keys are added to the text already there, making the query "parserzzz".
        QTest::keyClicks(view.searchField(), "zzz");
        QVERIFY(!view.showsList());
        QCOMPARE(icon->property("symbol").toString(), QString("clock.arrow.circlepath"));
        QCOMPARE(view.findChild<QLabel*>("historyEmptyTitle")->text(), QString("No conversation found"));
        QCOMPARE(view.header()->subtitleLabel()->text(), QString("4 past conversations, indexed locally"));

        // Reopened, the field and the kept query both start empty.
        HistoryView again(*store, *service, at2June());
        // The service outlives the first view and still held "parserzzz", so it is the second
        // view's construction that cleared the query and brought all four results back.
        QCOMPARE(service->query().text, std::string());
        QVERIFY(again.searchField()->text().isEmpty());
        QCOMPARE(service->results().size(), std::size_t{4});
    }

    // The meta line: project, "·", time, and the messages only above 0.
    void metaLine() {
        SessionRecord none{.id = "a", .projectPath = "/w/shop", .title = "t"};
        none.lastActivityAt = Calendar(TimeZone::utc()).date(2025, 6, 2, 15, 4);
        SessionRecord one = none;
        one.id = "b";
        one.messageCount = 1;
        one.lastActivityAt = Calendar(TimeZone::utc()).date(2025, 6, 2, 14, 0);
        SessionRecord blank = none;
        // An id of spaces only yields no resume command, which the last checks rely on.
        blank.id = "  ";
        blank.lastActivityAt = Calendar(TimeZone::utc()).date(2025, 6, 2, 13, 0);
        HistoryListModel model;
        const std::vector<SessionRecord> records{none, one, blank};
        // All three records fall on the day passed as now, so there is one heading at row 0 and
        // the records follow at rows 1 to 3, already newest first.
        model.setRecords(std::make_shared<const std::vector<SessionRecord>>(records), Calendar(TimeZone::utc()),
                         none.lastActivityAt, AppLanguage::en);
        QCOMPARE(model.index(1).data(HistoryListModel::MetaPartsRole).toStringList(),
                 (QStringList{"shop", "·", "3:04\u202FPM"}));
        QCOMPARE(model.index(2).data(HistoryListModel::MetaPartsRole).toStringList(),
                 (QStringList{"shop", "·", "2:00\u202FPM", "·", "1 message"}));
        QCOMPARE(model.index(1).data(HistoryListModel::ResumeCommandRole).toString(), QString("claude --resume 'a'"));
        // No command, no button.
        QVERIFY(HistoryRowDelegate::resumeButtonRect(QRect(0, 0, 800, 80), model.index(3)).isEmpty());
        QVERIFY(!HistoryRowDelegate::resumeButtonRect(QRect(0, 0, 800, 80), model.index(1)).isEmpty());
    }

    // Resume starts the agent with the quoted id as one shell command, in
    // the project that holds the record's folder (in that folder when it
    // exists), titled with the record, and closes the panels.
    void resumeStartsTheConversationInItsProject() {
        // The path of p/ap is a plain text prefix of p/app/src, and that project is added first.
        // Matching by characters instead of whole folder names could therefore pick the wrong
        // project.
        QVERIFY(QDir().mkpath(path("p/app/src")) && QDir().mkpath(path("p/ap")));
        auto store = makeStore();
        const Project ap = *store->addProject(path("p/ap").toStdString());
        const Project app = *store->addProject(path("p/app").toStdString());
        Bench bench;
        QVERIFY(bench.setUp());
        auto service = bench.service();
        HistoryView view(*store, *service, at2June());

        // This folder lies in neither project, so resuming must start nothing and leave the panel
        // open.
        SessionRecord lost{.id = "x", .projectPath = path("p/elsewhere").toStdString(), .title = "Lost"};
        store->setPanelShown(AppStore::Panel::history, true);
        view.resume(lost);
        QVERIFY(store->sessions().empty());
        QVERIFY(store->isPanelShown(AppStore::Panel::history));

        // Through the row's button, as a click.
        SessionRecord record{.id = "a'b", .projectPath = path("p/app/src").toStdString(), .title = "Fix <b>login</b>"};
        record.lastActivityAt = Calendar(TimeZone::utc()).date(2025, 6, 2, 12, 0);
        auto* model = view.model();
        model->setRecords(std::make_shared<const std::vector<SessionRecord>>(std::vector<SessionRecord>{record}),
                          Calendar(TimeZone::utc()), record.lastActivityAt, AppLanguage::en);
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view's own refresh must not replace the rows under the click.
        QTRY_VERIFY_WITH_TIMEOUT(!service->indexing(), 10000);
        model->setRecords(std::make_shared<const std::vector<SessionRecord>>(std::vector<SessionRecord>{record}),
                          Calendar(TimeZone::utc()), record.lastActivityAt, AppLanguage::en);
        QListView* list = view.list();
        // Lays the new rows out now instead of on a later event, so the button's rectangle belongs
        // to the record at row 1, below its heading.
        list->doItemsLayout();
        const QRect button = HistoryRowDelegate::resumeButtonRect(list->visualRect(model->index(1)), model->index(1));
        QVERIFY(!button.isEmpty());
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_COMPARE(store->sessions().size(), std::size_t{1});
        QVERIFY(!store->isPanelShown(AppStore::Panel::history));
        const SessionController* session = store->sessions().front();
        QCOMPARE(session->kind(), SessionKind::claude);
        QVERIFY(session->projectID() == app.id);
        QVERIFY(!(session->projectID() == ap.id));
        // A single quote cannot stand inside single quotes in a shell, so the id a'b is written as
        // 'a', an escaped quote and 'b'. The doubled backslash is only C++ escaping.
        QCOMPARE(session->command(), std::optional<std::string>("claude --resume 'a'\\''b'"));
        QCOMPARE(session->displayTitle(), std::string("Fix <b>login</b>"));
        QCOMPARE(session->workingDirectory(), path("p/app/src").toStdString());
        // The shell creates the file empty before printf writes to it, so existence alone would
        // let the read come too early.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(args_) && QFileInfo(args_).size() > 0, 10000);
        QFile args(args_);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // One line for each argument: the shell removed the quoting and passed the id as a single
        // word.
        QCOMPARE(args.readAll(), QByteArray("--resume\na'b\n"));
    }
};

ORVANE_APP_TEST(HistoryViewTest);
#include "history_view_test.moc"
