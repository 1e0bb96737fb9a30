/*
 * Lays out small widget trees with ContainerRig, runs SelfTestChecks on them and compares the
 * verdicts and the reported lines. The checks send their lines to a callback that collects them in
 * the rig, and take() empties that list, so a comparison covers only what was reported since the
 * previous take. The window is also supplied by a callback, which lets a test withdraw it. The
 * expected texts, French words and symbols included, must match the output character for
 * character.
 */
#include <QTest>

#include <string>
#include <vector>

#include "app/shell/self_test_checks.hpp"
#include "core/shell/self_test_lines.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/container_rig.hpp"

using orvane::SelfTestChecks;
using orvane::testing::ContainerRig;

namespace {

// Both callbacks capture this, so a rig must stay where it was built: a copy's checks would still
// report to the original.
struct Rig : ContainerRig {
    std::vector<std::string> lines;
    bool hasWindow = true;
    // With hasWindow false the checks get a null window while the real one and its containers stay
    // alive.
    SelfTestChecks checks{[this]() -> QWidget* { return hasWindow ? window.get() : nullptr; },
                          [this](const std::string& line) { lines.push_back(line); }};

    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

// Widget addresses change from run to run, so the expected text has to be built from the live
// objects.
std::string name(const QObject* o) { return orvane::addressText(reinterpret_cast<std::uintptr_t>(o)); }

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

class SelfTestChecksTest : public QObject {
    Q_OBJECT
private slots:
    void overlapsNeedMoreThanOnePointBothWays_data() {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<int>("overlaps");
        // The first frame ends at 100 and the second starts at 98, an overlap 2 wide and 300 high.
        // Starting at 99 leaves a width of 1, which does not count.
        QTest::newRow("2 × 300") << QList<QRect>{{0, 0, 100, 300}, {98, 0, 100, 300}} << 1;
        QTest::newRow("shared edge") << QList<QRect>{{0, 0, 100, 300}, {100, 0, 100, 300}} << 0;
        QTest::newRow("1.0-wide strip") << QList<QRect>{{0, 0, 100, 300}, {99, 0, 100, 300}} << 0;
        // Three frames form three pairs, and each pair overlaps by at least 80 by 80.
        QTest::newRow("three over each other")
            << QList<QRect>{{0, 0, 100, 100}, {10, 10, 100, 100}, {20, 20, 100, 100}} << 3;
    }
    void overlapsNeedMoreThanOnePointBothWays() {
        QFETCH(QList<QRect>, frames);
        QFETCH(int, overlaps);
        Rig rig;
        for (const QRect& f : frames) rig.add(f);
        rig.show();
        QCOMPARE(rig.checks.noOverlap("x"), overlaps == 0);
        const std::vector<std::string> lines = rig.take();
        // One line is expected for each overlapping pair, not one for each container.
        QCOMPARE(int(lines.size()), overlaps);
        for (const std::string& line : lines) QVERIFY2(startsWith(line, "[selftest] OVERLAP(x) 0x"), line.c_str());
    }

    // The walk pops the last child first, so the later container is named
    // first; rectangles are in the window's coordinates.
    void anOverlapNamesBothContainersInWalkOrder() {
        Rig rig;
        auto* holder = new QWidget(rig.root);
        // The holder's offset shows that frames are converted: the right container's x of 98
        // becomes 108 and its y of 0 becomes 20. The left one ends at 110, so the common part is 2
        // wide.
        holder->setGeometry(10, 20, 500, 400);
        auto* left = rig.add({0, 0, 100, 300}, 1, holder);
        auto* right = rig.add({98, 0, 100, 300}, 1, holder);
        rig.show();
        QVERIFY(!rig.checks.noOverlap("H drag"));
        const std::vector<std::string> want{"[selftest] OVERLAP(H drag) " + name(right) +
                                            "=(108.0, 20.0, 100.0, 300.0) ∩ " + name(left) +
                                            "=(10.0, 20.0, 100.0, 300.0) → (108.0, 20.0, 2.0, 300.0)"};
        QCOMPARE(rig.take(), want);
    }

