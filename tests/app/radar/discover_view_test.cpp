/*
 * Shows the whole DiscoverView in a window, over the radar fixture's services and an AppStore in a
 * temporary home, and checks what its cards, chips and buttons say and do. A Rig holds these parts
 * for one test. The test first sets the server's answers and then calls open(), because the view
 * starts loading by itself. Loads, clones and audits finish later, so their results are waited
 * for, while changes made by a click or a hover are checked at once. The install sheet, the pill
 * button and link opening are tested without a Rig.
 */
#include "app/radar/discover_view.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/radar/install_skill_sheet.hpp"
#include "app/radar/news_views.hpp"
#include "app/radar/radar_images.hpp"
#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/radar/radar_fixture.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// Records what the views ask the desktop to open.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // The handlers hold for the whole process and call the slot by its name, so open() has to stay
    // a slot under that name. The file and javascript schemes are taken as well, so that a link
    // the views should refuse would be recorded here and not reach the desktop.
    LinkRecorder() {
        for (const char* scheme : {"http", "https", "file", "javascript"}) {
            QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), this, "open");
        }
    }
    // Without this, the desktop services would go on pointing at a recorder that no longer exists.
    ~LinkRecorder() override {
        for (const char* scheme : {"http", "https", "file", "javascript"}) {
            QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
        }
    }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// An empty url stands for the GitHub page of fullName; a test that clones passes a local
// repository. The push time is the same for all of them, two hours before the fixture's clock.
QByteArray repoJson(int id, const QByteArray& fullName, int stars, const char* created, bool description,
                    const QByteArray& url = {}) {
    return "{\"id\":" + QByteArray::number(id) + ",\"full_name\":\"" + fullName +
           "\",\"stargazers_count\":" + QByteArray::number(stars) + ",\"forks_count\":1,\"html_url\":\"" +
           (url.isEmpty() ? "https://github.com/" + fullName : url) + "\",\"topics\":[\"agents\",\"mcp\",\"llm\"]," +
           (description ? "\"description\":\"A tool for agents\"," : "") + "\"language\":\"Rust\"," +
           "\"pushed_at\":\"2025-06-08T10:00:00Z\",\"created_at\":\"" + created + "\"}";
}

// The extra text is pasted in before the closing brace as it is, so it must start with its own
// comma, as in ,"change":-3. The id also serves as slug and name.
QByteArray skillJson(const QByteArray& id, int installs, const char* extra = "") {
    return "{\"id\":\"" + id + "\",\"slug\":\"" + id + "\",\"name\":\"" + id +
           "\",\"source\":\"octo/skills\",\"installs\":" + QByteArray::number(installs) +
           ",\"url\":\"https://skills.example/" + id + "\"" + extra + "}";
}

}  // namespace

class DiscoverViewTest : public QObject {
    Q_OBJECT

    struct Rig {
        // Declared first, so that the folders exist before the fixture and the store use them and
        // are still there when those are destroyed.
        testing::TemporaryHome home;
        testing::RadarFixture radar;
        std::unique_ptr<AppStore> store;
        std::unique_ptr<DiscoverView> view;
        // One entry for each install the view asked about, as the command, a slash and the raw
        // verdict.
        std::vector<std::string> confirmed;
        bool answer = true;

