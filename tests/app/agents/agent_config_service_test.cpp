/*
 * Tests the agent configuration service against real files in a temporary folder and a local HTTP
 * server. A test seeds files through its `Fixture`, creates the service from it, calls setters or
 * `reload`, and then compares memory, disk and the server's request count. The order matters,
 * because the service reads the model cache and may start a fetch as soon as it is created. The
 * clock, the server and the context window table belong to the fixture and are shared with the
 * service, so a test can change or inspect them while the service lives.
 */
#include "app/agents/agent_config_service.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "app/sessions/session_telemetry.hpp"
#include "core/agents/cached_catalog.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using orvane::AgentConfigService;
using orvane::Date;
using orvane::SessionKind;
using Strings = std::vector<std::string>;

namespace {

// A temporary home and data folder, a settable clock and a catalogue server.
struct Fixture {
    // The members below build on one another in declaration order: the folder, its canonical path,
    // then home and data. The canonical path has no links in it, so paths can be compared as text.
    QTemporaryDir dir;
    std::string root = QDir(dir.path()).canonicalPath().toStdString();
    std::string home = root + "/home";
    std::string data = root + "/data/Orvane";
    // A fixed time, so a cache's age is exact and moves only when a test changes it.
    Date now = orvane::dateFromSeconds(1'800'000'000);
    orvane::testing::LoopbackHttpServer server;

    // Only home is made; the data folder stays absent until something writes to it.
    Fixture() { QDir().mkpath(QString::fromStdString(home)); }

    // The sessions' table the service publishes to.
    std::shared_ptr<orvane::KnownContextWindows> windows = std::make_shared<orvane::KnownContextWindows>();

    // The clock function captures the fixture's address, so the fixture has to outlive the
    // service. Tests get this by declaring the fixture first, as locals are destroyed in reverse
    // order.
    std::unique_ptr<AgentConfigService> service() {
        return std::make_unique<AgentConfigService>(
            AgentConfigService::Options{data, home, server.base(), [this] { return now; }, windows});
    }
    void write(const std::string& path, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        QFile f(QString::fromStdString(path));
        // A failed QVERIFY returns from this helper only; the test is marked as failed but runs
        // on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The marker tells a file that cannot be opened from an empty one.
    static QByteArray read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Follows links, so for a linked file this is the target's mode. It gives -1 when there is
    // nothing at the path.
    static int mode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    }
    // A negative age puts the fetch in the future. `extra` is spliced in straight after the
    // number, so it has to start with its own comma.
    void writeCache(double ageSeconds, const char* extra = R"(,"limits":{"claude-cached":123})") const {
        // The cache counts seconds from 2001, not from 1970.
        const double fetchedAt = orvane::secondsSince2001(now) - ageSeconds;
        write(data + "/models.json",
              QByteArray(R"({"models":{"claude":["claude-cached"]},"fetchedAt":)") + QByteArray::number(fetchedAt, 'f', 3) +
                  extra + "}");
    }
};

// Covers three kinds of entry: an id with a limit, an id that ends in a date, and one without a
// limit. The release dates are out of step with the order wanted from the service, except for the
// newest.
const QByteArray kDocument = R"({
  "anthropic": {"models": {
    "claude-new": {"release_date": "2026-01-01", "limit": {"context": 500000}},
    "claude-old-20240101": {"release_date": "2024-01-01", "limit": {"context": 100000}},
    "claude-mid": {"release_date": "2025-01-01"}}},
  "openai": {"models": {"gpt-9": {"limit": {"context": 400000}}}}
})";

}  // namespace

// QtTest runs each private slot as a test of its own. The class has no data members, so the tests
// do not depend on their order.
class AgentConfigServiceTest : public QObject {
    Q_OBJECT
private slots:

    // --- Claude --------------------------------------------------------------

    void claudeSetterMakesFolderAndFile() {
        Fixture f;
        // A cache one minute old counts as fresh, so no catalogue fetch runs beside the settings
        // under test.
        f.writeCache(60);
        auto service = f.service();
        QSignalSpy changed(service.get(), &AgentConfigService::changed);
        service->setClaudeSetting("model", std::string("opus"));
        QCOMPARE(Fixture::read(f.home + "/.claude/settings.json"), QByteArray("{\n  \"model\": \"opus\"\n}"));
        // Neither the folder nor the file existed, so these are the modes the service gives to
        // what it creates: open to the owner alone.
        QCOMPARE(Fixture::mode(f.home + "/.claude"), 0700);
        QCOMPARE(Fixture::mode(f.home + "/.claude/settings.json"), 0600);
        QCOMPARE(service->claudeModel(), std::optional<std::string>("opus"));
        QCOMPARE(changed.size(), 1);
    }

