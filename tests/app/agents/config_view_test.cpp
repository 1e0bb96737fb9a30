// The configuration panel over the real agent configuration service in a
// temporary home with agent folders: tabs, chips and what they write, the
// memory and files rows with the editor, and the skills list.
#include "app/agents/config_view.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/agents/agent_config_service.hpp"
#include "app/agents/config_widgets.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/panel_frame.hpp"
#include "core/foundation/time.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// Chip texts in the order the view returns them, so comparing with a list checks the order as well
// as the set.
QStringList textsOf(const std::vector<OptionChip*>& chips) {
    QStringList out;
    for (OptionChip* chip : chips) out << chip->text();
    return out;
}

QStringList selectedOf(const std::vector<OptionChip*>& chips) {
    QStringList out;
    for (OptionChip* chip : chips)
        if (chip->isSelected()) out << chip->text();
    return out;
}

// Matches the whole text exactly, so "high" does not find "xhigh". The result is null when no chip
// has that text, and the callers hand it straight to a mouse click, so a test has to name a chip
// the current tab really shows.
OptionChip* chipNamed(const std::vector<OptionChip*>& chips, const char* name) {
    for (OptionChip* chip : chips)
        if (chip->text() == QLatin1String(name)) return chip;
    return nullptr;
}

// Builds a SKILL.md with its front matter. Both arguments are taken as UTF-8, so accented names
// survive, and the two-argument arg() fills both places in one pass, so a percent sign in the name
// cannot swallow the description.
QString skillFile(const char* name, const char* description) {
    return QStringLiteral("---\nname: %1\ndescription: %2\n---\nbody\n").arg(QString::fromUtf8(name), QString::fromUtf8(description));
}

}  // namespace

class ConfigViewTest : public QObject {
    Q_OBJECT
private:
    // Created once for the whole run and emptied between tests by init(). The store and the
    // service hold paths inside it, and the store's session callback asks for it again, so it has
    // to outlive both.
    std::optional<orvane::testing::TemporaryHome> home_;
    std::unique_ptr<AppStore> store_;
    std::unique_ptr<AgentConfigService> config_;
    // Folders passed to the view's reveal callback, recorded here in place of opening a file
    // manager.
    std::vector<QString> revealed_;

    QString path(const QString& name) const { return home_->path(name); }
    QString home() const { return path(QStringLiteral("home")); }
    QString homeFile(const char* relative) const { return home() + QLatin1Char('/') + QString::fromUtf8(relative); }
    QString stateFile() const { return path(QStringLiteral("data/Orvane/state.json")); }

    // A store confined to the temporary home: its data folder and session inputs come from there,
    // and it neither captures the login environment nor follows the application's state. The
    // session inputs are computed when asked for, through this, so the fixture must still be alive
    // then.
    std::unique_ptr<AppStore> makeStore() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(home()); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

    // Creates the folder on disk but does not register it; the test passes the returned path to
    // addProject() when it wants the project known.
    std::string project(const QString& name) {
        const QString folder = path(QStringLiteral("projects/") + name);
        QDir().mkpath(folder);
        return folder.toStdString();
    }

    // The view borrows the store and the service, so it must be gone before cleanup() resets them;
    // tests keep it in a local variable for that reason. It is tall enough to lay out the sections
    // without squeezing, and shown because visibility checks and layout need a shown window.
    std::unique_ptr<ConfigView> makeView() {
        ConfigViewOptions options;
        options.reveal = [this](const QString& folder) { revealed_.push_back(folder); };
        auto view = std::make_unique<ConfigView>(*store_, config_.get(), options);
        view->resize(900, 1400);
        view->show();
        return view;
    }

