/*
 * Tests the planning of a fuzz run over panes and sessions: its seed and count settings, the
 * choice of each step and the lines it logs. A step is planned from a generator and a snapshot;
 * the first draw picks the operation and further draws pick its targets. Planning leaves the
 * snapshot as it was, so the caller has to carry a step's effect into the next one. An added,
 * dropped or reordered draw can change all later steps of a seed.
 */
#include "core/shell/fuzz_operations.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Only the last byte varies, so the same number gives an equal id in a snapshot and in an
// expectation.
Uuid id(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[15] = n;
    return Uuid(bytes);
}

std::vector<Uuid> ids(std::uint8_t from, std::uint8_t count) {
    std::vector<Uuid> out;
    for (std::uint8_t i = 0; i < count; ++i) out.push_back(id(static_cast<std::uint8_t>(from + i)));
    return out;
}

// One pane showing the one session, in the main project, with a window.
FuzzSnapshot onePane() {
    // Tests copy this snapshot and take things away, so it starts with a window, a screen and a
    // living session.
    FuzzSnapshot s;
    s.leaves = {id(1)};
    s.sessions = {id(100)};
    s.aliveSessions = {id(100)};
    s.hasWindow = true;
    s.hasScreen = true;
    return s;
}

// A seed whose first draw picks the operation.
std::uint64_t seedFor(FuzzOperation operation) {
    // Tries seeds from 1 until the first draw modulo 13 is the operation's number, the same choice
    // the planning makes. The loop has no other end, so that number must be below 13.
    for (std::uint64_t seed = 1;; ++seed) {
        FuzzGenerator g(seed);
        if (g.next() % 13 == static_cast<std::uint64_t>(operation)) return seed;
    }
}

// The same text is read as both numbers, with different ranges. -3 is no unsigned seed, so the
// default is used, while as a count it becomes 0. The largest unsigned 64-bit value is a valid
// seed yet too big for the signed count, which falls back to 150. A space or a trailing letter
// rejects the whole text.
TEST(FuzzSettings, SeedCountAndSwitch) {
    const struct {
        std::optional<std::string_view> value;
        std::uint64_t seed;
        std::int64_t count;
    } cases[] = {
        {std::nullopt, 20260801, 150},
        {"42", 42, 42},
        {"0", 0, 0},
        {"+7", 7, 7},
        {"-3", 20260801, 0},
        {"18446744073709551615", 18446744073709551615ULL, 150},
        {"18446744073709551616", 20260801, 150},
        {"12x", 20260801, 150},
        {" 12", 20260801, 150},
        {"", 20260801, 150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fuzzSeedFrom(c.value), c.seed) << c.value.value_or("(none)");
        EXPECT_EQ(fuzzCountFrom(c.value), c.count) << c.value.value_or("(none)");
    }
    EXPECT_TRUE(diagnosticSwitchOn("1"));
    // The switch takes the exact text 1, with no trimming and no other words for yes.
    for (const char* off : {"true", "01", "", "1 ", "yes"}) EXPECT_FALSE(diagnosticSwitchOn(off)) << off;
    EXPECT_FALSE(diagnosticSwitchOn(std::nullopt));
}

TEST(FuzzSteps, TheDefaultSeedBeginsWithAZoomAndPresets) {
    FuzzGenerator g(defaultFuzzSeed);
    FuzzSnapshot s = onePane();
    std::vector<std::string> history;
    std::vector<FuzzPreset> presets;
    for (std::int64_t i = 0; i < 5; ++i) {
        const FuzzStep step = nextFuzzStep(g, s, i);
        history.push_back(fuzzHistoryEntry(i, step.label));
        if (step.operation == FuzzOperation::preset) presets.push_back(step.preset);
        // The radar state has to be carried over by hand: step 2 turns it on, and step 4 then
        // turns it off.
        if (step.operation == FuzzOperation::radar) s.radarShown = step.turnOn;
    }
    EXPECT_EQ(history, (std::vector<std::string>{"#0 zoom", "#1 preset", "#2 radar on", "#3 preset", "#4 radar off"}));
    EXPECT_EQ(presets, (std::vector<FuzzPreset>{FuzzPreset::singleEmptyLeaf, FuzzPreset::grid}));
}

// Labels tell two kinds of idle step apart. "noop" is a limit reached: six panes, four sessions,
// or the last pane or session. "?" is a step that lacks something to work on. Zoom without a
// window keeps its usual label, so acts, not the label, tells whether there is something to do.
TEST(FuzzSteps, LimitsAndNothingToWorkOn) {
    FuzzSnapshot sixPanes = onePane();
    sixPanes.leaves = ids(1, 6);
    FuzzSnapshot fourSessions = onePane();
    fourSessions.sessions = ids(100, 4);
    FuzzSnapshot noWindow = onePane();
    noWindow.hasWindow = false;
    noWindow.hasScreen = false;
    FuzzSnapshot noScreen = onePane();
    noScreen.hasScreen = false;
    FuzzSnapshot nobodyAlive = onePane();
    nobodyAlive.aliveSessions.clear();
    FuzzSnapshot noSessions = onePane();
    noSessions.sessions.clear();
    noSessions.aliveSessions.clear();
    const struct {
        const char* name;
        FuzzOperation operation;
        FuzzSnapshot snapshot;
        const char* label;
        bool acts;
    } cases[] = {
        {"split with six panes", FuzzOperation::split, sixPanes, "noop", false},
        {"drop with six panes", FuzzOperation::insertSession, sixPanes, "noop", false},
        {"closing the only pane", FuzzOperation::closePane, onePane(), "noop", false},
        {"closing the only session", FuzzOperation::closeSession, onePane(), "noop", false},
        {"launching a fifth session", FuzzOperation::launch, fourSessions, "noop", false},
        {"selecting with nobody alive", FuzzOperation::select, nobodyAlive, "?", false},
        {"fractions of a single pane", FuzzOperation::fractions, onePane(), "?", false},
        {"resizing without a window", FuzzOperation::resize, noWindow, "?", false},
        {"resizing without a screen", FuzzOperation::resize, noScreen, "?", false},
        {"moving without sessions", FuzzOperation::moveSession, noSessions, "?", false},
        {"zoom without a window", FuzzOperation::zoom, noWindow, "zoom", false},
        {"zoom", FuzzOperation::zoom, onePane(), "zoom", true},
        {"split", FuzzOperation::split, onePane(), "split", true},
        {"switching", FuzzOperation::switchProject, onePane(), "switchProject", true},
    };
    for (const auto& c : cases) {
        FuzzGenerator g(seedFor(c.operation));
        const FuzzStep step = nextFuzzStep(g, c.snapshot, 0);
        EXPECT_EQ(step.operation, c.operation) << c.name;
        EXPECT_EQ(step.label, c.label) << c.name;
        EXPECT_EQ(step.acts, c.acts) << c.name;
    }
}

