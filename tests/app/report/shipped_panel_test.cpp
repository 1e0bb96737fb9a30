/*
 * Drives the weekly report panel against real files: transcripts under a temporary home, a git
 * repository where commits matter, and a service whose clock stands still at a Wednesday noon in
 * UTC. A test writes its transcripts, makes a service, puts a panel on it and waits for settled()
 * before it reads labels, buttons and rows by object name. The transcripts have to be on disk
 * before panel() is called, because indexing is already under way when it returns. The heat map
 * test needs none of this: it paints its widget into an image and a recording device.
 */
#include "app/report/shipped_panel.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <memory>

#include "app/platform/settings_store.hpp"
#include "app/report/report_widgets.hpp"
#include "app/report/shipped_service.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/report/recording_device.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using orvane::AppLanguage;
using orvane::AppStore;
using orvane::L10n;
using orvane::ShippedPanel;
using orvane::SharePopoverButton;
using orvane::ShippedService::Service;

namespace {

// Wednesday 4 March 2026, 12:00 UTC; the week began Monday 2 March.
constexpr double kMonday = 1772409600;
// Two and a half days into the week. A session may be placed after this moment and still belong to
// the week, as the Thursday ones in theSectionsTellTheWeek do.
constexpr double kNow = kMonday + 2 * 86400 + 12 * 3600;

// Builds one transcript line, newline included. The time is cut to whole seconds and written in
// UTC. The folder goes into the JSON unescaped, so a path with a quote or a backslash would make
// the line invalid.
QByteArray prompt(double at, const QString& cwd) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at), QTimeZone::utc());
    return R"({"type":"user","timestamp":")" + t.toString(Qt::ISODate).toUtf8() + R"(","cwd":")" + cwd.toUtf8() +
           R"(","message":{"content":"go"}})" + "\n";
}

// Prompts every two minutes from `from` for `minutes`: that much agent time.
QByteArray session(double from, int minutes, const QString& cwd) {
    QByteArray out;
    // Both ends are included: 30 minutes give 16 prompts, at 0, 2 and so on up to 30. An odd
    // length ends a minute early, so 9 minutes stop at minute 8.
    for (int m = 0; m <= minutes; m += 2) out += prompt(from + m * 60, cwd);
    return out;
}

// Collects what a user could read under root. Labels that are hidden, or sit in a hidden parent,
// are left out, so a missing text can mean either no label or one that isn't shown.
QStringList texts(const QWidget* root) {
    // Widgets added to a shown layout show on the next turn of the loop.
    QCoreApplication::processEvents();
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is asked relative to the window, so the answer doesn't depend on the window
        // itself being on screen.
        if (!label->text().isEmpty() && label->isVisibleTo(root->window())) out << label->text();
    }
    return out;
}