    // A file that cannot be opened reads as "<missing>", which keeps it distinct from an empty
    // file in a comparison.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The panel's skills fixture: personal, project and three plugins.
    void writeSkills(const std::string& projectFolder) {
        using orvane::testing::writeFile;
        // The skill names are chosen for the search cases: the accented one lives in a folder
        // spelled without the accent, so a hit on the folder name would show up as a wrong result.
        writeFile(homeFile(".claude/skills/deploy/SKILL.md"), skillFile("Deploy", "Ship it").toUtf8());
        writeFile(QString::fromStdString(projectFolder) + QStringLiteral("/.claude/skills/cafe/SKILL.md"),
                  skillFile("caf\xC3\xA9 tools", "").toUtf8());
        // Folder, skill name and description. With the personal and the project skill these four
        // make the total of 6 the tests expect. They are listed out of order and in mixed case, so
        // the sorted headers (Alpha, acme, beta, zeta) prove the panel orders them itself,
        // capitals first.
        const char* plugins[][3] = {{"acme", "x", "Personal helper"}, {"Alpha", "Lint", ""}, {"zeta", "Zed", ""},
                                    {"beta", "b", ""}};
        for (const auto& p : plugins)
            writeFile(homeFile(".claude/plugins/cache/market/") + QString::fromUtf8(p[0]) + QStringLiteral("/skills/") +
                          QString::fromUtf8(p[1]) + QStringLiteral("/SKILL.md"),
                      skillFile(p[1], p[2]).toUtf8());
    }

    // One "group/name" entry per visible row, using the group's key rather than the title its
    // header shows: "Perso/Deploy" sits under the header "Personal".
    static QStringList shownSkills(SkillsPanel* panel) {
        QStringList out;
        for (SkillRow* row : panel->rows()) out << QString::fromStdString(row->skill().group + "/" + row->skill().name);
        return out;
    }
    // Title and count joined, as in "Personal=1", so one comparison covers the order, the wording
    // and the numbers.
    static QStringList headerTitles(SkillsPanel* panel) {
        QStringList out;
        for (SkillGroupHeader* h : panel->groupHeaders()) out << h->title() + QLatin1Char('=') + QString::number(h->count());
        return out;
    }
    // Carries out pending deleteLater() calls at once. Direct calls from a test do not return to
    // the event loop, so replaced widgets would otherwise linger; after this, widget pointers
    // taken earlier may dangle and have to be fetched again.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }
    void init() {
        // The temporary home is shared by the tests, so settings, skills, project folders and the
        // saved state of the previous one are removed before a new store is built; otherwise its
        // projects could reappear.
        QDir(home()).removeRecursively();
        QDir(path(QStringLiteral("projects"))).removeRecursively();
        QFile::remove(stateFile());
        QDir().mkpath(home());
        revealed_.clear();
        // A fresh catalogue cache: no fetch leaves the machine.
        const Date now = dateFromSeconds(1'800'000'000);
        // The cached catalogue gives the Claude model chips their known values, opus-x and
        // sonnet-y. Its fetch time is the same instant the service's clock returns below, so its
        // age is zero. Fixed notation matters here: the default format keeps six significant
        // digits and would round the seconds.
        const QString cache = path(QStringLiteral("data/Orvane/models.json"));
        orvane::testing::writeFile(cache, QByteArray(R"({"models":{"claude":["opus-x","sonnet-y"]},"fetchedAt":)") +
                                               QByteArray::number(secondsSince2001(now), 'f', 3) + "}");
        store_ = makeStore();
        // The clock is frozen at now, which keeps the cache's age at zero however long the test
        // takes.
        config_ = std::make_unique<AgentConfigService>(AgentConfigService::Options{
            path(QStringLiteral("data/Orvane")).toStdString(), home().toStdString(), QUrl(), [now] { return now; }});
    }
    void cleanup() {
        // Widgets still waiting for deletion go first, while the service and store they may refer
        // to exist; then the service, then the store.
        settle();
        config_.reset();
        store_.reset();
    }

    // Each opening starts on Claude with an empty search and folded groups,
    // and reloads for the selected project (its skills come with it).
    void eachOpeningStartsFreshAndReloadsForTheProject() {
        const std::string shop = project(QStringLiteral("shop"));
        writeSkills(shop);
        // The other project is added first and has no skills of its own. Using it by mistake would
        // give 5 skills instead of 6, so the count below shows that the selection decides.
        store_->addProject(project(QStringLiteral("other")));
        const Project shopProject = *store_->addProject(shop);
        store_->selectProject(shopProject.id);
        {
            // The inner scope destroys this view, so the one made after it is a new opening and
            // not a return to the same panel.
            auto view = makeView();
            QCOMPARE(view->tab(), SessionKind::claude);
            QVERIFY(view->pill(SessionKind::claude)->isSelected());
            QCOMPARE(view->skillsPanel()->skills().size(), std::size_t(6));
            view->skillsPanel()->searchField()->setText(QStringLiteral("x"));
            QTest::mouseClick(view->pill(SessionKind::codex), Qt::LeftButton);
            QCOMPARE(view->tab(), SessionKind::codex);
            // Codex has no skills section, so the panel is null there. Ask the view for it again
            // after a tab change instead of keeping the pointer.
            QVERIFY(view->skillsPanel() == nullptr);
            // The search survives a visit to the other tab.
            QTest::mouseClick(view->pill(SessionKind::claude), Qt::LeftButton);
            QCOMPARE(view->skillsPanel()->query(), QStringLiteral("x"));
        }
        auto view = makeView();
        QCOMPARE(view->tab(), SessionKind::claude);
        QCOMPARE(view->skillsPanel()->query(), QString());
        for (SkillGroupHeader* h : view->skillsPanel()->groupHeaders()) QVERIFY(!h->isUnfolded());
    }

    void withProjectsButNoneSelectedTheFirstIsUsed() {
        const std::string first = project(QStringLiteral("first"));
        writeSkills(first);
        store_->addProject(first);
        store_->addProject(project(QStringLiteral("second")));
        QVERIFY(store_->selectedProject() == nullptr);
        auto view = makeView();
        // Six skills include the one in the first project's folder; the second project would give
        // 5.
        QCOMPARE(view->skillsPanel()->skills().size(), std::size_t(6));
        const auto rows = view->memoryRows();
        // The global row comes first and the project's row second, an order the other tests index
        // by as well.
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[1]->title(), QStringLiteral("Project first"));
        QCOMPARE(rows[1]->path(), QString::fromStdString(first) + QStringLiteral("/CLAUDE.md"));
    }

