/*
 * Feeds hand-made cost summaries to a CostView and reads the result back from its widgets, which
 * are found by type and object name. CannedCost passes a summary on through publish() and merely
 * counts refreshes, so no scan or fetch takes part. show() publishes first and builds the view
 * after, which makes the given summary its opening state; a later publish() reaches a view that is
 * already open. Store and service are made anew for each test, while the temporary home is shared.
 */
#include "app/usage/cost_view.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/usage/cost_cards.hpp"
#include "app/usage/cost_service.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;
using CostService::CostSlice;
using CostService::CostSummary;

namespace {

// A service in a state the test sets; a refresh only counts.
class CannedCost : public CostService::Service {
public:
    // The overridden refresh() neither scans nor fetches, so the home and the address here just
    // fill the options.
    explicit CannedCost(const QString& data)
        : Service({data.toStdString(), "/nonexistent", QUrl(QStringLiteral("http://127.0.0.1:9")), {}, {}}) {}
    void refresh() override { ++refreshes; }
    using Service::publish;
    // Goes up by one per refresh() call. A test that checks it sets it back to 0 before it builds
    // a view.
    int refreshes = 0;
};

CostSlice slice(std::string key, double cost, std::string label = {}) {
    CostSlice s;
    // The label has to be set before the key is moved away on the next line, or a slice without
    // its own label would end up with an empty one. The usage is fixed at 1200 + 300 = 1500
    // tokens.
    s.label = label.empty() ? key : std::move(label);
    s.key = std::move(key);
    s.cost = cost;
    s.usage = {1200, 300, 0, 0};
    return s;
}

// Puts both weekly amounts in the input part and adds one model that carries the whole week. That
// one model is enough for the view to show its dashboard.
CostSummary withModels(double week = 10, double previous = 0) {
    CostSummary s;
    s.week.input = week;
    s.previousWeek.input = previous;
    s.models.push_back(slice("m1", week));
    return s;
}

// The texts of the labels under `root` whose object name is `name` (any when
// empty), symbols left out.
QStringList texts(const QWidget* root, const QString& name = {}) {
    // Searches all levels below `root`, but not `root` itself. The texts keep the order of the
    // search, so callers can compare whole lists.
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!name.isEmpty() && label->objectName() != name) continue;
        // An elided label may display a shortened text, depending on its width. Reading the full
        // text keeps the checks independent of the layout.
        const auto* elided = qobject_cast<const CostElidedLabel*>(label);
        const QString text = elided != nullptr ? elided->fullText() : label->text();
        if (!text.isEmpty()) out << text;  // not a symbol
    }
    return out;
}

// Finds widgets of type W with exactly this object name, at any depth. Tests index the result as
// rows from top to bottom.
template <class W>
QList<W*> named(const QWidget* root, const char* name) {
    QList<W*> out;
    for (W* w : root->findChildren<W*>()) {
        if (w->objectName() == QLatin1String(name)) out << w;
    }
    return out;
}

}  // namespace

class CostViewTest : public QObject {
    Q_OBJECT
private:
    // Optional because it is created in initTestCase(), not with the test object. path()
    // dereferences it, so it may be called from then until cleanupTestCase().
    std::optional<orvane::testing::TemporaryHome> home_;
    std::unique_ptr<AppStore> store_;
    std::unique_ptr<CannedCost> cost_;

    QString path(const char* name) const { return home_->path(name); }

