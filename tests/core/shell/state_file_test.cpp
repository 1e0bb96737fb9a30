/*
 * Checks the path from live store values to JSON text and back. savedState turns a StoreValues
 * into a SavedState, StateFile::encode writes that as text, decode reads text into a SavedState
 * again, and load turns it into the values to start from. Encoding is compared as complete
 * strings, so key order and number format count. Decoding is all or nothing: a fault anywhere in
 * the tested texts gives no state at all. Repairs of a readable but stale state, such as a
 * selected project that is gone, belong to load and not to decode.
 */
#include "core/shell/state_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

// Returns the file's bytes unchanged; binary mode keeps line endings from being translated. A file
// that cannot be opened is reported by the expectation below, but the function still returns, with
// an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/state/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // Reading through rdbuf leaves the stream's own state alone, so what this catches is a failed
    // open: failbit is then set, and the stream is neither good nor at its end.
    EXPECT_TRUE(in.good() || in.eof()) << name;
    return out.str();
}

// The path is derived from the name, so "shop" lives in "/a/shop". With no custom colour, the
// encoded project has no key for it.
Project project(std::uint32_t n, std::string name) { return {id(n), name, "/a/" + name, 0, std::nullopt}; }

// Fields not set here keep their defaults, and the encoding test below relies on that: its service
// session never sets a font size and is written with 11.0.
SessionSnapshot session(std::uint32_t n, std::uint32_t projectN, SessionKind kind) {
    SessionSnapshot s;
    s.id = id(n);
    s.projectID = id(projectN);
    s.kind = kind;
    return s;
}

TEST(StateFileEncode, OneProjectWithOneEmptyPane) {
    StoreValues store;
    store.projects = {project(0xAB, "shop")};
    store.layouts.emplace(id(0xAB), L(5));
    // The counter hands out ids from 0xC0, so the saved leaf carries ...C0 and not the id it had
    // in the store.
    Counter ids{0xC0};
    auto bytes = StateFile::encode(savedState(store, ids.source()));
    EXPECT_EQ(bytes,
              R"({"projects":[{"colorIndex":0,"id":"00000000-0000-0000-0000-0000000000AB","name":"shop","path":"/a/shop"}],)"
              R"("layouts":["00000000-0000-0000-0000-0000000000AB",{"leaf":{"id":"00000000-0000-0000-0000-0000000000C0"}}],)"
              R"("templates":[],"usageCounts":{},"collapsedProjects":[],"restorable":[]})");
}

// Top-level keys come in a fixed order, not an alphabetical one. Maps keyed by a project id are
// written as one flat array of key, value, key, value, while usageCounts, keyed by text, is a
// plain object. Layout ids are drawn anew from 0x30, but the template keeps its own: decimal 20 to
// 23 appear as hex 14 to 17.
TEST(StateFileEncode, KeysInOrderAndSessionsWithTheirCommands) {
    StoreValues store;
    store.projects = {project(1, "shop")};
    store.layouts.emplace(id(1), H(10, {L(2, 100), L(3)}, {0.3, 0.7}));
    store.templates = {PaneTemplate{id(20), "two", V(21, {L(22), L(23)}, {0.5, 0.5})}};
    store.usageCounts = {{"codex", 3}};
    store.selectedProjectID = id(1);
    store.collapsedProjects = {id(1)};
    auto codex = session(100, 1, SessionKind::codex);
    // The resume id is not saved as such; it becomes the command "codex resume '0190ab'". Session
    // 100 also appears in the layout and gets visibleSlot 0, while session 101 does not, so that
    // key is left out of its entry.
    codex.resumeID = "0190ab";
    codex.userTitle = "fix \"it\"";
    codex.tintIndex = 2;
    codex.fontSize = 13.5;
    auto service = session(101, 1, SessionKind::service);
    // The slash in "a/b" must come out as it is, without the backslash that some JSON writers put
    // before it.
    service.command = "npm run dev -- --dir a/b";
    store.sessions = {codex, service};
    Counter ids{0x30};

    auto bytes = StateFile::encode(savedState(store, ids.source()));
    const std::string p = "00000000-0000-0000-0000-000000000001";
    EXPECT_EQ(bytes,
              R"({"projects":[{"colorIndex":0,"id":")" + p + R"(","name":"shop","path":"/a/shop"}],)"
              R"("layouts":[")" + p + R"(",{"split":{"axis":"horizontal","children":[)"
              R"({"leaf":{"id":"00000000-0000-0000-0000-000000000031"}},{"leaf":{"id":"00000000-0000-0000-0000-000000000032"}}],)"
              R"("fractions":[0.3,0.7],"id":"00000000-0000-0000-0000-000000000030"}}],)"
              R"("templates":[{"id":"00000000-0000-0000-0000-000000000014","name":"two","node":{"split":{"axis":"vertical",)"
              R"("children":[{"leaf":{"id":"00000000-0000-0000-0000-000000000016"}},{"leaf":{"id":"00000000-0000-0000-0000-000000000017"}}],)"
              R"("fractions":[0.5,0.5],"id":"00000000-0000-0000-0000-000000000015"}}}],)"
              R"("usageCounts":{"codex":3},"selectedProjectID":")" + p + R"(","collapsedProjects":[")" + p + R"("],)"
              R"("restorable":[")" + p + R"(",[)"
              R"({"kind":"codex","title":"fix \"it\"","command":"codex resume '0190ab'","tintIndex":2,"fontSize":13.5,"visibleSlot":0},)"
              R"({"kind":"service","title":"","command":"npm run dev -- --dir a/b","fontSize":11.0}]]})");
}