    void chipsAreExactAndWriteTheirSetting() {
        // The stored "High" differs from the chip "high" only in case. Matching is exact, so no
        // effort chip is selected at first, and the unrelated theme key is there to show that a
        // write leaves it alone.
        orvane::testing::writeFile(homeFile(".claude/settings.json"), R"({"effortLevel":"High","theme":"dark"})");
        auto view = makeView();
        QCOMPARE(textsOf(view->chips("config.model")), (QStringList{"opus-x", "sonnet-y"}));
        QCOMPARE(textsOf(view->chips("config.effort")), (QStringList{"low", "medium", "high", "xhigh", "max"}));
        QCOMPARE(textsOf(view->chips("config.permissions")),
                 (QStringList{"default", "acceptEdits", "plan", "bypassPermissions"}));
        QVERIFY(selectedOf(view->chips("config.effort")).isEmpty());
        QCOMPARE(view->footerNote()->text(),
                 QStringLiteral("Written to ~/.claude/settings.json \u2014 applied to new sessions."));

        // The chips are looked up anew for each click and check, since a write may replace them.
        QTest::mouseClick(chipNamed(view->chips("config.effort"), "high"), Qt::LeftButton);
        QJsonObject written = orvane::testing::readJsonObject(homeFile(".claude/settings.json"));
        QCOMPARE(written.value(QStringLiteral("effortLevel")).toString(), QStringLiteral("high"));
        // The setting is stored under effortLevel; the chip group's own name, config.effort, must
        // not leak into the file as a key.
        QVERIFY(!written.contains(QStringLiteral("effort")));
        QCOMPARE(written.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
        QCOMPARE(selectedOf(view->chips("config.effort")), QStringList{"high"});
        settle();

        // The selected chip takes the setting away.
        QTest::mouseClick(chipNamed(view->chips("config.effort"), "high"), Qt::LeftButton);
        written = orvane::testing::readJsonObject(homeFile(".claude/settings.json"));
        QVERIFY(!written.contains(QStringLiteral("effortLevel")));
        QVERIFY(selectedOf(view->chips("config.effort")).isEmpty());

        QTest::mouseClick(chipNamed(view->chips("config.model"), "sonnet-y"), Qt::LeftButton);
        QCOMPARE(orvane::testing::readJsonObject(homeFile(".claude/settings.json")).value(QStringLiteral("model")),
                 QJsonValue(QStringLiteral("sonnet-y")));

        // Codex: its own lists, and the approval written at the file's head.
        orvane::testing::writeFile(homeFile(".codex/config.toml"), "model = \"gpt-x\"\n\n[profiles.a]\nmodel = \"o\"\n");
        QTest::mouseClick(view->pill(SessionKind::codex), Qt::LeftButton);
        QCOMPARE(textsOf(view->chips("config.effort")), (QStringList{"low", "medium", "high", "xhigh", "max", "ultra"}));
        QCOMPARE(textsOf(view->chips("config.approvals")), (QStringList{"untrusted", "on-failure", "on-request", "never"}));
        // An unknown group gives an empty list, not a failure: permissions belong to Claude,
        // approvals to Codex.
        QVERIFY(view->chips("config.permissions").empty());
        QCOMPARE(view->footerNote()->text(),
                 QStringLiteral("Written to ~/.codex/config.toml \u2014 applied to new sessions."));
        QTest::mouseClick(chipNamed(view->chips("config.approvals"), "on-request"), Qt::LeftButton);
        const QByteArray toml = read(homeFile(".codex/config.toml"));
        // The position is part of the meaning: in TOML a key after a table header belongs to that
        // table, so appending approval_policy at the end would put it inside profiles.a.
        QVERIFY2(toml.startsWith("approval_policy = \"on-request\"\n"), toml);
        QVERIFY(toml.contains("[profiles.a]\nmodel = \"o\""));
        QCOMPARE(selectedOf(view->chips("config.approvals")), QStringList{"on-request"});
    }

    // A change the file cannot take whole is not written, and the footer says why.
    void aRefusedEditIsExplainedInTheFooter() {
        const QByteArray repeated = "model = \"a\"\nmodel = \"b\"\n";
        orvane::testing::writeFile(homeFile(".codex/config.toml"), repeated);
        auto view = makeView();
        QTest::mouseClick(view->pill(SessionKind::codex), Qt::LeftButton);
        QTest::mouseClick(chipNamed(view->chips("config.approvals"), "never"), Qt::LeftButton);
        // Byte for byte the same file: a refused edit must leave no partial change.
        QCOMPARE(read(homeFile(".codex/config.toml")), repeated);
        const QString note = view->footerNote()->text();
        QVERIFY2(note.startsWith(QStringLiteral("Not saved: ") + homeFile(".codex/config.toml")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("line 2")), qPrintable(note));
        settle();

        // The file is corrected from outside while the view stays open. The next click has to work
        // from the new contents, and its success must replace the refusal with the usual note.
        orvane::testing::writeFile(homeFile(".codex/config.toml"), "model = \"a\"\n");
        QTest::mouseClick(chipNamed(view->chips("config.approvals"), "never"), Qt::LeftButton);
        QCOMPARE(view->footerNote()->text(),
                 QStringLiteral("Written to ~/.codex/config.toml \u2014 applied to new sessions."));
    }

    // The chips wrap onto further rows when the panel is narrow.
    void chipsWrapInANarrowPanel() {
        auto view = makeView();
        // Counts the rows by collecting the distinct top edges of the chips in the view's
        // coordinates: four chips at one height give 1, two heights give 2. Events are processed
        // first so that a pending layout is applied.
        auto rowsOf = [&] {
            QCoreApplication::processEvents();
            std::set<int> tops;
            for (OptionChip* chip : view->chips("config.permissions")) tops.insert(chip->mapTo(view.get(), QPoint()).y());
            return tops.size();
        };
        QCOMPARE(rowsOf(), std::size_t(1));
        view->resize(330, 1400);
        // Retried because the new width reaches the chips through later layout events; rowsOf()
        // measures again on each attempt.
        QTRY_VERIFY(rowsOf() >= 2);
        // Nothing overlaps what follows: the row is as tall as its chips.
        OptionChip* last = view->chips("config.permissions").back();
        // Compares the last chip's bottom edge with the footer's top edge, both in the view's
        // coordinates. A row that kept its one-line height after wrapping would fail here.
        QVERIFY(last->mapTo(view.get(), QPoint(0, last->height())).y() <= view->footerNote()->mapTo(view.get(), QPoint()).y());
    }

    void memoryAndFilesRows() {
        // The percent sign checks that the name reaches the row title unchanged when it is put
        // into text.
        store_->addProject(project(QStringLiteral("50% off")));
        auto view = makeView();
        auto rows = view->memoryRows();
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0]->title(), QStringLiteral("Global \u2014 applies everywhere"));
        QCOMPARE(rows[1]->title(), QStringLiteral("Project 50% off"));
        QCOMPARE(view->settingsFileRow()->title(), QStringLiteral("settings.json"));
        QStringList titles;
        for (QLabel* t : view->sectionTitles()) titles << t->text();
        // With no skills the section is still present and counts 0; on Codex below it is absent,
        // which moves FILES up to third place.
        QCOMPARE(titles, (QStringList{"QUICK SETTINGS", "MEMORY \u00b7 CLAUDE.md", "INSTALLED SKILLS \u00b7 0", "FILES"}));