TEST(FuzzSteps, DrawsInTheOrderOfTheOperation) {
    // Three panes and three sessions stay below the limits of six and four; at a limit the drop or
    // the launch would come back as noop.
    FuzzSnapshot s = onePane();
    s.leaves = ids(1, 3);
    s.sessions = ids(100, 3);
    s.rootSplit = id(50);
    s.rootChildCount = 3;
    s.firstEmptyLeaf = id(2);

    // A drop: the session, then the leaf, then the zone.
    const std::uint64_t dropSeed = seedFor(FuzzOperation::insertSession);
    FuzzGenerator g(dropSeed);
    const FuzzStep drop = nextFuzzStep(g, s, 4);
    FuzzGenerator replay(dropSeed);
    // Spends the draw that chose the operation; without it the replay would be one draw behind.
    replay.next();
    const Uuid session = s.sessions[replay.randomIndex(3)];
    const Uuid leaf = s.leaves[replay.randomIndex(3)];
    const PaneDropZone zones[] = {PaneDropZone::leading, PaneDropZone::trailing, PaneDropZone::top,
                                  PaneDropZone::bottom, PaneDropZone::center};
    const PaneDropZone zone = zones[replay.next() % 5];
    EXPECT_EQ(drop.session, session);
    EXPECT_EQ(drop.leaf, leaf);
    EXPECT_EQ(drop.zone, zone);
    EXPECT_EQ(drop.label, "insertSession(" + std::string(caseName(zone)) + ")");
    // Equal end states show that the step made no draw beyond those replayed.
    EXPECT_EQ(g.state(), replay.state());

    // Fractions: the first child's share, the rest split evenly.
    FuzzGenerator fg(seedFor(FuzzOperation::fractions));
    const FuzzStep fractions = nextFuzzStep(fg, s, 0);
    FuzzGenerator freplay(seedFor(FuzzOperation::fractions));
    freplay.next();
    // The draw adds 0 to 75 hundredths, so the share runs from 0.12 to 0.87; a share of 0.5 would
    // leave 0.25 for each of the other two. The vectors are compared exactly, so the same
    // arithmetic is needed on both sides.
    const double f = 0.12 + static_cast<double>(freplay.next() % 76) / 100.0;
    EXPECT_EQ(fractions.leaf, id(50));
    EXPECT_EQ(fractions.fractions, (std::vector<double>{f, (1 - f) / 2, (1 - f) / 2}));
    EXPECT_GE(f, 0.12);
    EXPECT_LE(f, 0.87 + 1e-12);

    // A launch takes the first empty pane and its index in the title; the
    // resize takes both sizes from its two draws.
    FuzzGenerator lg(seedFor(FuzzOperation::launch));
    const FuzzStep launch = nextFuzzStep(lg, s, 0);
    EXPECT_EQ(launch.title, "fuzz0");
    EXPECT_EQ(launch.pendingLeaf, id(2));
    FuzzGenerator rg(seedFor(FuzzOperation::resize));
    const FuzzStep resize = nextFuzzStep(rg, s, 0);
    EXPECT_GE(resize.width, 900);
    EXPECT_LT(resize.width, 1300);
    EXPECT_GE(resize.height, 560);
    EXPECT_LT(resize.height, 860);
}

TEST(FuzzLines, SeedGlitchFailureAndSummary) {
    EXPECT_EQ(fuzzSeedLine(0, 150), "[selftest] fuzz seed=0 ops=150");
    EXPECT_EQ(fuzzGlitchLine(7, "split"), "[selftest] fuzz: glitch transitoire résorbé à l'op #7 (split)");
    EXPECT_EQ(fuzzSummaryLabel(0, 20260801), "scénario G — fuzz 0 ops sans chevauchement (seed 20260801)");
    // Of fourteen entries the line keeps the last twelve and so begins at #2; a shorter history is
    // printed whole.
    std::vector<std::string> history;
    for (int i = 0; i < 14; ++i) history.push_back(fuzzHistoryEntry(i, "zoom"));
    const std::string line = fuzzPersistentFailureLine(history);
    EXPECT_EQ(line.rfind("[selftest] FUZZ FAIL PERSISTANT après : #2 zoom → #3 zoom → ", 0), 0U) << line;
    EXPECT_TRUE(line.ends_with("#12 zoom → #13 zoom")) << line;
    EXPECT_EQ(fuzzPersistentFailureLine(std::span<const std::string>(history).first(2)),
              "[selftest] FUZZ FAIL PERSISTANT après : #0 zoom → #1 zoom");
}

}  // namespace
}  // namespace orvane