// JSON has no way to write NaN or infinity. One such font size makes encode give up on the whole
// state instead of skipping the entry, so a caller must be ready for an empty result.
TEST(StateFileEncode, RefusesAFontSizeJsonCannotHold) {
    SavedState state;
    state.restorable[id(1)] = {RestorableSession{SessionKind::shell, "", {}, {}, std::nan(""), {}}};
    EXPECT_EQ(StateFile::encode(state), std::nullopt);
    state.restorable[id(1)][0].fontSize = std::numeric_limits<double>::infinity();
    EXPECT_EQ(StateFile::encode(state), std::nullopt);
}

// Equality here is exact, with no tolerance, so doubles must be written with enough digits to come
// back bit for bit. The table therefore picks awkward values: 1/3, 0.1 + 0.2, the smallest
// subnormal and the largest finite double.
TEST(StateFile, RoundTripsEveryValueExactly) {
    SavedState state;
    state.projects = {project(1, "shop"), Project{id(2), "naïve ✓", "/x/naïve ✓", -7, "FF8800"}};
    const double third = 1.0 / 3;
    state.layouts.emplace(id(1), H(10, {L(11), V(12, {L(13), L(14)}, {third, 1 - third})}, {0.1 + 0.2, 0.7}));
    state.layouts.emplace(id(2), L(15));
    state.templates = {PaneTemplate{id(20), "grid", PaneNode::grid(Counter{40}.source())}};
    // The largest 64-bit integer would not survive a detour through double, which rounds it up to
    // 2^63, so counts must stay integers on both ways.
    state.usageCounts = {{"claude", std::numeric_limits<std::int64_t>::max()}, {"shell", -1}};
    state.selectedProjectID = id(2);
    // The order differs from that of the projects on purpose of comparison: collapsedProjects is a
    // sequence at this stage and must come back in the same order.
    state.collapsedProjects = {id(2), id(1)};
    state.restorable[id(1)] = {
        RestorableSession{SessionKind::claude, "a\nb\t\"c\" \\ d/e", "claude --resume 'a'\\''b'", 3, 5e-324, 0},
        RestorableSession{SessionKind::codex, "", "codex resume '0190ab'", std::nullopt, 11, 2, -9},
        RestorableSession{SessionKind::gemini, "", std::nullopt, std::nullopt, 1.7976931348623157e308, -1},
        RestorableSession{SessionKind::service, "s", "API_KEY=x npm run dev", -2, 0.1 + 0.2, std::nullopt},
    };
    state.restorable[id(2)] = {RestorableSession{SessionKind::shell, "sh", std::nullopt, std::nullopt, 11, 4}};

    auto bytes = StateFile::encode(state);
    ASSERT_TRUE(bytes);
    // The first title holds a real line break, so this also shows that it was escaped and not
    // copied raw into the text.
    EXPECT_EQ(bytes->find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(StateFile::decode(*bytes), state);
}

// Saved layouts keep their shape and fractions but lose their sessions and ids. New ids are drawn
// parent first, then children from first to last: the outer split gets 50, its leaf 51, the inner
// split 52 and that split's leaves 53 and 54.
TEST(StateFileEncode, WritesLayoutsAsEmptyShapesAndLeavesTheStoreAlone) {
    StoreValues store;
    store.projects = {project(1, "shop")};
    const auto tree = V(10, {L(1, 100), H(11, {L(2, 101), L(3)}, {0.2, 0.8})}, {0.6, 0.4});
    store.layouts.emplace(id(1), tree);
    Counter ids{50};
    auto saved = savedState(store, ids.source());
    ASSERT_EQ(saved.layouts.size(), 1u);
    EXPECT_EQ(saved.layouts.at(id(1)), V(50, {L(51), H(52, {L(53), L(54)}, {0.2, 0.8})}, {0.6, 0.4}));
    // The source tree must still hold its old ids and sessions, since saving happens on a copy of
    // the shape and the store stays in use.
    EXPECT_EQ(store.layouts.at(id(1)), tree);
}

TEST(StateFileDecode, ReadsAHandEditedFile) {
    auto state = StateFile::decode(fixture("hand_edited.json"));
    ASSERT_TRUE(state);
    const Uuid p = *Uuid::fromString("0000000A-0000-0000-0000-0000000000BB");
    SavedState want;
    want.projects = {Project{p, "shop", "/home/u/shop", 3, std::nullopt}};
    want.layouts.emplace(p, H(0x10, {L(0x11), L(0x12)}, {0.25, 0.75}));
    want.usageCounts = {{"codex", 4}, {"shell", 1}};
    // This id belongs to no project in the list. Decoding keeps it as read; picking a project that
    // exists is left to load.
    want.selectedProjectID = *Uuid::fromString("0000000A-0000-0000-0000-0000000000CC");
    // The repeated id is kept too, because decode does not remove duplicates.
    want.collapsedProjects = {p, p};
    want.restorable[p] = {
        RestorableSession{SessionKind::codex, "", "codex resume '0190ab'", std::nullopt, 13.5, 1},
        RestorableSession{SessionKind::shell, "logs", std::nullopt, 2, 11, std::nullopt},
    };
    EXPECT_EQ(state, want);
}

// Only "projects" is required. For the other keys, being absent, being null and, for the maps,
// being empty all lead to the same default state.
TEST(StateFileDecode, OptionalKeysMayBeMissingOrNull) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"only projects", R"({"projects":[]})"},
        {"every optional key null",
         R"({"projects":[],"layouts":null,"templates":null,"usageCounts":null,"selectedProjectID":null,)"
         R"("collapsedProjects":null,"restorable":null})"},
        {"empty maps", R"({"projects":[],"layouts":[],"restorable":[],"usageCounts":{}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(StateFile::decode(c.text), SavedState{}) << c.name;
}