    // Hidden containers are never judged for overlap but still for their
    // terminals; no window passes the overlap and fails the rest silently.
    void hiddenContainersAndNoWindow() {
        Rig rig;
        rig.add({0, 0, 100, 300});
        // It would overlap the first container by 50 if it were visible, and it holds no terminal,
        // so one widget serves both checks.
        auto* hidden = rig.add({50, 0, 100, 300}, 0);
        rig.show();
        hidden->hide();
        QVERIFY(rig.checks.noOverlap("h"));
        QVERIFY(!rig.checks.containersHealthy("h"));
        QCOMPARE(rig.take(), (std::vector<std::string>{
                                 "[selftest] CONTAINER(h) 0 terminaux dans un conteneur frame=(50.0, 0.0, 100.0, 300.0)"}));
        rig.checks.dumpContainers();
        const std::vector<std::string> dump = rig.take();
        QCOMPARE(int(dump.size()), 2);
        // The dump also goes through the last child first, so the hidden container added second is
        // listed before the visible one.
        QVERIFY2(dump[0].ends_with("hidden=true subviews=[]"), dump[0].c_str());
        QVERIFY2(dump[1].ends_with("hidden=false subviews=[TerminalView]"), dump[1].c_str());

        rig.hasWindow = false;
        QVERIFY(rig.checks.noOverlap("none"));
        QVERIFY(!rig.checks.containersHealthy("none"));
        QVERIFY(!rig.checks.clipIntact("none"));
        rig.checks.dumpContainers();
        QVERIFY(rig.take().empty());
    }

    void healthyMeansExactlyOneTerminal() {
        Rig rig;
        rig.add({0, 0, 100, 100}, 1);
        // Only this container, with two terminals, is reported; its neighbour with one is passed
        // over in silence. The case of none is covered by the hidden container above.
        rig.add({200, 0, 100, 100}, 2);
        rig.show();
        QVERIFY(!rig.checks.containersHealthy("two"));
        QCOMPARE(rig.take(), (std::vector<std::string>{
                                 "[selftest] CONTAINER(two) 2 terminaux dans un conteneur frame=(200.0, 0.0, 100.0, 100.0)"}));
        Rig one;
        one.add({0, 0, 100, 100}, 1);
        one.show();
        QVERIFY(one.checks.containersHealthy("one"));
        QVERIFY(one.take().empty());
    }

    // A subview one point larger than its container still passes; two
    // points larger is an overflow, and is a DERIVE line for the overlap walk.
    void clippingAllowsOnePoint() {
        Rig rig;
        auto* container = rig.add({0, 0, 100, 100}, 0);
        auto* sub = new QWidget(container);
        rig.show();
        sub->setGeometry(0, 0, 101, 100);
        QVERIFY(rig.checks.clipIntact("c"));
        QVERIFY(rig.take().empty());
        sub->setGeometry(0, 0, 102, 100);
        QVERIFY(!rig.checks.clipIntact("c"));
        QCOMPARE(rig.take(), (std::vector<std::string>{"[selftest] CLIP(c) débordement QWidget frame=(0.0, 0.0, "
                                                       "102.0, 100.0) bounds=(0.0, 0.0, 100.0, 100.0)"}));
        // The DERIVE line is information, not a failure: noOverlap still returns true, so a caller
        // must judge by the result and not by whether lines were written.
        QVERIFY(rig.checks.noOverlap("c"));
        QCOMPARE(rig.take(), (std::vector<std::string>{"[selftest] DERIVE QWidget frame=(0.0, 0.0, 102.0, 100.0) ≠ "
                                                       "bounds=(0.0, 0.0, 100.0, 100.0)"}));
    }
};

ORVANE_APP_TEST(SelfTestChecksTest);
#include "self_test_checks_test.moc"