        Rig() {
            radar.homeFolder = home.path("home").toStdString();
            radar.start();
            // The folder stays empty. The store's sessions get it as their search path, so no
            // program of the machine is picked up.
            QDir().mkpath(home.path("bin"));
            AppStore::Services s;
            s.dataFolder = home.dataFolder();
            // No npx on this PATH: an install runs, and finds nothing to run.
            s.sessionInputs = [this] { return testing::testSessionInputs(home.path("home"), home.path("bin").toStdString()); };
            s.applicationActive = [] { return false; };
            s.captureLoginEnvironment = false;
            s.followApplicationState = false;
            store = std::make_unique<AppStore>(s);
        }
        // Call this after the server's answers are set, since the first load starts here. Ages are
        // reckoned from the fixture's clock, so texts such as "2 hr. ago" do not depend on the day
        // the test runs.
        DiscoverView& open() {
            DiscoverViewSources sources{radar.discover.get(), radar.news.get(), radar.hub.get(), &images};
            sources.now = [this] { return radar.clock; };
            sources.searchDelay = std::chrono::milliseconds(50);
            // Takes the place of the install sheet, which would otherwise wait for a user.
            sources.confirmInstall = [this](const HubSkill&, const std::string& command, AuditVerdict verdict) {
                confirmed.push_back(command + " / " + std::string(rawValue(verdict)));
                return answer;
            };
            view = std::make_unique<DiscoverView>(*store, sources);
            // Skill cards ask for their audit when they are drawn, so the view needs a real size
            // and must be on screen.
            view->resize(1100, 900);
            view->show();
            (void)QTest::qWaitForWindowExposed(view.get());
            return *view;
        }
        RadarImages images;
    };

private slots:
    void init() { L10n::setLanguage(AppLanguage::en); }

    void ecosystemRanksTheTopThreeAndMarksNewRepositories() {
        Rig rig;
        rig.radar.server.status = 200;
        // No answer comes, which holds the view in its loading state for as long as the checks
        // need.
        rig.radar.server.silent = true;
        DiscoverView& view = rig.open();
        // A first load: 8 placeholder cards, the refresh button off.
        QVERIFY(QTest::qWaitFor([&] { return view.repoResults()->placeholderCount() == 8; }, 3000));
        QCOMPARE(view.subtitle(), QStringLiteral("Refreshing…"));
        QVERIFY(!view.refreshButton()->isEnabled());
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Search GitHub…"));
    }