        QTest::mouseClick(view->pill(SessionKind::codex), Qt::LeftButton);
        titles.clear();
        for (QLabel* t : view->sectionTitles()) titles << t->text();
        QCOMPARE(titles, (QStringList{"QUICK SETTINGS", "MEMORY \u00b7 AGENTS.md", "FILES"}));
        QCOMPARE(view->settingsFileRow()->title(), QStringLiteral("config.toml"));
        FileRow* global = view->memoryRows()[0];
        QCOMPARE(global->path(), homeFile(".codex/AGENTS.md"));
        // init() emptied the home, so the file does not exist yet and the row offers to create it.
        QVERIFY(!global->fileExists());
        QCOMPARE(global->symbol(), QStringLiteral("doc.badge.plus"));
        QCOMPARE(global->actionText(), QStringLiteral("Create"));

        QTest::mouseClick(global, Qt::LeftButton);
        FileEditorSheet* sheet = view->editorSheet();
        QVERIFY(sheet != nullptr);
        // Shortcuts normally act only in the active window, so the test waits for the sheet before
        // it sends Ctrl+S and Escape.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QCOMPARE(sheet->editor()->toPlainText(), QString());
        QTest::keyClicks(sheet->editor(), QStringLiteral("Be brief."));
        QTest::keyClick(sheet->editor(), Qt::Key_S, Qt::ControlModifier);
        // Saved while the sheet is still open, and exactly as typed, with no newline added at the
        // end.
        QCOMPARE(read(homeFile(".codex/AGENTS.md")), QByteArray("Be brief."));
        QTest::keyClick(sheet->editor(), Qt::Key_Escape);
        // Closing finishes through the event loop, so this is retried. The row is fetched again
        // afterwards, as the old pointer may belong to a replaced widget.
        QTRY_VERIFY(view->editorSheet() == nullptr);
        global = view->memoryRows()[0];
        QVERIFY(global->fileExists());
        QCOMPARE(global->symbol(), QStringLiteral("doc.text"));
        QCOMPARE(global->actionText(), QStringLiteral("Edit"));

