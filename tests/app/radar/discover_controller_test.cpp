/*
 * Drives a DiscoverController over the fixture's services and judges it by the requests that reach
 * the fixture's server and by the page keys, errors and subtitle it reports. Each test builds its
 * RadarFixture before the controller, because the controller gets bare pointers into it and has to
 * go first. The search delay given to the constructor decides what a test can see: a short one
 * lets a wrongly started search show up, a long one leaves room to act before the timer fires.
 * Request counts follow settle(), or a wait, where an answer or a late request could still change
 * them.
 */
#include "app/radar/discover_controller.hpp"

#include <QElapsedTimer>
#include <QTest>

#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/radar/radar_fixture.hpp"

using namespace orvane;

namespace {

const QString repoSearch = QStringLiteral("/search/repositories");
const QString skillsApi = QStringLiteral("/api/skills");

QByteArray oneRepo() {
    return R"({"total_count":1,"items":[{"id":7,"full_name":"octo/tool","stargazers_count":50,"forks_count":2,)"
           R"("html_url":"https://github.com/octo/tool","topics":[],"created_at":"2025-06-02T08:00:00Z"}]})";
}

}  // namespace

class DiscoverControllerTest : public QObject {
    Q_OBJECT

    static DiscoverController::Services of(testing::RadarFixture& f) {
        return {f.discover.get(), f.news.get(), f.hub.get()};
    }

private slots:
    // The expected subtitles and error texts are English, so the language is fixed before every
    // test.
    void init() { L10n::setLanguage(AppLanguage::en); }

    void typingSearchesOnceAfterTheLastKey() {
        testing::RadarFixture f;
        // A long delay, so that a busy machine cannot stretch the pause between keys past it.
        DiscoverController screen(of(f), std::chrono::milliseconds(1500));
        screen.setSearchText(QStringLiteral("a"));
        screen.setSearchText(QStringLiteral("ab"));
        QTest::qWait(150);
        screen.setSearchText(QStringLiteral("abc"));
        QElapsedTimer sinceLastKey;
        sinceLastKey.start();
        QVERIFY(QTest::qWaitFor([&] { return f.requestsTo(repoSearch) > 0; }, 10000));
        // Had the timer kept running from the first key, the search would come about 1350 ms after
        // the last one (1500 less the 150 ms pause) and fail here.
        QVERIFY(sinceLastKey.elapsed() >= 1400);  // a coarse timer may fire 5 % early
        QVERIFY(f.settle());
        // Gives a second, unwanted search time to reach the server before the count is taken.
        QTest::qWait(200);
        QCOMPARE(f.requestsTo(repoSearch), 1);
        // Other programs on the machine may probe the port: only the searches count.
        QCOMPARE(f.requestsTo(repoSearch + QStringLiteral("?q=abc%20in")), 1);
        QCOMPARE(screen.repoPageKey(), std::string("search|abc"));
    }

    void shortTextsAreNoSearchAndTheFieldFollowsTheTab() {
        testing::RadarFixture f;
        DiscoverController screen(of(f), std::chrono::milliseconds(10));
        // Blanks at either end do not count: the second text trims to one letter and the third to
        // nothing, and a search needs two.
        for (const char* typed : {"a", "  a\t", " "}) {
            screen.setSearchText(QString::fromUtf8(typed));
            QVERIFY(!screen.isSearching());
        }
        // Ten times the search delay, so a timer started by mistake would have fired.
        QTest::qWait(100);
        QCOMPARE(f.requestsTo(repoSearch), 0);
        QCOMPARE(screen.repoPageKey(), std::string("trending|week|stars|all"));
        screen.setSearchText(QStringLiteral(" ab "));
        QVERIFY(screen.isSearching());
        QCOMPARE(screen.repoPageKey(), std::string("search|ab"));
    }