    // Each setter starts from the file as it is now, so what the agent wrote
    // after the last reload survives.
    void claudeSettersKeepOtherKeysAndLaterEdits() {
        Fixture f;
        f.writeCache(60);
        const std::string path = f.home + "/.claude/settings.json";
        // The effort is stored here under "effort", which the service reads as well as
        // "effortLevel".
        f.write(path, R"j({"effort":"high","permissions":{"defaultMode":"plan","allow":["Bash(ls)"]}})j");
        auto service = f.service();
        service->reload();
        QCOMPARE(service->claudeEffort(), std::optional<std::string>("high"));
        QCOMPARE(service->claudePermissionMode(), std::optional<std::string>("plan"));

        // Adds "hooks" behind the service's back, with no reload before the setters run.
        f.write(path, R"j({"effort":"high","permissions":{"defaultMode":"plan","allow":["Bash(ls)"]},"hooks":{"a":1}})j");
        service->setClaudeEffort(std::string("medium"));
        // An empty value removes "defaultMode" but has to leave "allow" beside it.
        service->setClaudePermissionMode(std::nullopt);
        // The old "effort" key is gone and "effortLevel" stands in its place, so the file never
        // holds two efforts. The keys come out sorted and indented by two spaces.
        QCOMPARE(Fixture::read(path), QByteArray("{\n  \"effortLevel\": \"medium\",\n  \"hooks\": {\n    \"a\": 1\n  },\n"
                                                 "  \"permissions\": {\n    \"allow\": [\n      \"Bash(ls)\"\n    ]\n  }\n}"));
        // Memory has picked up the later edit too, not just the file.
        QVERIFY(service->claudeSettings().at("hooks").at("a") == 1);
        QCOMPARE(service->claudePermissionMode(), std::nullopt);
    }

    void claudeFileThatIsNotAnObjectIsNotWrittenOver() {
        Fixture f;
        f.writeCache(60);
        const std::string path = f.home + "/.claude/settings.json";
        // The first text is valid JSON but an array; the second is an object cut off after a
        // comma.
        for (const QByteArray& content : {QByteArray("[1,2]"), QByteArray("{\"model\": \"opus\",")}) {
            f.write(path, content);
            auto service = f.service();
            QSignalSpy changed(service.get(), &AgentConfigService::changed);
            service->setClaudeSetting("model", std::string("sonnet"));
            QCOMPARE(Fixture::read(path), content);
            QVERIFY(service->claudeSettings().empty());
            // The signal is sent once even though nothing was written, unlike a refused Codex
            // value, which sends none.
            QCOMPARE(changed.size(), 1);
        }
        // A folder where the file should be: nothing written, nothing thrown.
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        // The folder can only be made once the file of the same name is removed.
        QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        f.service()->setClaudeEffort(std::string("low"));
        QVERIFY(QFileInfo(QString::fromStdString(path)).isDir());
    }

    // A settings file linked from elsewhere stays a link; its target gets the
    // new text and keeps its mode. Both files.
    void writesThroughLinksKeepingTheMode() {
        Fixture f;
        f.writeCache(60);
        const std::string dotfiles = f.root + "/dotfiles";
        // The modes set below, 0644 and 0640, both differ from the 0600 of a newly created file,
        // so a target that was replaced without keeping its mode would show.
        f.write(dotfiles + "/settings.json", R"({"model":"haiku"})");
        f.write(dotfiles + "/config.toml", "model = \"a\"\n");
        ::chmod((dotfiles + "/settings.json").c_str(), 0644);
        ::chmod((dotfiles + "/config.toml").c_str(), 0640);
        // The links need their parent folders, which the service would otherwise make itself.
        QDir().mkpath(QString::fromStdString(f.home + "/.claude"));
        QDir().mkpath(QString::fromStdString(f.home + "/.codex"));
        QVERIFY(::symlink((dotfiles + "/settings.json").c_str(), (f.home + "/.claude/settings.json").c_str()) == 0);
        // A relative target is resolved from the link's own folder: two steps up from home/.codex
        // is the root, which holds dotfiles. The other link is absolute, so both forms are
        // covered.
        QVERIFY(::symlink("../../dotfiles/config.toml", (f.home + "/.codex/config.toml").c_str()) == 0);

        auto service = f.service();
        service->setClaudeSetting("model", std::string("opus"));
        service->setCodexValue("model", std::string("o3"));
        // Renaming a new file over the path would have turned the link into a plain file.
        QVERIFY(QFileInfo(QString::fromStdString(f.home + "/.claude/settings.json")).isSymLink());
        QVERIFY(QFileInfo(QString::fromStdString(f.home + "/.codex/config.toml")).isSymLink());
        QCOMPARE(Fixture::read(dotfiles + "/settings.json"), QByteArray("{\n  \"model\": \"opus\"\n}"));
        QCOMPARE(Fixture::read(dotfiles + "/config.toml"), QByteArray("model = \"o3\"\n"));
        QCOMPARE(Fixture::mode(dotfiles + "/settings.json"), 0644);
        QCOMPARE(Fixture::mode(dotfiles + "/config.toml"), 0640);
        // Exactly the two targets remain, so no temporary file was left beside them.
        QCOMPARE(QDir(QString::fromStdString(dotfiles)).entryList(QDir::Files).size(), 2);
    }