        // No project: the global row alone.
        store_->removeProject(store_->projects().front().id);
        // Destroys the old view before opening the next, so the single row comes from a fresh load
        // without a project.
        view.reset();
        settle();
        view = makeView();
        QCOMPARE(view->memoryRows().size(), std::size_t(1));
    }

    // What the editor writes into Claude's settings is what the chips show
    // once it closes, and a chip then edits that, not a stale copy.
    void editedClaudeSettingsReachTheChips() {
        auto view = makeView();
        QTest::mouseClick(view->settingsFileRow(), Qt::LeftButton);
        FileEditorSheet* sheet = view->editorSheet();
        // The pointer was taken once above; what is retried is the sheet becoming visible.
        QTRY_VERIFY(sheet != nullptr && sheet->isVisible());
        sheet->editor()->setPlainText(QStringLiteral("{\"permissions\": {\"defaultMode\": \"plan\"}, \"keep\": 1}"));
        // save() reports success and leaves the sheet open; reject() then closes it, and the view
        // picks up the new contents after that.
        QVERIFY(sheet->save());
        sheet->reject();
        QTRY_VERIFY(view->editorSheet() == nullptr);
        QCOMPARE(selectedOf(view->chips("config.permissions")), QStringList{"plan"});
        QTest::mouseClick(chipNamed(view->chips("config.effort"), "low"), Qt::LeftButton);
        const QJsonObject written = orvane::testing::readJsonObject(homeFile(".claude/settings.json"));
        // The keep entry existed only in the editor's text. Finding it next to the new effortLevel
        // shows that the chip edited the saved file and did not write back what was loaded at
        // opening.
        QCOMPARE(written.value(QStringLiteral("keep")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("effortLevel")).toString(), QStringLiteral("low"));
    }

    void skillsSearchAndGroups() {
        const std::string acme = project(QStringLiteral("acme-app"));
        writeSkills(acme);
        store_->addProject(acme);
        auto view = makeView();
        SkillsPanel* panel = view->skillsPanel();
        QCOMPARE(view->sectionTitles()[2]->text(), QStringLiteral("INSTALLED SKILLS \u00b7 6"));
        QCOMPARE(headerTitles(panel), (QStringList{"Personal=1", "Project=1", "Alpha=1", "acme=1", "beta=1", "zeta=1"}));
        // All groups start folded, so there are headers but no rows. The empty line stays away
        // because skills do exist.
        QVERIFY(panel->rows().empty());
        QVERIFY(panel->emptyLine() == nullptr);

        // Unfold two groups by hand.
        auto header = [&](const char* group) -> SkillGroupHeader* {
            for (SkillGroupHeader* h : panel->groupHeaders())
                if (h->group() == QLatin1String(group)) return h;
            return nullptr;
        };
        QTest::mouseClick(header("Perso"), Qt::LeftButton);
        settle();
        QTest::mouseClick(header("beta"), Qt::LeftButton);
        settle();
        QCOMPARE(shownSkills(panel), (QStringList{"Perso/Deploy", "beta/b"}));

        struct Case {
            const char* query;
            QStringList shown;
        };
        // "perso" finds Deploy through its group key Perso and x through its description "Personal
        // helper". "Personal" finds x alone, so the translated header title is not searched. The
        // upper-case accented query finds the lower-case name, so case is ignored for accented
        // letters too.
        const Case cases[] = {
            {"perso", {"Perso/Deploy", "acme/x"}},
            {"Personal", {"acme/x"}},
            {"CAF\xC3\x89", {"Projet/caf\xC3\xA9 tools"}},
        };
        for (const auto& c : cases) {
            QTest::keyClicks(panel->searchField(), QString::fromUtf8(c.query));
            settle();
            QCOMPARE(shownSkills(panel), c.shown);
            // While a search is active the groups left are forced open and their headers disabled,
            // so no match is hidden and a click cannot alter the remembered folding.
            for (SkillGroupHeader* h : panel->groupHeaders()) {
                QVERIFY(h->isUnfolded());
                QVERIFY(!h->isEnabled());
            }
            QVERIFY(panel->clearButton()->isVisible());
            // Clearing here also gives the next case an empty field; keyClicks() adds to the text
            // already there.
            QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
            settle();
        }
        QCOMPARE(headerTitles(panel), (QStringList{"Personal=1", "Project=1", "Alpha=1", "acme=1", "beta=1", "zeta=1"}));
        // Clearing brings back the user's folding.
        QCOMPARE(shownSkills(panel), (QStringList{"Perso/Deploy", "beta/b"}));
        QVERIFY(!panel->clearButton()->isVisible());

        // Accents count: "cafe" does not match the accented name, and the skill's folder, which is
        // spelled that way, is not searched.
        QTest::keyClicks(panel->searchField(), QStringLiteral("cafe"));
        settle();
        QVERIFY(panel->groupHeaders().empty());
        QVERIFY(panel->emptyLine() != nullptr);
        QCOMPARE(panel->emptyLine()->text(), QStringLiteral("No results for \u201ccafe\u201d"));
        // The line repeats what the user typed, so it must be plain text or a query with tags
        // would be rendered as markup.
        QCOMPARE(panel->emptyLine()->textFormat(), Qt::PlainText);
        // The total stays in the title.
        QCOMPARE(view->sectionTitles()[2]->text(), QStringLiteral("INSTALLED SKILLS \u00b7 6"));
    }

    // With no skills at all, the hint on where to get some takes precedence over "No results",
    // whatever is typed.
    void noSkillsKeepsItsLineWhileTyping() {
        auto view = makeView();
        SkillsPanel* panel = view->skillsPanel();
        const QString line = QStringLiteral("No skills detected \u2014 head to Radar to install some.");
        QCOMPARE(panel->emptyLine()->text(), line);
        QTest::keyClicks(panel->searchField(), QStringLiteral("zz"));
        settle();
        QCOMPARE(panel->emptyLine()->text(), line);
    }

    // One description line, four while hovered, and the folder button only
    // then, which reveals the skill's folder.
    void skillRowHover() {
        // The description is 12 repeats of 60 letters plus " word", 65 characters each and 780 in
        // all: too long for four lines at this width, so both the limit of one line and that of
        // four are reached.
        orvane::testing::writeFile(homeFile(".claude/skills/long/SKILL.md"),
                                   skillFile("Long", QString(60, QLatin1Char('w')).append(QStringLiteral(" word")).repeated(12).toUtf8().constData()).toUtf8());
        // A name with tags must be shown literally, and an empty description must give no
        // description widget at all.
        orvane::testing::writeFile(homeFile(".claude/skills/bare/SKILL.md"), skillFile("<b>Bare</b>", "").toUtf8());
        auto view = makeView();
        view->resize(700, 1400);
        SkillsPanel* panel = view->skillsPanel();
        // Both skills are personal, so there is a single header; unfolding it creates the two
        // rows.
        QTest::mouseClick(panel->groupHeaders()[0], Qt::LeftButton);
        settle();
        // Lets the layout give the new rows their width, on which the number of description lines
        // depends.
        QCoreApplication::processEvents();
        const auto rows = panel->rows();
        QCOMPARE(rows.size(), std::size_t(2));
        SkillRow* bare = rows[0];
        SkillRow* row = rows[1];
        QCOMPARE(row->skill().name, std::string("Long"));
        QVERIFY(bare->descriptionText() == nullptr);
        QCOMPARE(bare->findChild<QLabel*>(QStringLiteral("skillName"))->textFormat(), Qt::PlainText);

        QCOMPARE(row->descriptionText()->shownLines(), 1);
        QVERIFY(!row->revealButton()->isVisible());
        // The enter and leave events are sent by hand, so the result does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->isHovering());
        QVERIFY(row->revealButton()->isVisible());
        QTRY_COMPARE(row->descriptionText()->shownLines(), 4);
        QTest::mouseClick(row->revealButton(), Qt::LeftButton);
        // The recorded path is the folder that holds SKILL.md, not the file, and one click reports
        // it once.
        QCOMPARE(revealed_, std::vector<QString>{homeFile(".claude/skills/long")});
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->revealButton()->isVisible());
        QCOMPARE(row->descriptionText()->shownLines(), 1);
    }

    // Before the window's first show there is no service: a frame and tabs.
    void withoutAServiceOnlyTheFrame() {
        // A null service is a valid state: the tabs exist and can be switched, but no section is
        // built on either of them.
        ConfigView view(*store_, nullptr);
        view.show();
        QVERIFY(view.pill(SessionKind::claude) != nullptr);
        QVERIFY(view.sectionTitles().empty());
        QVERIFY(view.skillsPanel() == nullptr);
        QTest::mouseClick(view.pill(SessionKind::codex), Qt::LeftButton);
        QVERIFY(view.sectionTitles().empty());
    }
};

ORVANE_APP_TEST(ConfigViewTest);
#include "config_view_test.moc"