    void aTabChangeLoadsThatTabAndThePendingSearchStillLands() {
        testing::RadarFixture f;
        // The long delay keeps the repository search pending while the tab changes.
        DiscoverController screen(of(f), std::chrono::milliseconds(3000));
        screen.setSearchText(QStringLiteral("pdf"));
        screen.setTab(DiscoverTab::skills);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsTo(skillsApi + QStringLiteral("?q=pdf")) == 1; }, 5000));
        // Still zero, which shows that the skills request came from the tab change and not from
        // the search timer.
        QCOMPARE(f.requestsTo(repoSearch), 0);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsTo(repoSearch) == 1; }, 10000));
        QVERIFY(f.settle());
        QCOMPARE(f.requestsTo(skillsApi + QStringLiteral("?q=pdf")), 1);
    }

    void chipsEndASearchAndTheFilterRowIsInertDuringOne() {
        testing::RadarFixture f;
        f.server.status = 200;
        f.server.body = oneRepo();
        DiscoverController screen(of(f), std::chrono::milliseconds(5000));
        screen.load();
        QVERIFY(f.settle());
        QCOMPARE(f.requestsTo(repoSearch), 1);
        screen.setSearchText(QStringLiteral("octo"));
        // Sort and model are ignored while a search is on, so the filters still equal the
        // defaults.
        screen.setSort(SortMode::active);
        screen.setModel(ModelFilter::claude);
        QCOMPARE(screen.filters(), DiscoverScreen::Filters{});
        // The selected category only clears the search: the stored page shows, nothing loads.
        screen.chooseCategory(RepoCategory::trending);
        QVERIFY(screen.searchText().isEmpty());
        QCOMPARE(f.requestsTo(repoSearch), 1);
        // A category without a stored page ends the search too, but has to be fetched: the second
        // request.
        screen.chooseCategory(RepoCategory::mcp);
        QCOMPARE(screen.filters().category, RepoCategory::mcp);
        QVERIFY(f.settle());
        QCOMPARE(f.requestsTo(repoSearch), 2);
        QCOMPARE(screen.headerSubtitle(f.clock), std::string("Updated 0 seconds ago"));
        f.clock += std::chrono::duration<double>(300);
        QCOMPARE(screen.headerSubtitle(f.clock), std::string("Updated 5 minutes ago"));
        screen.refreshCurrentTab();
        // Checked before the event loop runs again, so the refresh is certainly still under way.
        QVERIFY(screen.isBusy());
        QCOMPARE(screen.headerSubtitle(f.clock), std::string("Refreshing…"));
        QVERIFY(f.settle());
        QVERIFY(!screen.isBusy());
    }

    void retryRunsTheShownKeyAgainAndRefreshTheFilterPage() {
        testing::RadarFixture f;
        f.server.status = 502;
        DiscoverController screen(of(f), std::chrono::milliseconds(5000));
        screen.setSearchText(QStringLiteral("c++"));
        screen.load();
        QVERIFY(f.settle());
        QCOMPARE(screen.repoError(), std::optional<std::string>("GitHub answered 502. Try again."));
        screen.retryRepos();
        QVERIFY(f.settle());
        // One request from load() and one from the retry. The plus signs must travel as %2B, since
        // a bare plus in a query can be read as a space.
        QCOMPARE(f.requestsTo(repoSearch + QStringLiteral("?q=c%2B%2B")), 2);
        // The refresh button reloads the filter page even while a search shows.
        screen.refreshCurrentTab();
        QVERIFY(f.settle());
        QCOMPARE(f.requestsTo(repoSearch + QStringLiteral("?q=stars")), 1);

        screen.setTab(DiscoverTab::skills);
        QVERIFY(f.settle());
        screen.retrySkills();
        QVERIFY(f.settle());
        QCOMPARE(f.requestsTo(skillsApi + QStringLiteral("?q=c%2B%2B")), 2);
        screen.chooseHubView(SkillsHubView::hot);
        QVERIFY(f.settle());
        QVERIFY(screen.skillsError().has_value());
        // Choosing a view replaces the search, so the key names the view and no longer the typed
        // text.
        QCOMPARE(screen.skillsPageKey(), std::string("view|hot"));
    }
};

ORVANE_APP_TEST(DiscoverControllerTest);
#include "discover_controller_test.moc"