    // --- Codex ---------------------------------------------------------------

    void codexValuesAreWrittenAndReadBack() {
        Fixture f;
        f.writeCache(60);
        const std::string path = f.home + "/.codex/config.toml";
        auto service = f.service();
        QSignalSpy changed(service.get(), &AgentConfigService::changed);
        // No file exists yet, and reading a value neither fails nor creates one.
        QCOMPARE(service->codexValue("model"), std::nullopt);
        service->setCodexValue("model", std::string("o3"));
        QCOMPARE(Fixture::read(path), QByteArray("model = \"o3\"\n"));
        QCOMPARE(Fixture::mode(f.home + "/.codex"), 0700);
        QCOMPARE(Fixture::mode(path), 0600);
        // The second key must be added without losing the first, which the next checks read back.
        service->setCodexValue("approval_policy", std::string("on-request"));
        QCOMPARE(service->codexValue("approval_policy"), std::optional<std::string>("on-request"));
        QCOMPARE(service->codexValue("model"), std::optional<std::string>("o3"));
        // An empty value takes the whole line out instead of leaving an empty string.
        service->setCodexValue("model", std::nullopt);
        QCOMPARE(Fixture::read(path), QByteArray("approval_policy = \"on-request\"\n"));
        // One signal for each of the three setter calls; reading sends none.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(service->editProblem(orvane::SessionKind::codex), std::nullopt);
    }

    void codexLeavesTheFileForUnsafeInputOrUnreadableText() {
        Fixture f;
        f.writeCache(60);
        const std::string path = f.home + "/.codex/config.toml";
        auto service = f.service();
        QSignalSpy changed(service.get(), &AgentConfigService::changed);
        // Refused for what it asks for, although it is well-formed text.
        service->setCodexValue("sandbox_mode", std::string("danger-full-access"));
        // Written as it stands, this value would close its string and open a new table with a
        // command in it.
        service->setCodexValue("model", std::string("o3\"\n[mcp_servers.x]\ncommand = \"sh"));
        // Both calls were refused before any file was made.
        QCOMPARE(Fixture::read(path), QByteArray("<missing>"));

        QCOMPARE(changed.size(), 0);

        // A file the edit cannot keep whole stays byte for byte, and the
        // panel is told why: text that is not UTF-8, a repeated key, the key
        // as a table.
        for (const QByteArray& kept : {QByteArray("# caf\xE9\nmodel = \"a\"\n"),
                                       QByteArray("model = \"a\"\r\nmodel = \"b\"\r\n"),
                                       QByteArray("[model]\nname = \"a\"\n")}) {
            // The same service is used for all three texts, so the setter has to judge the file as
            // it is now and not as it was at creation.
            f.write(path, kept);
            service->setCodexValue("model", std::string("o3"));
            QCOMPARE(Fixture::read(path), kept);
            const auto problem = service->editProblem(orvane::SessionKind::codex);
            QVERIFY(problem.has_value());
            // The message names the file by its full path. The second argument prints the actual
            // text if the check fails.
            QVERIFY2(problem->starts_with("Not saved: " + path), problem->c_str());
        }
        // The last file has "model" as a table, and neither that nor the refused "o3" is reported
        // as a value.
        QCOMPARE(service->codexValue("model"), std::nullopt);
        // Problems are kept per kind, so a Codex failure does not show up under Claude.
        QCOMPARE(service->editProblem(orvane::SessionKind::claude), std::nullopt);
        // Reloading clears the problem even though the file on disk is still the one that could
        // not be edited.
        service->reload();
        QCOMPARE(service->editProblem(orvane::SessionKind::codex), std::nullopt);
    }

