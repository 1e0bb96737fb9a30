/*
 * Exercises the skills hub service against a local HTTP server: view pages, searches, publishers,
 * audits, the cache file and the installed skill folders. A test sets the server's next answer,
 * calls the service, waits for the event loop to finish the request, then checks the request paths
 * and what is stored under keys such as "view|hot". Freshness is tested by moving a hand-set clock
 * to one second before a limit and then onto it. All files live in one temporary folder shared by
 * the tests.
 */
#include "app/radar/skills_hub_service.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/l10n/l10n.hpp"
#include "core/radar/radar_date.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;
using namespace orvane::SkillsHubService;

namespace {

QByteArray skillJson(const QByteArray& id, int installs) {
    return "{\"id\":\"" + id + "\",\"slug\":\"" + id + "\",\"name\":\"" + id +
           "\",\"source\":\"octo/skills\",\"installs\":" + QByteArray::number(installs) + ",\"url\":\"u\"}";
}

QByteArray pageAnswer(const QByteArray& id) { return "{\"data\":[" + skillJson(id, 1) + "]}"; }

// Each publisher lists 8 skills, s0 to s7, with installs equal to their number, so the most
// installed comes last and a sorted result is easy to tell from the order sent.
QByteArray publishersAnswer(int count) {
    QByteArray out = "{\"data\":[";
    for (int p = 0; p < count; ++p) {
        if (p > 0) out += ",";
        out += "{\"owner\":\"o" + QByteArray::number(p) + "\",\"totalInstalls\":9,\"skills\":[";
        for (int s = 0; s < 8; ++s) out += (s > 0 ? "," : "") + skillJson("s" + QByteArray::number(s), s);
        out += "]}";
    }
    return out + "]}";
}

}  // namespace

class SkillsHubServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Date clock_{};

    Options options(const testing::LoopbackHttpServer& server) {
        Options o;
        o.siteBase = server.base();
        o.cacheFile = dir_.filePath(QStringLiteral("skillshub-cache.json")).toStdString();
        // Looks at clock_ on each call, so advance() also affects services already built.
        o.clock = [this] { return clock_; };
        // Installed skills are looked up below this folder, which keeps the real home of whoever
        // runs the tests out of the results.
        o.home = dir_.filePath(QStringLiteral("home")).toStdString();
        // No delay before saving; the cache test sets a long one to hold the write back.
        o.saveDelay = std::chrono::milliseconds(0);
        return o;
    }
    // Covers pages, searches and publishers. Audits are tracked apart, so their test waits on
    // auditInFlight instead.
    static bool settle(const Service& service) {
        return QTest::qWaitFor([&] { return service.loadingKeys().empty(); }, 10000);
    }
    void advance(double seconds) { clock_ += std::chrono::duration<double>(seconds); }