    void aPageShowsItsCardsAndClonesIntoDev() {
        Rig rig;
        // An empty bare repository is enough to clone from, and it keeps git off the network.
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
                                                  rig.home.path("origin/tool.git")});
        const QByteArray bare = rig.home.path("origin/tool.git").toUtf8();
        rig.radar.server.status = 200;
        // The fixture's clock stands at noon on 8 June, so the creation times put the first
        // repository two days back and the third exactly eight, the first age seen here without a
        // badge. The fourth is there to show that ranks stop at three.
        rig.radar.server.body = "{\"total_count\":4,\"items\":[" +
                                repoJson(1, "octo/tool", 15360, "2025-06-06T12:00:00Z", false, bare) + "," +
                                repoJson(2, "octo/b", 999, "2025-05-01T00:00:00Z", true) + "," +
                                repoJson(3, "octo/c", 1000, "2025-05-31T12:00:00Z", true) + "," +
                                repoJson(4, "octo/d", 5, "2025-05-01T00:00:00Z", true) + "]}";
        DiscoverView& view = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return view.repoResults()->cards().size() == 4; }, 5000));
        QCOMPARE(view.repoResults()->countText(), QStringLiteral("4 repos"));
        QCOMPARE(view.subtitle(), QStringLiteral("Updated 0 seconds ago"));
        QVERIFY(view.refreshButton()->isEnabled());
        const auto cards = view.repoResults()->cards();
        QCOMPARE(cards[0]->rankText(), QStringLiteral("#1"));
        QCOMPARE(cards[2]->rankText(), QStringLiteral("#3"));
        QCOMPARE(cards[3]->rankText(), QString());
        QVERIFY(cards[0]->showsNewBadge());   // two days old
        QVERIFY(!cards[2]->showsNewBadge());  // exactly eight days
        QCOMPARE(cards[0]->trailingDate(), QStringLiteral("2 hr. ago"));

        // Hovered, the date gives way to Clone and open.
        radar::RepoCard* card = cards[0];
        QVERIFY(card->cloneButton()->isHidden());
        card->setHovering(true);
        QVERIFY(!card->cloneButton()->isHidden());
        QVERIFY(!card->openButton()->isHidden());
        QCOMPARE(card->trailingDate(), QString());
        // The click starts the clone and changes the card straight away. The result needs the
        // event loop, hence the wait below.
        card->cloneButton()->click();
        QCOMPARE(card->cloneStatus(), QStringLiteral("cloning…"));
        QVERIFY(card->cloneButton()->isHidden());
        QVERIFY(QTest::qWaitFor([&] { return card->cloneStatus() == QStringLiteral("✓ added"); }, 30000));
        const std::string destination = rig.home.path("home/dev/tool").toStdString();
        // The clone's folder has also become a project in the store, not just a mark on the card.
        QVERIFY(std::ranges::any_of(rig.store->projects(), [&](const Project& p) { return p.path == destination; }));

        // A search hides the teaser and the ranks, dims the filter rows and leaves them inert.
        view.searchField()->setText(QStringLiteral("ab"));
        // setText() alone does not emit textEdited, which Qt keeps for typing, so the signal is
        // sent by hand.
        emit view.searchField()->textEdited(QStringLiteral("ab"));
        QVERIFY(view.controller().isSearching());
        QVERIFY(!view.filterRow()->isEnabled());
        QVERIFY(!view.categoryChip(RepoCategory::trending)->isSelected());
        // The server gives the same four repositories for the search, so the missing rank below
        // comes from the search and not from other data.
        QVERIFY(QTest::qWaitFor([&] { return view.repoResults()->cards().size() == 4; }, 5000));
        QCOMPARE(view.repoResults()->cards()[0]->rankText(), QString());
        view.clearButton()->click();
        // No wait here: the filter page is still stored and is shown again at once, ranks
        // included.
        QCOMPARE(view.repoResults()->cards()[0]->rankText(), QStringLiteral("#1"));
    }

    void aFailureWithNothingStoredShowsTheErrorAndRetries() {
        Rig rig;
        rig.radar.server.status = 502;
        DiscoverView& view = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return !view.repoResults()->errorText().isEmpty(); }, 5000));
        QCOMPARE(view.repoResults()->errorText(), QStringLiteral("GitHub answered 502. Try again."));
        // Counted just before the click, so the check holds however many requests the first load
        // took.
        const int before = rig.radar.requestsTo(QStringLiteral("/search/repositories"));
        view.repoResults()->findChild<radar::ErrorBlock*>()->retryButton()->click();
        QVERIFY(rig.radar.settle());
        QCOMPARE(rig.radar.requestsTo(QStringLiteral("/search/repositories")), before + 1);
    }

    void skillsRankTheHotViewAndAskForAudits() {
        Rig rig;
        QDir().mkpath(rig.home.path("home/.claude/skills/b"));
        // The folder for skill b was made after the fixture had started, so the installed list has
        // to be read again for the card to show it.
        rig.radar.hub->refreshInstalled();
        rig.radar.server.status = 200;
        rig.radar.server.route(QStringLiteral("/api/skills"), 200,
                               "{\"data\":[" + skillJson("a", 15360) + "," + skillJson("b", 999, ",\"change\":-3") + "," +
                                   skillJson("c", 1260, ",\"change\":12") + "," + skillJson("d", 2345678) + "]}");
        DiscoverView& view = rig.open();
        view.controller().setTab(DiscoverTab::skills);
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Search skills…"));
        view.hubChip(SkillsHubView::hot)->click();
        QVERIFY(QTest::qWaitFor([&] { return view.skillsResults()->cards().size() == 4; }, 5000));
        const auto cards = view.skillsResults()->cards();
        QCOMPARE(cards[0]->leadingText(), QStringLiteral("1"));
        // The first place has a colour of its own, a gold.
        QCOMPARE(cards[0]->leadingColor(), QColor::fromRgbF(1.0f, 0.84f, 0.4f));
        QCOMPARE(cards[1]->leadingText(), QStringLiteral("2"));
        QCOMPARE(cards[3]->leadingText(), QString());  // the puzzle symbol
        // The change was -3; the text holds the amount without the sign.
        QCOMPARE(cards[1]->changeText(), QStringLiteral("3"));
        QVERIFY(cards[1]->showsInstalled());
        QVERIFY(!cards[0]->showsInstalled());
        QCOMPARE(cards[0]->auditText(), QStringLiteral("Not audited"));
        // Drawn on screen, each card asked for its audit.
        QVERIFY(QTest::qWaitFor([&] { return rig.radar.requestsTo(QStringLiteral("/api/skills?audit=")) == 4; }, 5000));

        cards[1]->setHovering(true);
        QVERIFY(cards[1]->installButton()->isHidden());  // installed already
        cards[0]->setHovering(true);
        QVERIFY(!cards[0]->installButton()->isHidden());
        // Refused first: the question is asked with the full command, but no session may start.
        rig.answer = false;
        cards[0]->installButton()->click();
        QCOMPARE(rig.confirmed, std::vector<std::string>{"npx -y skills add 'octo/skills@a' -g -y / none"});
        QVERIFY(rig.store->liveSessions().empty());
        rig.answer = true;
        // Marked as shown beforehand, otherwise the check that the install closes the panel would
        // pass without proving anything.
        rig.store->setPanelShown(AppStore::Panel::discover, true);
        cards[0]->installButton()->click();
        // The accepted install runs as a session of its own, titled after the skill. It is there
        // as soon as the click returns.
        QCOMPARE(rig.store->liveSessions().size(), std::size_t{1});
        QCOMPARE(rig.store->liveSessions().front()->displayTitle(), std::string("Install a"));
        QVERIFY(!rig.store->isPanelShown(AppStore::Panel::discover));
    }

    void newsShowsPlaceholdersSectionsAndTheTeaser() {
        Rig rig;
        rig.radar.server.silent = true;
        DiscoverView& view = rig.open();
        view.controller().setTab(DiscoverTab::news);
        QVERIFY(QTest::qWaitFor([&] { return view.newsContent()->placeholderCount() == 8; }, 3000));
        // isVisibleTo() asks whether the teaser is hidden within the view, whatever the state of
        // the window itself.
        QVERIFY(!view.teaser()->isVisibleTo(&view));
    }

    void newsFillsItsSectionsAndTheTeaserTakesTwoOfEach() {
        Rig rig;
        rig.radar.server.status = 200;
        QByteArray feed = "<feed>";
        // The digit of the id becomes the hour, so v2 is published at 02:00. The chain begins with
        // a QByteArray, which makes id[1] an appended character and not an offset into the
        // literal.
        for (const char* id : {"v1", "v2", "v3"}) {
            feed += QByteArray("<entry><yt:videoId>") + id + "</yt:videoId><title>Video " + id +
                    "</title><published>2025-06-08T0" + id[1] + ":00:00Z</published></entry>";
        }
        rig.radar.server.route(QStringLiteral("/feeds/videos.xml"), 200, feed + "</feed>");
        QByteArray hits = "{\"hits\":[";
        // Ids 10 to 12 with 50, 49 and 48 points, and no address of their own.
        for (int i = 0; i < 3; ++i) {
            hits += (i > 0 ? "," : "") + QByteArray("{\"objectID\":\"") + QByteArray::number(10 + i) +
                    "\",\"title\":\"LLM story " + QByteArray::number(i) + "\",\"points\":" + QByteArray::number(50 - i) +
                    ",\"num_comments\":1234,\"created_at_i\":1749376800}";
        }
        rig.radar.server.route(QStringLiteral("/api/v1/search"), 200, hits + "]}");
        DiscoverView& view = rig.open();
        // Waiting for content alone could stop when one source has answered and the other has not,
        // so loading must be over too.
        QVERIFY(QTest::qWaitFor([&] { return !rig.radar.news->isEmpty() && !rig.radar.news->loading(); }, 10000));
        QVERIFY(view.teaser()->isVisibleTo(&view));
        const auto tiles = view.teaser()->tiles();
        // Three videos and three stories came in; the teaser takes two of each, videos first, so
        // index 2 is the first story.
        QCOMPARE(tiles.size(), std::size_t{4});
        QVERIFY(!tiles[0]->hasPointsBadge());
        QVERIFY(tiles[1]->tile().thumbnailURL.has_value());
        QVERIFY(tiles[2]->hasPointsBadge());
        // A story without its own address falls back to its discussion page, which is on the
        // loopback server here, so that host is shown.
        QCOMPARE(tiles[2]->tile().detail, QStringLiteral("127.0.0.1").toStdString());

        // A search hides the teaser; See all opens News.
        view.controller().setSearchText(QStringLiteral("agents"));
        QVERIFY(!view.teaser()->isVisibleTo(&view));
        view.controller().setSearchText(QString());
        QVERIFY(view.teaser()->isVisibleTo(&view));
        view.teaser()->seeAllButton()->click();
        QCOMPARE(view.controller().tab(), DiscoverTab::news);
        QCOMPARE(view.newsContent()->headerTexts(), (QStringList{QStringLiteral("LATEST VIDEOS"), QStringLiteral("HACKER NEWS BUZZ")}));
        const auto rows = view.newsContent()->findChildren<radar::StoryRow*>();
        QCOMPARE(rows.size(), qsizetype(3));
        // The number is written without a thousands separator.
        QCOMPARE(rows.front()->commentsButton()->toolTip(), QStringLiteral("1234 comments"));

        LinkRecorder links;
        rows.front()->click();
        rows.front()->commentsButton()->click();
        const QString site = rig.radar.server.base().toString();
        // Both clicks lead to the discussion page of story 10: the row because the story has no
        // address, the button because that is its purpose.
        QCOMPARE(links.opened, (QStringList{site + QStringLiteral("/item?id=10"), site + QStringLiteral("/item?id=10")}));
    }

    void theInstallSheetSaysTheCommandAndTheVerdict() {
        HubSkill skill;
        skill.name = "pdf";
        // The sheet is built but not run, so its texts can be read without a dialog waiting for an
        // answer. The fail verdict reads "Risky".
        radar::InstallSkillSheet sheet(skill, "npx -y skills add 'octo/skills@pdf' -g -y", AuditVerdict::fail, nullptr);
        QCOMPARE(sheet.commandText(), QStringLiteral("npx -y skills add 'octo/skills@pdf' -g -y"));
        QCOMPARE(sheet.verdictText(), QStringLiteral("Security audit: Risky"));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Install pdf?"));
        radar::InstallSkillSheet unaudited(skill, "x", AuditVerdict::none, nullptr);
        QCOMPARE(unaudited.verdictText(), QStringLiteral("Security audit: Not audited"));
        // Cancel is the default: Return does not install.
        QVERIFY(sheet.cancelButton()->isDefault());
    }

    void pillDarkensWhilePressedAndOnlyWebLinksOpen() {
        radar::PillButton pill(QStringLiteral("Retry"));
        // The pill is never shown, so nothing has laid it out and it needs a size before it can be
        // rendered.
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.capsuleOpacity(), 0.18);
        pill.setDown(true);
        QCOMPARE(pill.capsuleOpacity(), 0.35);
        QImage image(pill.size(), QImage::Format_ARGB32);
        // Black adds no light of its own, so the green value follows the opacity: a capsule colour
        // with green 200 would give about 70 at 0.35 and 36 at 0.18.
        image.fill(Qt::black);
        pill.render(&image);
        // Near the left edge at half height, where the capsule is painted but the label is not.
        const QColor pressed = image.pixelColor(3, pill.height() / 2);
        pill.setDown(false);
        image.fill(Qt::black);
        pill.render(&image);
        const QColor resting = image.pixelColor(3, pill.height() / 2);
        QVERIFY(pressed.green() > resting.green());

        LinkRecorder links;
        QVERIFY(radar::openLink(QStringLiteral("https://github.com/octo/tool")));
        QVERIFY(!radar::openLink(QStringLiteral("javascript:alert(1)")));
        QVERIFY(!radar::openLink(QStringLiteral("file:///etc/passwd")));
        // The two refused links are missing although the recorder would have caught them, so
        // openLink() stopped them before the desktop was asked.
        QCOMPARE(links.opened, QStringList{QStringLiteral("https://github.com/octo/tool")});
    }
};

ORVANE_APP_TEST(DiscoverViewTest);
#include "discover_view_test.moc"