    // --- Instruction files ------------------------------------------------------

    void instructionFilesByKind() {
        Fixture f;
        f.writeCache(60);
        auto service = f.service();
        orvane::Project project;
        // The trailing slash must not lead to a double slash in the joined paths.
        project.path = "/work/app/";
        QCOMPARE(service->globalInstructionsPath(SessionKind::codex), f.home + "/.codex/AGENTS.md");
        QCOMPARE(service->projectInstructionsPath(SessionKind::codex, project), std::string("/work/app/AGENTS.md"));
        // Codex is the exception; the other kinds listed here, shell and service included, share
        // Claude's file names.
        for (const SessionKind kind : {SessionKind::claude, SessionKind::gemini, SessionKind::shell, SessionKind::service}) {
            QCOMPARE(service->globalInstructionsPath(kind), f.home + "/.claude/CLAUDE.md");
            QCOMPARE(service->projectInstructionsPath(kind, project), std::string("/work/app/CLAUDE.md"));
        }
    }

    // --- Model lists -------------------------------------------------------------

    void modelsFallBackPerKind() {
        Fixture f;
        // The cache lists models for Claude alone, so the other kinds have to use their own
        // sources.
        f.writeCache(60, R"(,"limits":{})");
        auto service = f.service();
        QCOMPARE(service->models(SessionKind::claude), Strings{"claude-cached"});
        // With neither a catalogue entry nor a Codex cache file, the built-in list is used.
        QCOMPARE(service->models(SessionKind::codex), (Strings{"gpt-5.6-sol", "gpt-5.6-terra", "gpt-5.6-luna", "gpt-5.4-mini"}));
        // Written after the service was created and read without a reload.
        f.write(f.home + "/.codex/models_cache.json",
                R"({"models":[{"slug":"b","visibility":"list"},{"slug":"hidden","visibility":"hide"},)"
                R"({"slug":"a","visibility":"list"}]})");
        // The hidden model is left out and the file's order is kept, not sorted by name.
        QCOMPARE(service->models(SessionKind::codex), (Strings{"b", "a"}));
        QCOMPARE(service->models(SessionKind::gemini), Strings{});
    }

    // --- Catalogue -----------------------------------------------------------------

    void freshCacheMakesNoRequest() {
        Fixture f;
        f.writeCache(3600);
        auto service = f.service();
        QCOMPARE(service->modelCatalog().at("claude"), Strings{"claude-cached"});
        // The limits reach the shared table when the service is created, before any reload.
        QCOMPARE(f.windows->of(std::string("claude-cached")), 123);
        service->reload();
        // A fetch starts within reload or not at all.
        QVERIFY(!service->isFetchingCatalog());
        // Lets a request that was sent by mistake reach the server before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(f.server.requests(), 0);
    }

    // A day old, with no data folder yet: one GET; the answer fills memory,
    // the limits table and a new private models.json.
    void dayOldCacheFetchesOnceAndStores() {
        Fixture f;
        f.server.body = kDocument;
        // 86400 seconds is exactly one day, the age at which the cache already counts as stale.
        f.writeCache(86400);
        const std::string cache = f.data + "/models.json";
        auto service = f.service();  // exactly a day old: the fetch starts at once
        QSignalSpy changed(service.get(), &AgentConfigService::changed);
        // The data folder is gone before the answer comes: it is made again.
        QVERIFY(QDir(QString::fromStdString(f.root + "/data")).removeRecursively());
        service->reload();  // a load while the fetch waits asks nothing more
        QTRY_VERIFY(!service->isFetchingCatalog());
        // Holds one path although both the creation and the reload found a stale cache.
        QCOMPARE(f.server.paths, QStringList{QStringLiteral("/api.json")});
        // Newest release first, 2026 before 2025. The id ending in a date is left out of the list.
        QCOMPARE(service->modelCatalog().at("claude"), (Strings{"claude-new", "claude-mid"}));
        QCOMPARE(service->catalogFetchedAt(), std::optional<Date>(f.now));
        // The dated id still gets its limit, since a session may report that name even though the
        // list does not offer it.
        QCOMPARE(f.windows->of(std::string("claude-old-20240101")), 100000);
        QCOMPARE(f.windows->of(std::string("gpt-9")), 400000);
        // The old limit of 123 went when the new table replaced it, so an unknown Claude id now
        // gives 200000.
        QCOMPARE(f.windows->of(std::string("claude-cached")), 200000);
        QVERIFY(changed.size() >= 1);

        // The folder was removed above, so these modes belong to a folder and a file made anew.
        QCOMPARE(Fixture::mode(f.data), 0700);
        QCOMPARE(Fixture::mode(cache), 0600);
        const QByteArray stored = Fixture::read(cache);
        // Decoding the stored file shows that the next start can read what this one wrote.
        const auto decoded = orvane::CachedCatalogCodec::decode(std::string_view(stored.constData(), stored.size()));
        QVERIFY(decoded);
        QCOMPARE(decoded->models, service->modelCatalog());
        QCOMPARE(decoded->limits->at("claude-new"), 500000);
        // The time goes through a decimal number in the file, so it is compared to within a
        // millisecond and not exactly.
        QVERIFY(std::abs(orvane::secondsSince1970(decoded->fetchedAt) - orvane::secondsSince1970(f.now)) < 1e-3);

        // Fresh now: an hour later nothing is asked.
        f.now += std::chrono::hours(1);
        // The cache is now 3600 seconds old against a limit of 86400, so the count stays at one.
        service->reload();
        QVERIFY(!service->isFetchingCatalog());
        QCoreApplication::processEvents();
        QCOMPARE(f.server.requests(), 1);
    }