// Finds descendants at any depth by object name, root itself not included. The type parameter
// narrows the search and saves a cast, as in named<QLabel>(row, "projectName"). Hidden widgets are
// found too, unlike in texts().
template <class W = QWidget>
QList<W*> named(const QWidget* root, const char* name) {
    QList<W*> out;
    for (W* w : root->findChildren<W*>()) {
        if (w->objectName() == QLatin1String(name)) out << w;
    }
    return out;
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, so no transcript, setting or
// project carries over from one test to the next.
class ShippedPanelTest : public QObject {
    Q_OBJECT
private:
    // HOME and the XDG folders too: the store keeps its state there.
    std::optional<orvane::testing::TemporaryHome> dir_;
    // The services made by service() hold a plain pointer to this store. They are locals of the
    // tests, so they are gone before cleanup() resets it.
    std::unique_ptr<orvane::SettingsStore> settings_;
    std::unique_ptr<AppStore> store_;
    // The folder that holds home, data and config, with symbolic links resolved. Expected folders
    // are built from it and compared as strings.
    QString root_;

    QString home() const { return root_ + "/home"; }
    void transcript(const char* name, const QByteArray& content) {
        orvane::testing::writeFile(home() + "/.claude/projects/-w/" + name, content);
    }
    // Makes a service on the test's folders with a fixed clock and time zone, so week borders
    // don't depend on the machine. Tests that run git pass the environment of their GitHome, so
    // that the service's git runs start from the same one.
    std::unique_ptr<Service> service(std::vector<std::string> gitEnvironment = {}) {
        Service::Options o;
        o.gitEnvironment = std::move(gitEnvironment);
        o.dataFolder = (root_ + "/data/Orvane").toStdString();
        o.home = home().toStdString();
        o.settings = settings_.get();
        o.now = [] { return orvane::dateFromSeconds(kNow); };
        o.timeZone = [] { return orvane::TimeZone::utc(); };
        o.scanThreads = 2;
        return std::make_unique<Service>(std::move(o));
    }
    // Waits until both the transcript scan and the commit count are over, running the event loop
    // meanwhile. It returns false after 20 seconds, so callers wrap it in QVERIFY.
    static bool settled(Service& s) {
        return QTest::qWaitFor([&] { return !s.isRefreshing() && !s.isCountingCommits(); }, 20000);
    }
    // The panel keeps working with the service it is given, so tests declare the service first and
    // the panel second: locals are destroyed in reverse order, the panel before its service.
    std::unique_ptr<ShippedPanel> panel(Service& s, SharePopoverButton::Options options = {}) {
        auto p = std::make_unique<ShippedPanel>(*store_, s, std::move(options));
        p->resize(900, 2400);
        p->show();
        return p;
    }

private slots:
    // The expected texts are written in English, so the language is fixed rather than taken from
    // the system.
    void initTestCase() { L10n::setLanguage(AppLanguage::en); }
    void init() {
        dir_.emplace();
        QVERIFY(dir_->isValid());
        // Takes the parent of the home folder, so that home() and the data and config folders lie
        // side by side in it.
        root_ = QFileInfo(dir_->path("home")).dir().canonicalPath();
        settings_ = std::make_unique<orvane::SettingsStore>((root_ + "/config/settings.json").toStdString());
        AppStore::Services s;
        s.dataFolder = dir_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(home()); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store_ = std::make_unique<AppStore>(s);
    }
    void cleanup() {
        // Torn down in the reverse order of init(): the store and the settings go while their
        // folder still exists, and the temporary home goes last.
        store_.reset();
        settings_.reset();
        dir_.reset();
        L10n::setLanguage(AppLanguage::en);
    }

    // Indexing during the first refresh, then the empty card below a minute
    // of agent time, and the sections (with Share) from a minute on.
    void theStatesFollowTheWeeksActivity() {
        struct Case {
            int seconds;
            const char* shown;
        };
        // The two cases sit on either side of the limit: prompts 59 seconds apart make too little
        // agent time, prompts 60 seconds apart just enough.
        for (const Case c : {Case{59, "emptyCard"}, Case{60, "shippedSections"}}) {
            // Both cases share one init(), so the transcript and the index left by the first are
            // removed before the second starts.
            QDir(home()).removeRecursively();
            QDir(root_ + "/data").removeRecursively();
            transcript("a.jsonl", prompt(kMonday + 3600, "/w/x") + prompt(kMonday + 3600 + c.seconds, "/w/x"));
            auto s = service();
            auto p = panel(*s);
            // Checked before the event loop has had a turn to deliver the result of the scan; a
            // wait placed above this line would miss the state.
            QVERIFY(s->indexing());
            QCOMPARE(named(p.get(), "indexingCard").size(), 1);
            QVERIFY(!p->shareButton()->isVisibleTo(p.get()));
            QVERIFY(texts(p.get()).contains(QStringLiteral("Reading your local transcripts…")));
            QVERIFY(settled(*s));
            for (const char* name : {"indexingCard", "emptyCard", "shippedSections"}) {
                // The three states exclude each other: the expected card exists once and the other
                // two don't exist at all, rather than being hidden.
                QCOMPARE(named(p.get(), name).size(), qstrcmp(name, c.shown) == 0 ? 1 : 0);
            }
            QCOMPARE(p->shareButton()->isVisibleTo(p.get()), c.seconds >= 60);
            QVERIFY(texts(p.get()).contains(QStringLiteral("Shipped")));
            if (c.seconds < 60) QVERIFY(texts(p.get()).contains(QStringLiteral("Nothing shipped this week")));
        }
    }

    void theSwitcherStopsAtTheFourthWeekBackAndAtThisWeek() {
        transcript("a.jsonl", session(kMonday + 3600, 30, "/w/x"));
        auto s = service();
        auto p = panel(*s);
        QVERIFY(settled(*s));
        QCOMPARE(p->weekLabel()->text(), QStringLiteral("This week"));
        QVERIFY(p->previousWeekButton()->isEnabled());
        QVERIFY(!p->nextWeekButton()->isEnabled());
        QTest::mouseClick(p->previousWeekButton(), Qt::LeftButton);
        QCOMPARE(s->weekOffset(), -1);
        QCOMPARE(p->weekLabel()->text(), QStringLiteral("Last week"));
        QVERIFY(p->previousWeekButton()->isEnabled() && p->nextWeekButton()->isEnabled());
        // The first click went to -1, so these three lead to -4, the last week that can be
        // reached.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(p->previousWeekButton(), Qt::LeftButton);
        QCOMPARE(s->weekOffset(), -4);
        QVERIFY(!p->previousWeekButton()->isEnabled());
        // Four weeks before Monday 2 March is Monday 2 February, and its week ends on the 8th. A
        // thin space stands on each side of the dash.
        QCOMPARE(p->weekLabel()->text(), QStringLiteral("Feb 2\u2009\u2013\u20098"));
        // An empty week: no sections, no Share.
        QCOMPARE(named(p.get(), "emptyCard").size(), 1);
        QVERIFY(!p->shareButton()->isVisibleTo(p.get()));
    }

    // 3 h of agents in 1 h 30 of wall clock, three at once; commits in the
    // project folder /…/app, which a slice under it counts for.
    void theSectionsTellTheWeek() {
        orvane::testing::GitHome gitHome;
        const QString app = root_ + "/w/app";
        QDir().mkpath(app);
        const auto sh = [&](const QString& command) { gitHome.sh(app, command); };
        sh(QStringLiteral("git init -q"));
        // 678 lines committed on the Friday before, outside the week. They must not count as
        // added; they are here to be deleted later.
        sh(QStringLiteral("seq 678 > old.txt && git add old.txt && GIT_AUTHOR_DATE='@%1 +0000' "
                          "GIT_COMMITTER_DATE='@%1 +0000' git commit -qm old")
               .arg(static_cast<qint64>(kMonday - 3 * 86400)));
        // 12,345 lines added on Monday at 01:00, enough digits to show the thousands separator in
        // the label.
        sh(QStringLiteral("seq 12345 > new.txt && git add new.txt && GIT_AUTHOR_DATE='@%1 +0000' "
                          "GIT_COMMITTER_DATE='@%1 +0000' git commit -qm new")
               .arg(static_cast<qint64>(kMonday + 3600)));
        // Deletes the 678 lines on Monday at 02:00. The second -m becomes a paragraph of its own,
        // which makes its line a trailer, so one of the week's two commits counts as co-authored.
        sh(QStringLiteral("git rm -q old.txt && GIT_AUTHOR_DATE='@%1 +0000' GIT_COMMITTER_DATE='@%1 +0000' "
                          "git commit -qm gone -m 'Co-Authored-By: Claude <noreply@anthropic.com>'")
               .arg(static_cast<qint64>(kMonday + 7200)));
        // Commits are counted for tracked projects, so the repository has to be in the store
        // before the panel is made.
        QVERIFY(store_->addProject(app.toStdString()));

        const double ten = kMonday + 10 * 3600;
        // The three sessions start together at 10:00 and last 90, 60 and 30 minutes: 180 minutes
        // of agents in 90 minutes of clock time, which gives 90 back. Until 10:30 all three run at
        // once.
        transcript("web.jsonl", session(ten, 90, app + "/packages/web"));
        // The name begins like the project's folder, but the folder isn't inside it. A match on
        // the bare text prefix would wrongly give this row the project's name and commits.
        transcript("old.jsonl", session(ten, 60, root_ + "/w/app-old"));
        // The trailing slash is deliberate input: the same folder spelled another way.
        transcript("app.jsonl", session(ten, 30, app + "/"));
        // Six short ones elsewhere: rows beyond the sixth are counted, not shown.
        for (int i = 0; i < 6; ++i) {
            transcript(qPrintable(QStringLiteral("other%1.jsonl").arg(i)),
                       session(kMonday + 86400 * 3 + i * 3600, 10 - i, QStringLiteral("/w/other%1").arg(i)));
        }
        auto s = service(gitHome.environment());
        auto p = panel(*s);
        QVERIFY(settled(*s));
        QCOMPARE(s->report()->maxConcurrency, 3);
        const QStringList shown = texts(p.get());
        // Nine folders make nine rows, of which six are shown, hence "+3 more". The six short
        // sessions start an hour apart and never overlap, so they add nothing to the time given
        // back.
        for (const char* text : {"+1h 30m", "given back this week", "· up to 3 agents at once", "+12,345",
                                 "\u2212" "678", "2", "commits", "1/2 commits co-authored by your agents",
                                 "By project", "app", "app-old", "+3 more", "When you ship"}) {
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
        // Only the beginning is compared, so the test doesn't depend on how the packed time is
        // worded.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("packed into "); }));
        QCOMPARE(named(p.get(), "heroCard").size(), 1);
        QCOMPARE(p->findChildren<orvane::ReportWidgets::CompareBarView*>().size(), 1);
        // Six rows: the slice under the project takes its name, colour and badge.
        const auto rows = named(p.get(), "projectRow");
        QCOMPARE(rows.size(), 6);
        QWidget* web = nullptr;
        QWidget* old = nullptr;
        for (QWidget* row : rows) {
            // A row carries its raw working folder as a property. That is what tells the rows
            // apart here, since the visible name may be the project's.
            if (row->property("cwd").toString() == app + "/packages/web") web = row;
            if (row->property("cwd").toString() == root_ + "/w/app-old") old = row;
        }
        QVERIFY(web != nullptr && old != nullptr);
        QCOMPARE(named<QLabel>(web, "projectName").front()->text(), QStringLiteral("app"));
        // Plain text keeps a folder name that looks like markup from being rendered as rich text.
        QCOMPARE(named<QLabel>(web, "projectName").front()->textFormat(), Qt::PlainText);
        QVERIFY(texts(web).contains(QStringLiteral("2c")));
        QCOMPARE(named<QLabel>(old, "projectName").front()->text(), QStringLiteral("app-old"));
        QVERIFY(named(old, "commitBadge").isEmpty());
        // The agent-share bar never draws less than four points.
        const auto share = p->findChildren<orvane::ReportWidgets::RatioBar*>(QStringLiteral("agentShareBar"));
        QCOMPARE(share.size(), 1);
        // One co-authored commit out of two fills half of the bar.
        QCOMPARE(share.front()->fillWidth(), share.front()->width() * 0.5);
    }

    void aWeekWithoutCommitsSaysSo() {
        // Twenty minutes on one day: no day carried the week, no moments.
        transcript("a.jsonl", session(kMonday + 3600, 20, "/w/x"));
        auto s = service();
        auto p = panel(*s);
        QVERIFY(settled(*s));
        // No project was added to the store in this test, so there is no folder to count commits
        // in.
        QVERIFY(texts(p.get()).contains(QStringLiteral("No commits in your tracked projects this week.")));
        QVERIFY(named(p.get(), "momentsCard").isEmpty());
        QVERIFY(named(p.get(), "agentShareBar").isEmpty());
    }

    // The cell colours sampled over a known ground; the letters follow the
    // interface language.
    void theHeatMapShadesFromThirtySeconds() {
        orvane::ReportPainting::Heatmap heat{};
        // Indexed by day from Monday and then by hour, in seconds. The values stand on both sides
        // of the 30 second limit, and 7200 is the largest, which gives the strongest shade.
        heat[0][3] = 30;
        heat[0][4] = 29;
        heat[1][5] = 7200;
        orvane::ReportWidgets::HeatmapView view(heat, 21, 13, AppLanguage::en);
        view.resize(view.sizeHint());
        const QColor ground(20, 21, 24);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        // Without the flag for the window background the widget paints only its own content, so
        // the ground filled in above stays visible under translucent cells.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        // Plain alpha blending for each channel. White at 0.045 over a red of 20 gives 20 + 235 *
        // 0.045 = 30.6, rounded to 31.
        const auto expected = [&](const QColor& over, double alpha) {
            return QColor(qRound(ground.red() + (over.red() - ground.red()) * alpha),
                          qRound(ground.green() + (over.green() - ground.green()) * alpha),
                          qRound(ground.blue() + (over.blue() - ground.blue()) * alpha));
        };
        // Two steps of tolerance per channel absorb the rounding of the premultiplied image
        // format.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        const auto sample = [&](int day, int hour) { return image.pixelColor(view.cellRect(day, hour).center().toPoint()); };
        const QColor accent = orvane::qColor(orvane::Theme::accent);
        QVERIFY(near(sample(0, 3), expected(accent, 0.166)));
        // One second short of the limit, the cell gets the same faint white as an idle one would,
        // with no accent in it.
        QVERIFY(near(sample(0, 4), expected(Qt::white, 0.045)));
        QVERIFY(near(sample(1, 5), expected(accent, 0.88)));

        orvane::testing::RecordingDevice english(view.size());
        view.render(&english);
        QStringList hours;
        for (const QString& t : english.strings()) {
            // Hour labels start with a digit and day letters don't, which separates the two kinds
            // among the recorded strings.
            if (!t.isEmpty() && t.at(0).isDigit()) hours << t;
        }
        QCOMPARE(hours, (QStringList{"0", "6", "12", "18"}));
        // The day letters are expected to be drawn before the other strings, Monday first;
        // painting in another order would fail here.
        QCOMPARE(english.strings().mid(0, 7), (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
        orvane::ReportWidgets::HeatmapView french(heat, 21, 13, AppLanguage::fr);
        french.resize(french.sizeHint());
        orvane::testing::RecordingDevice inFrench(french.size());
        french.render(&inFrench);
        QCOMPARE(inFrench.strings().mid(0, 7), (QStringList{"L", "M", "M", "J", "V", "S", "D"}));
    }

    void theShareMenuCopiesAndSavesTheCard() {
        transcript("a.jsonl", session(kMonday + 3600, 120, "/w/x"));
        transcript("b.jsonl", session(kMonday + 3600, 120, "/w/y"));
        std::vector<QString> proposed;
        std::optional<QString> answer;
        SharePopoverButton::Options options;
        // Stands in for the file dialog. It refers to the two locals above, so the test can change
        // the answer later, and they must outlive the panel. An empty answer means the user
        // cancelled.
        options.askSavePath = [&](QWidget*, const QString& name) {
            proposed.push_back(name);
            return answer;
        };
        auto s = service();
        auto p = panel(*s, options);
        QVERIFY(settled(*s));
        SharePopoverButton* share = p->shareButton();
        QVERIFY(share->isVisibleTo(p.get()));
        QTest::mouseClick(share, Qt::LeftButton);
        QVERIFY(share->isOpen());

        // Puts known text on the clipboard, so the check for a single PNG format below proves that
        // the copy replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(share->actionButton(QStringLiteral("copyImage")), Qt::LeftButton);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("image/png")});
        QImage image;
        QVERIFY(image.loadFromData(copied->data(QStringLiteral("image/png")), "PNG"));
        QCOMPARE(image.size(), QSize(2400, 1260));
        QVERIFY(share->copiedImage());
        QCOMPARE(share->actionButton(QStringLiteral("copyImage"))->text(), QStringLiteral("Copied"));

        // Cancelled: nothing written.
        QTest::mouseClick(share->actionButton(QStringLiteral("formatPortrait")), Qt::LeftButton);
        QCOMPARE(share->format(), orvane::ShippedCardFormat::portrait);
        QTest::mouseClick(share->actionButton(QStringLiteral("savePNG")), Qt::LeftButton);
        // Monday 2 March 2026 opens ISO week 10. Comparing the whole list also shows that copying
        // the image asked for no path.
        QCOMPARE(proposed, std::vector<QString>{QStringLiteral("orvane-shipped-2026-W10-portrait.png")});
        const QString target = root_ + "/out/card.png";
        QVERIFY(!QFile::exists(target));
        QDir().mkpath(root_ + "/out");
        answer = target;
        QTest::mouseClick(share->actionButton(QStringLiteral("savePNG")), Qt::LeftButton);
        QImage saved(target);
        // A file that is missing or can't be decoded gives a null image of size 0 by 0, so this
        // also proves that the save worked.
        QCOMPARE(saved.size(), QSize(2160, 2700));

        // The posts' marks: the later copy takes the mark, each clears on its own timer.
        QTest::mouseClick(share->actionButton(QStringLiteral("postLinkedIn")), Qt::LeftButton);
        QCOMPARE(share->copiedPost(), std::optional<QString>(QStringLiteral("in")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("orvane.app")));
        // Puts the second copy inside the life of the first mark, so that the two timers overlap.
        QTest::qWait(800);
        QTest::mouseClick(share->actionButton(QStringLiteral("postX")), Qt::LeftButton);
        QCOMPARE(share->copiedPost(), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(share->actionButton(QStringLiteral("postLinkedIn"))->text(), QStringLiteral("LinkedIn post"));
        QCOMPARE(share->actionButton(QStringLiteral("postX"))->text(), QStringLiteral("Copied"));
        // The image's mark went 1.6 s after its copy; the X post's stays past the LinkedIn timer.
        QTRY_VERIFY_WITH_TIMEOUT(!share->copiedImage(), 3000);
        // Counted from the LinkedIn copy, the X copy comes at 800 ms and this wait ends at 1700 ms
        // at the earliest. A timer of 1.6 seconds from the first copy has fired by then and must
        // not have cleared the newer mark.
        QTest::qWait(900);
        QCOMPARE(share->copiedPost(), std::optional<QString>(QStringLiteral("x")));
        QTRY_VERIFY_WITH_TIMEOUT(!share->copiedPost(), 3000);
        QCOMPARE(share->actionButton(QStringLiteral("postX"))->text(), QStringLiteral("X post"));
    }
};

ORVANE_APP_TEST(ShippedPanelTest);
#include "shipped_panel_test.moc"