private slots:
    void init() {
        // The folder outlives each test, and a leftover page would count as fresh and suppress the
        // requests being checked.
        QFile::remove(dir_.filePath(QStringLiteral("skillshub-cache.json")));
        clock_ = *Radar::parseDate("2025-06-08T12:00:00Z");
        L10n::setLanguage(AppLanguage::en);
    }

    void viewsAreFetchedWhenStaleAndStoredUnderTheirRawValue() {
        testing::LoopbackHttpServer server;
        server.body = pageAnswer("a");
        Service service(options(server));
        service.reload(SkillsHubView::top);
        // A reload while the same view is loading sends nothing more, so one path is recorded.
        service.reload(SkillsHubView::top);
        QVERIFY(settle(service));
        QCOMPARE(server.paths, QStringList{QStringLiteral("/api/skills?view=all-time&limit=30")});
        // The key holds the view's own value, top, although the request calls it all-time.
        QVERIFY(service.page("view|top"));

        service.loadIfNeeded(SkillsHubView::hot);
        QVERIFY(settle(service));
        // A view page is fresh for 900 seconds: at 899 nothing is sent, and the one second added
        // next makes it stale.
        advance(899);
        service.loadIfNeeded(SkillsHubView::hot);
        QCOMPARE(server.requests(), 2);
        advance(1);
        // A failed refetch keeps the old page, with no error.
        server.status = 503;
        // Copied by value, since comparing through the service's own pointer later could compare
        // the page with itself.
        const Page old = *service.page("view|hot");
        service.loadIfNeeded(SkillsHubView::hot);
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 3);
        QCOMPARE(*service.page("view|hot"), old);
        QCOMPARE(service.error("view|hot"), std::nullopt);
        // Without a page the failure shows, for that key only.
        service.reload(SkillsHubView::trending);
        QVERIFY(settle(service));
        QCOMPARE(service.error("view|trending"),
                 std::optional<std::string>("Network unavailable — couldn't load this category."));
        QCOMPARE(service.error("view|hot"), std::nullopt);
    }

    void searchesShareAPageAcrossCaseAndSendTextAsTyped() {
        testing::LoopbackHttpServer server;
        server.body = pageAnswer("r");
        Service service(options(server));
        // This one sends no request, as the recorded paths below show.
        service.search(" a ");
        service.search("React");
        QVERIFY(settle(service));
        // Keys are lower case, so this finds the page stored for "React". The settle before it
        // matters: the page has to be there already.
        service.search("react");
        // The text is percent-encoded with its case kept (R%26D%20tools), while the key becomes
        // "r&d tools".
        service.search("R&D tools");
        QVERIFY(settle(service));
        QCOMPARE(server.paths, (QStringList{QStringLiteral("/api/skills?q=React&limit=30"),
                                            QStringLiteral("/api/skills?q=R%26D%20tools&limit=30")}));
        QVERIFY(service.page("search|react"));
        QVERIFY(service.page("search|r&d tools"));
    }

    void publishersAreTrimmedAndAnEmptyListIsAskedForAgain() {
        testing::LoopbackHttpServer server;
        server.body = "{\"data\":[]}";
        Service service(options(server));
        service.loadIfNeeded(SkillsHubView::verified);
        QVERIFY(settle(service));
        QCOMPARE(server.paths.value(0), QStringLiteral("/api/skills?curated=1&limit=40"));
        // After 600 seconds the empty answer is asked for again, whereas the filled list further
        // down is still good at the same age.
        advance(600);
        server.body = publishersAnswer(20);
        service.loadIfNeeded(SkillsHubView::verified);
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 2);
        // Of 20 publishers 15 are kept, and of the 8 skills in each, 6.
        QCOMPARE(service.publishers().size(), std::size_t{15});
        QCOMPARE(service.publishers().front().skills.size(), std::size_t{6});
        // Sorted by installs before trimming: s7, sent last with 7 installs, comes first.
        QCOMPARE(service.publishers().front().skills.front().id, std::string("s7"));
        advance(600);
        service.loadIfNeeded(SkillsHubView::verified);
        QCOMPARE(server.requests(), 2);
    }

    void anAuditIsAskedOnceAtATimeAndAFailureRecordsNothing() {
        testing::LoopbackHttpServer server;
        server.status = 500;
        Service service(options(server));
        HubSkill skill{"octo/skills/pdf", "pdf", "PDF", "octo/skills", 1, {}, {}, "u", {}, {}};
        service.ensureAudit(skill);
        // The first audit is still in flight, so this call sends nothing.
        service.ensureAudit(skill);
        QVERIFY(QTest::qWaitFor([&] { return !service.auditInFlight(skill.id); }, 10000));
        // The slashes in the id are encoded as %2F, which keeps it a single query value.
        QCOMPARE(server.paths, QStringList{QStringLiteral("/api/skills?audit=octo%2Fskills%2Fpdf")});
        QVERIFY(!service.audit(skill.id));

        server.status = 200;
        server.body = "{\"audits\":[{\"provider\":\"p\",\"status\":\"pass\"},{\"provider\":\"q\",\"status\":\"warn\"}]}";
        // Asked again without moving the clock: a failure leaves no record that could count as
        // fresh.
        service.ensureAudit(skill);
        QVERIFY(QTest::qWaitFor([&] { return service.audit(skill.id) != nullptr; }, 10000));
        // One pass and one warn give warn, so a single pass does not hide the warning.
        QCOMPARE(service.audit(skill.id)->verdict, AuditVerdict::warn);
        // An audit lasts a day: at 86399 seconds nothing is sent, at 86400 the next call asks
        // again.
        advance(86399);
        service.ensureAudit(skill);
        QCOMPARE(server.requests(), 2);
        advance(1);
        service.ensureAudit(skill);
        QVERIFY(service.auditInFlight(skill.id));
        QVERIFY(QTest::qWaitFor([&] { return !service.auditInFlight(skill.id); }, 10000));
        QCOMPARE(server.requests(), 3);
    }

    void theCacheIsWrittenOffTheMainThreadAndReadBack() {
        testing::LoopbackHttpServer server;
        server.body = pageAnswer("cached");
        {
            Options o = options(server);
            // A minute is far longer than this block runs, so only the service's destructor can
            // write the file.
            o.saveDelay = std::chrono::milliseconds(60000);
            Service service(o);
            service.reload(SkillsHubView::hot);
            QVERIFY(settle(service));
            // The coalesced save has not run yet; closing writes it.
            QVERIFY(!QFile::exists(QString::fromStdString(service.cacheFile().string())));
        }
        {
            Service next(options(server));
            QVERIFY(next.page("view|hot"));
            QCOMPARE(next.page("view|hot")->skills.front().id, std::string("cached"));
            server.body = pageAnswer("newer");
            next.reload(SkillsHubView::trending);
            QVERIFY(settle(next));
            const QString file = QString::fromStdString(next.cacheFile().string());
            // The file already exists from the first service, so its content is polled until the
            // new page appears; the write does not finish together with the request.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    QFile f(file);
                    return f.open(QIODevice::ReadOnly) && f.readAll().contains("newer");
                },
                10000));
        }
        Service third(options(server));
        QVERIFY(third.page("view|trending"));
        // The second service never reloaded hot, so its save must have carried over the page it
        // read from the cache.
        QVERIFY(third.page("view|hot"));
    }

    void installedSlugsAreTheSkillsFolderNamesNotHidden() {
        testing::LoopbackHttpServer server;
        const QString skills = dir_.filePath(QStringLiteral("home/.claude/skills"));
        QVERIFY(QDir().mkpath(skills + QStringLiteral("/pdf")));
        // Opening for writing creates an empty file, and the temporary QFile closes it at once. A
        // plain file counts as installed just like a folder.
        QFile(skills + QStringLiteral("/review")).open(QIODevice::WriteOnly);
        QFile(skills + QStringLiteral("/.hidden")).open(QIODevice::WriteOnly);
        Service service(options(server));
        QCOMPARE(service.installedSlugs(), (std::set<std::string>{"pdf", "review"}));
        QVERIFY(QDir(skills + QStringLiteral("/pdf")).removeRecursively());
        // The set is not watched: a removed folder shows only after this call.
        service.refreshInstalled();
        QCOMPARE(service.installedSlugs(), (std::set<std::string>{"review"}));
        // With the whole home folder gone the result is an empty set.
        QVERIFY(QDir(dir_.filePath(QStringLiteral("home"))).removeRecursively());
        service.refreshInstalled();
        QVERIFY(service.installedSlugs().empty());
    }
};

ORVANE_APP_TEST(SkillsHubServiceTest);
#include "skills_hub_service_test.moc"