    void failedAnswersChangeNothingAndRetry() {
        for (const int status : {304, 500}) {
            Fixture f;
            f.server.status = status;
            // The body is a usable catalogue, so the status alone must make the service ignore it.
            f.server.body = kDocument;
            // 90000 seconds is 25 hours, an hour past the limit.
            f.writeCache(90000);
            // Read before the service exists, so any rewrite of the cache would show in the later
            // comparison.
            const QByteArray before = Fixture::read(f.data + "/models.json");
            auto service = f.service();
            QTRY_VERIFY(!service->isFetchingCatalog());
            QCOMPARE(f.server.requests(), 1);
            QCOMPARE(service->modelCatalog().at("claude"), Strings{"claude-cached"});
            QCOMPARE(f.windows->of(std::string("claude-cached")), 123);
            QCOMPARE(Fixture::read(f.data + "/models.json"), before);
            // The failure did not refresh the fetch time, so the cache is still stale and a reload
            // asks again.
            service->reload();
            QTRY_COMPARE(f.server.requests(), 2);
        }
    }

    void staleWhenMissingFromTheFutureOrEmpty() {
        {
            Fixture f;  // no cache at all
            // A failing answer keeps the catalogue empty, so the models checked below can only be
            // the built-in ones.
            f.server.status = 404;
            auto service = f.service();
            QTRY_COMPARE(f.server.requests(), 1);
            QCOMPARE(service->models(SessionKind::claude), (Strings{"fable", "opus", "sonnet", "haiku"}));
        }
        {
            Fixture f;  // a clock set back after the fetch
            f.server.status = 404;
            // Puts the fetch two hours ahead of the clock. Such an age is negative, and judged by
            // the day limit alone it would pass as fresh.
            f.writeCache(-7200);
            auto service = f.service();
            QTRY_COMPARE(f.server.requests(), 1);
        }
        {
            Fixture f;  // an empty catalogue, recent: no fetch, the built-in lists
            // Written by hand because `writeCache` always puts in a Claude model.
            f.write(f.data + "/models.json",
                    QByteArray(R"({"models":{},"fetchedAt":)") +
                        QByteArray::number(orvane::secondsSince2001(f.now) - 60, 'f', 3) + "}");
            auto service = f.service();
            QVERIFY(!service->isFetchingCatalog());
            QCoreApplication::processEvents();
            QCOMPARE(f.server.requests(), 0);
            QVERIFY(service->modelCatalog().empty());
            QCOMPARE(service->models(SessionKind::claude), (Strings{"fable", "opus", "sonnet", "haiku"}));
            // A cache without limits publishes none.
            QVERIFY(f.windows->table().empty());
        }
        {
            Fixture f;  // an answer without usable ids keeps the old catalogue
            // Its one id ends in a date, and such ids are not listed, so the answer is well-formed
            // but offers no model.
            f.server.body = R"({"anthropic":{"models":{"claude-x-20250101":{}}}})";
            f.writeCache(90000);
            auto service = f.service();
            QTRY_VERIFY(!service->isFetchingCatalog());
            QCOMPARE(f.server.requests(), 1);
            // The request succeeded, yet an empty result must not replace a list that still works.
            QCOMPARE(service->modelCatalog().at("claude"), Strings{"claude-cached"});
        }
    }
};

// The test class is declared in a .cpp file, so its moc file has to be included below, after the
// class.
ORVANE_APP_TEST(AgentConfigServiceTest);
#include "agent_config_service_test.moc"