    // The view takes the store and the service by reference and has to be destroyed before them.
    // Holding it in a local of the test does that, as cleanup() runs after the test has returned.
    std::unique_ptr<CostView> show(const CostSummary& summary, bool indexing = false, bool pricingMissing = false) {
        cost_->publish(indexing, summary, pricingMissing);
        auto view = std::make_unique<CostView>(*store_, *cost_);
        view->resize(900, 1400);
        view->show();
        return view;
    }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
        // The tests compare literal English texts, so the language must not come from the machine.
        L10n::setLanguage(AppLanguage::en);
    }
    void cleanupTestCase() {
        home_.reset();
    }
    void init() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        // The path is worked out when the store calls this, not here, so home_ has to be alive at
        // that time.
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store_ = std::make_unique<AppStore>(s);
        cost_ = std::make_unique<CannedCost>(path("data/Orvane"));
    }
    void cleanup() {
        cost_.reset();
        store_.reset();
    }

    // Models decide: the dashboard whenever there are some, else indexing
    // or empty by the flag. Shown once, the panel asks for one refresh.
    void theStateFollowsModelsAndIndexing() {
        struct Case {
            bool models, indexing;
            const char* shown;
        };
        // The third case is the telling one: with models present, indexing is ignored and the
        // dashboard stays.
        for (const Case c : {Case{false, true, "costIndexing"}, Case{false, false, "costEmpty"},
                             Case{true, true, "costDashboard"}, Case{true, false, "costDashboard"}}) {
            // The view of the previous round has already raised the count, and the check below
            // expects exactly 1.
            cost_->refreshes = 0;
            auto view = show(c.models ? withModels() : CostSummary{}, c.indexing);
            int found = 0;
            // Looks for all three states, so a leftover of another state fails the test even when
            // the right one is there.
            for (const char* name : {"costIndexing", "costEmpty", "costDashboard"}) {
                const int n = static_cast<int>(named<QWidget>(view.get(), name).size());
                QCOMPARE(n, qstrcmp(name, c.shown) == 0 ? 1 : 0);
                found += n;
            }
            QCOMPARE(found, 1);
            QCOMPARE(cost_->refreshes, 1);
            // The header stays above every state.
            QVERIFY(texts(view.get()).contains(QStringLiteral("Cost")));
        }
        // A publication replaces the state in place.
        auto view = show(CostSummary{}, true);
        cost_->publish(false, withModels(), false);
        QCOMPARE(named<QWidget>(view.get(), "costDashboard").size(), 1);
        // No event is processed between the publication and this check. The old state must leave
        // the widget tree at once; a deletion left to the event loop would still be found here.
        QCOMPARE(named<QWidget>(view.get(), "costIndexing").size(), 0);
    }

    void thePillShowsAChangeOfFivePercentOrMore() {
        struct Case {
            double previous;
            const char* text;  // none: no pill
            bool up;
        };
        // Changes are relative to the previous week. From 9.6 to 10 is about 4.2%, too small for a
        // pill; from 8 it is 2 / 8 = 25% up; from 12.5 it is 2.5 / 12.5 = 20% down. A previous
        // week of 0 gives no ratio, so there is no pill.
        for (const Case c : {Case{9.6, nullptr, false}, Case{8, "25%", true}, Case{12.5, "20%", false},
                             Case{0, nullptr, false}}) {
            auto view = show(withModels(10, c.previous));
            const auto pills = named<CostDeltaPill>(view.get(), "costPill");
            if (c.text == nullptr) {
                QCOMPARE(pills.size(), 0);
                continue;
            }
            QCOMPARE(pills.size(), 1);
            // The text has no sign: "20%" stands for a fall, and the direction is in isUp() and
            // the colour.
            QCOMPARE(pills.front()->text(), QString::fromUtf8(c.text));
            QCOMPARE(pills.front()->isUp(), c.up);
            // Rising costs are amber and falling ones green.
            QCOMPARE(pills.front()->tint(), qColor(c.up ? Theme::amber : Theme::green));
            QVERIFY(texts(pills.front()).contains(QStringLiteral("vs last week")));
        }
    }

    void amountsAndTokens() {
        // Less than a cent but not nothing: rounding would print $0.00, so such an amount gets its
        // own text.
        CostSummary s = withModels(0.004);
        s.week.output = 0;
        auto view = show(s);
        QCOMPARE(texts(view.get(), QStringLiteral("costTotal")), QStringList{QStringLiteral("<$0.01")});
        QVERIFY(texts(view.get()).contains(QStringLiteral("1,500 tokens")));
        // The hero names the week once.
        QCOMPARE(texts(view.get()).count(QStringLiteral("This week")), 1);
    }

    void projectRowsMatchTheStoresProjects() {
        // "/p/ap" is a leading part of the text "/p/app/sub" but not a folder above it. Matching
        // therefore has to respect whole folder names, not just compare characters.
        for (const char* folder : {"/p/app", "/p/ap"}) QVERIFY(store_->addProject(folder));
        store_->renameProject(store_->projects()[0].id, "Shop");
        CostSummary s = withModels();
        s.projects.push_back(slice("/p/app/sub", 10, "sub"));
        // With the row before it this makes eight projects, as many as are listed. The ninth,
        // added next, goes into the summary row.
        for (int i = 0; i < 7; ++i) s.projects.push_back(slice("/q/" + std::to_string(i), 5));
        s.projects.push_back(slice("/q/nine", 0));  // 9th, cost 0
        auto view = show(s);

        const auto rows = named<QWidget>(view.get(), "costProjectRow");
        QCOMPARE(rows.size(), 8);
        const auto bars = view->findChildren<CostShareBar*>();
        QCOMPARE(bars.size(), 8);
        // The folder inside /p/app takes that project's name and colour; /p/ap matches nothing.
        QVERIFY(texts(rows[0]).contains(QStringLiteral("Shop")));
        // The first project's cost sets the scale, so its bar has the full width of 168. The next
        // one costs 5 against 10 and gets 168 × 5 / 10 = 84.
        QCOMPARE(bars[0]->fillWidth(), 168.0);
        QCOMPARE(bars[0]->color(), qColor(color(store_->projects()[0])));
        QVERIFY(texts(rows[1]).contains(QStringLiteral("/q/0")));
        QCOMPARE(bars[1]->fillWidth(), 84.0);
        // A folder outside the store's projects keeps its own label and takes the neutral colour.
        QCOMPARE(bars[1]->color(), qColor(Theme::textSecondary));
        const auto more = named<QWidget>(view.get(), "costProjectsMore");
        QCOMPARE(more.size(), 1);
        QCOMPARE(texts(more.front()), (QStringList{QStringLiteral("1 more"), QStringLiteral("$0.00")}));

        // Exactly eight: no summary row; a first row of 0 makes every bar 3.
        s.projects.resize(8);
        // With the first row at 0 there is no scale to divide by, and the bars fall back to their
        // smallest width.
        for (auto& p : s.projects) p.cost = 0;
        // The old view is still alive while show() publishes and builds the new one, so it
        // receives this summary too before the assignment destroys it.
        view = show(s);
        QCOMPARE(named<QWidget>(view.get(), "costProjectsMore").size(), 0);
        for (const CostShareBar* bar : view->findChildren<CostShareBar*>()) QCOMPARE(bar->fillWidth(), 3.0);
    }

    void modelAndSessionRows() {
        CostSummary s = withModels();
        // Together with "m1" this makes nine models, one more than the eight rows expected below.
        for (int i = 0; i < 8; ++i) s.models.push_back(slice("model-" + std::to_string(i), 1));
        // Index 3 is "model-2", since "m1" comes first, and lies within the visible rows. The mark
        // on the slice and the entry in unpricedModels are set together, to keep the summary
        // consistent.
        s.models[3].priced = false;
        s.models[3].cost = 0;
        s.unpricedModels = {s.models[3].key};
        // One session over the limit of 20, which also brings out the singular in "+1 more
        // session".
        for (int i = 0; i < 21; ++i) {
            CostSlice row = slice("/t/" + std::to_string(i) + ".jsonl", 1, "Title " + std::to_string(i));
            // Row 0 repeats its title as the detail. Row 1 has a known kind and the others an
            // unknown one, to compare the colours of the dots.
            row.detail = i == 0 ? row.label : "proj";
            row.kind = i == 1 ? "codex" : "nonsense";
            s.sessions.push_back(row);
        }
        // Markup in the title and in the path, which the view shows in two different ways: the
        // title as plain text, the path in a tooltip.
        s.sessions[2].label = "<b>bold</b>";
        s.sessions[2].key = "/t/<i>2</i>.jsonl";
        auto view = show(s);

        QCOMPARE(named<QWidget>(view.get(), "costModelRow").size(), 8);
        const auto noPrice = named<QLabel>(view.get(), "costNoPrice");
        QCOMPARE(noPrice.size(), 1);
        QCOMPARE(noPrice.front()->text(), QStringLiteral("No public price"));
        QCOMPARE(noPrice.front()->palette().color(QPalette::WindowText), qColor(Theme::amber));

        const auto sessions = named<QWidget>(view.get(), "costSessionRow");
        QCOMPARE(sessions.size(), 20);
        QCOMPARE(texts(view.get(), QStringLiteral("costSessionsMore")), QStringList{QStringLiteral("+1 more session")});
        // A detail equal to the title is not repeated.
        QCOMPARE(named<QLabel>(sessions[0], "costSessionDetail").size(), 0);
        QCOMPARE(texts(sessions[1], QStringLiteral("costSessionDetail")), QStringList{QStringLiteral("proj")});
        QCOMPARE(sessions[1]->findChild<CostDot*>()->color(), qColor(color(SessionKind::codex)));
        // An unknown kind is no error; its dot takes the neutral colour.
        QCOMPARE(sessions[0]->findChild<CostDot*>()->color(), qColor(Theme::textSecondary));
        // Outside text stays plain, in labels and tooltips.
        const auto title = named<QLabel>(sessions[2], "costSessionTitle");
        QCOMPARE(title.front()->textFormat(), Qt::PlainText);
        QCOMPARE(qobject_cast<CostElidedLabel*>(title.front())->fullText(), QStringLiteral("<b>bold</b>"));
        // Qt renders a tooltip as rich text when it looks like markup, so the path has to be
        // escaped. Unescaped, the tags would vanish and the path would read wrongly.
        QVERIFY(title.front()->parentWidget()->toolTip().contains(QStringLiteral("/t/&lt;i&gt;2&lt;/i&gt;.jsonl")));

        // Twenty sessions: no further line.
        s.sessions.resize(20);
        view = show(s);
        QCOMPARE(named<QLabel>(view.get(), "costSessionsMore").size(), 0);
    }

    void notesAndProjection() {
        struct Case {
            bool missing, unpriced;
            QStringList notes;
        };
        const QString local = QStringLiteral("Everything is computed on your computer.");
        // The first case sets both conditions and expects one warning: without a catalogue, the
        // note on single models is left out. The local note comes last in all three.
        const Case cases[] = {
            {true, true, {QStringLiteral("Price catalog unavailable"), local}},
            {false, true, {QStringLiteral("Some models have no public price and are left out of the total."), local}},
            {false, false, {local}},
        };
        for (const Case& c : cases) {
            CostSummary s = withModels();
            if (c.unpriced) s.unpricedModels = {"zz"};
            auto view = show(s, false, c.missing);
            QStringList notes;
            for (const QWidget* note : named<QWidget>(view.get(), "costNote")) notes << texts(note);
            QCOMPARE(notes, c.notes);
            // Symbols are labels named after their picture and texts() skips them, so they are
            // looked up by name. The case without a warning looks for the question mark and
            // expects none.
            const auto symbols = named<QLabel>(view.get(), c.missing ? "wifi.slash" : "questionmark.circle");
            QCOMPARE(symbols.size(), c.missing || c.unpriced ? 1 : 0);
            // withModels() leaves the projection unset, which the view puts into words instead of
            // showing an amount.
            QVERIFY(texts(view.get()).contains(QStringLiteral("Too early to project")));
        }
        CostSummary s = withModels();
        s.projectedMonthly = 36.0;
        auto view = show(s);
        QCOMPARE(texts(view.get(), QStringLiteral("costProjected")), QStringList{QStringLiteral("$36.00")});
    }
};

ORVANE_APP_TEST(CostViewTest);
#include "cost_view_test.moc"