// The flat array names the same project twice, first with leaf 1 and then with leaf 2. A repeated
// key is not an error: the second value replaces the first, so one entry with leaf 2 remains.
TEST(StateFileDecode, ALaterKeyOfAMapWins) {
    const std::string p = R"("00000000-0000-0000-0000-000000000001")";
    auto state = StateFile::decode(R"({"projects":[],"layouts":[)" + p + R"(,{"leaf":{"id":)" + p + R"(}},)" + p +
                                   R"(,{"leaf":{"id":"00000000-0000-0000-0000-000000000002"}}]})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->layouts, (std::map<Uuid, PaneNode>{{id(1), L(2)}}));
}

// Each fixture holds one fault; mended, the same text reads, so each fails
// for the reason its name gives.
TEST(StateFileDecode, FailsAsAWhole) {
    // The fault is the piece of text to look for in the fixture, and mend is what replaces it.
    // Both must match the fixture files byte for byte, so editing a fixture usually means editing
    // its row here.
    const struct {
        const char* fixture;
        std::string fault;
        std::string mend;
    } cases[] = {
        {"not_json.json", R"({"id":"00000000-0000-0000-0000-000000000001"}})", R"({"id":"00000000-0000-0000-0000-000000000001"}}]})"},
        {"not_an_object.json", R"([{"projects":[]}])", R"({"projects":[]})"},
        {"no_projects.json", R"("layouts")", R"("projects":[],"layouts")"},
        {"null_projects.json", "null", "[]"},
        {"wrong_type.json", R"("3")", "3"},
        {"unknown_kind.json", "cursor", "gemini"},
        {"session_without_kind.json", R"({"title")", R"({"kind":"shell","title")"},
        {"session_without_title.json", R"("fontSize")", R"("title":"","fontSize")"},
        {"session_without_font_size.json", R"("command")", R"("fontSize":12,"command")"},
        {"odd_length_map.json", R"(}},"00000000-0000-0000-0000-000000000001"])", "}}]"},
        {"bad_map_key.json", "project-1", "00000000-0000-0000-0000-000000000001"},
        {"bad_project.json", R"("name")", R"("path":"/a","name")"},
        {"bad_pane_tree.json", "diagonal", "vertical"},
        {"bad_template.json", R"("two")", R"("two","node":{"leaf":{"id":"00000000-0000-0000-0000-000000000002"}})"},
        {"bad_selected_id.json", R"("{00000000-0000-0000-0000-000000000001}")",
         R"("00000000-0000-0000-0000-000000000001")"},
    };
    // Each fixture is decoded twice, first as stored, which must fail, and then with its fault
    // replaced, which must succeed. The second pass proves that nothing else in the text caused
    // the first failure.
    for (const auto& c : cases) {
        auto bytes = fixture(c.fixture);
        EXPECT_EQ(StateFile::decode(bytes), std::nullopt) << c.fixture;
        auto at = bytes.find(c.fault);
        // This stops the test before the replace, which would throw if given npos as a position. A
        // stale fault text is thus reported by fixture name, though the rows after it are not run.
        ASSERT_NE(at, std::string::npos) << c.fixture;
        // Only the first occurrence is replaced, so the fault has to be the first match in its
        // fixture.
        bytes.replace(at, c.fault.size(), c.mend);
        EXPECT_NE(StateFile::decode(bytes), std::nullopt) << c.fixture << " mended: " << bytes;
    }
    EXPECT_EQ(StateFile::decode(""), std::nullopt);
}

// A saved selection is kept if it names a listed project. Otherwise the first project is taken:
// with projects 1 and 2, a saved 9 becomes 1. Without projects the result is empty, even if an id
// was saved.
TEST(StateFileLoad, SelectsAKnownProjectElseTheFirst) {
    const struct {
        const char* name;
        std::vector<Project> projects;
        std::optional<Uuid> saved;
        std::optional<Uuid> want;
    } cases[] = {
        {"known", {project(1, "a"), project(2, "b")}, id(2), id(2)},
        {"unknown", {project(1, "a"), project(2, "b")}, id(9), id(1)},
        {"none saved", {project(1, "a")}, std::nullopt, id(1)},
        {"no projects", {}, id(1), std::nullopt},
    };
    for (const auto& c : cases) {
        SavedState saved;
        saved.projects = c.projects;
        saved.selectedProjectID = c.saved;
        EXPECT_EQ(StateFile::load(saved).selectedProjectID, c.want) << c.name;
    }
}

TEST(StateFileLoad, TakesEveryField) {
    SavedState saved;
    saved.projects = {project(1, "a")};
    saved.layouts.emplace(id(1), L(5));
    saved.templates = {PaneTemplate{id(6), "t", L(7)}};
    saved.usageCounts = {{"claude", 2}};
    // The loaded form is a set, so the second id 1 disappears. Id 3 matches no project and still
    // stays, as load does not check these ids against the list.
    saved.collapsedProjects = {id(1), id(3), id(1)};
    saved.restorable[id(1)] = {RestorableSession{SessionKind::claude, "x", std::nullopt, std::nullopt, 12, 0}};
    auto loaded = StateFile::load(saved);
    EXPECT_EQ(loaded.projects, saved.projects);
    EXPECT_EQ(loaded.layouts, saved.layouts);
    EXPECT_EQ(loaded.templates, saved.templates);
    EXPECT_EQ(loaded.usageCounts, saved.usageCounts);
    EXPECT_EQ(loaded.collapsedProjects, (std::set<Uuid>{id(1), id(3)}));
    // The saved sessions arrive as pendingRestore, entry for entry; load does not drop or alter
    // them.
    EXPECT_EQ(loaded.pendingRestore, saved.restorable);
}

}  // namespace
}  // namespace orvane
