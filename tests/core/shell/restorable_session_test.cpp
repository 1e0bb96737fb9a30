/*
 * Checks how running sessions are turned into what is saved for the next launch. isKept decides
 * whether a session is worth saving, makeRestorable builds its saved form, and restorableSessions
 * does this per project with the layouts. The saved form refers to a pane by slot, the position
 * among the sessions shown, rather than by leaf id. An agent's command is rebuilt from its resume
 * id where that id can be used.
 */
#include "core/shell/restorable_session.hpp"

#include <gtest/gtest.h>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

// Ready counts as live, so a session made without a status is one that gets saved.
SessionSnapshot session(std::uint32_t n, std::uint32_t projectN, SessionKind kind,
                        SessionStatus status = SessionStatus::ready) {
    SessionSnapshot s;
    s.id = id(n);
    s.projectID = id(projectN);
    s.kind = kind;
    s.status = status;
    return s;
}

TEST(RestorableSession, SavesTheCommandThatContinuesTheSession) {
    using K = SessionKind;
    // A usable id wins over the session's own command, so "claude --model opus" gives way to the
    // resume line. The id is put in single quotes, where a shell leaves $(touch x) as text; a
    // quote inside closes the string, adds an escaped quote and opens it again, so a'b becomes
    // 'a'\''b'.
    const struct {
        K kind;
        std::optional<std::string> resumeID;
        std::optional<std::string> command;
        std::optional<std::string> want;
    } cases[] = {
        {K::codex, "0190ab", std::nullopt, "codex resume '0190ab'"},
        {K::claude, "a'b", "claude --model opus", "claude --resume 'a'\\''b'"},
        {K::gemini, "g-1", std::nullopt, "gemini --resume 'g-1'"},
        {K::claude, "$(touch x) two words", std::nullopt, "claude --resume '$(touch x) two words'"},
        // No id: the session's own command, else none (the kind's default).
        {K::claude, std::nullopt, std::nullopt, std::nullopt},
        {K::codex, std::nullopt, "codex --full-auto", "codex --full-auto"},
        // An id that would be taken for an option or cut the line is not used.
        {K::claude, "-p", "claude --model opus", "claude --model opus"},
        {K::claude, std::string("ab\0c", 4), std::nullopt, std::nullopt},
        {K::codex, "ab\ntouch x", "codex", "codex"},
        {K::codex, "ab\x1b[2J", std::nullopt, std::nullopt},
        // Shell and service sessions get their own command again.
        {K::shell, "abc", std::nullopt, std::nullopt},
        {K::shell, std::nullopt, "htop", "htop"},
        {K::service, "abc", "API_KEY=x npm run dev", "API_KEY=x npm run dev"},
        {K::service, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = session(1, 9, c.kind);
        s.resumeID = c.resumeID;
        s.command = c.command;
        // The empty list means no session is shown, which has no effect on the command.
        EXPECT_EQ(makeRestorable(s, {}).command, c.want) << rawValue(c.kind) << " " << c.resumeID.value_or("-");
    }
}

TEST(RestorableSession, KeepsTheUserTitleTintAndSize) {
    auto s = session(1, 9, SessionKind::shell);
    s.userTitle = "logs";
    s.tintIndex = 4;
    s.fontSize = 14.5;
    // The second argument lists the shown sessions in order. Session 1 stands at index 1, which
    // becomes the last value, the slot, in the expected result.
    const std::vector<Uuid> shown = {id(7), id(1)};
    EXPECT_EQ(makeRestorable(s, shown), (RestorableSession{SessionKind::shell, "logs", std::nullopt, 4, 14.5, 1}));
}

// A crashed agent comes back failed with the command that continues it;
// what cannot be continued, or ended well, stays over.
TEST(RestorableSession, KeepsACrashedAgentThatCanBeContinued) {
    using K = SessionKind;
    const struct {
        const char* name;
        K kind;
        SessionStatus status;
        std::optional<std::string> resumeID;
        bool kept;
    } cases[] = {
        {"crashed claude", K::claude, SessionStatus::failed(3), "abc", true},
        {"crashed codex", K::codex, SessionStatus::failed(-1), "0190ab", true},
        {"crashed before any conversation", K::gemini, SessionStatus::failed(1), std::nullopt, false},
        {"ended well", K::claude, SessionStatus::done, "abc", false},
        {"a failed shell", K::shell, SessionStatus::failed(2), "abc", false},
        {"live", K::claude, SessionStatus::idle, std::nullopt, true},
    };
    // A live session is kept even without a resume id. A failed one needs both an agent kind and
    // an id, and the exit code may be negative.
    for (const auto& c : cases) {
        auto s = session(1, 9, c.kind, c.status);
        s.resumeID = c.resumeID;
        EXPECT_EQ(isKept(s), c.kept) << c.name;
    }
    // The exit code is saved next to the command, so the restored session can be shown as failed;
    // a live session saves none.
    auto crashed = session(1, 9, K::claude, SessionStatus::failed(3));
    crashed.resumeID = "abc";
    const RestorableSession saved = makeRestorable(crashed, {});
    EXPECT_EQ(saved.command, "claude --resume 'abc'");
    EXPECT_EQ(saved.exitCode, 3);
    EXPECT_EQ(makeRestorable(session(1, 9, K::claude), {}).exitCode, std::nullopt);
}

// Sessions shown in the layout are counted depth first and empty panes are skipped: leaf 11 is
// empty, so session 102 in leaf 13 has slot 0 and session 101 in leaf 14 has slot 1. Session 100
// is in no pane and gets no slot.
TEST(RestorableSessions, LiveSessionsPerProjectWithTheirSlots) {
    const std::vector<Project> projects = {
        {id(1), "a", "/a", 0, std::nullopt}, {id(2), "b", "/b", 0, std::nullopt}, {id(3), "c", "/c", 0, std::nullopt}};
    std::map<Uuid, PaneNode> layouts;
    // An empty left pane before the pane that shows session 102.
    layouts.emplace(id(1), H(10, {L(11), V(12, {L(13, 102), L(14, 101)}, {0.5, 0.5})}, {0.5, 0.5}));
    // The order here differs from the slot order on purpose: the saved list of a project follows
    // this one, so 101 comes before 102 although its slot is higher.
    const std::vector<SessionSnapshot> sessions = {
        session(200, 2, SessionKind::shell, SessionStatus::waiting),
        session(100, 1, SessionKind::claude, SessionStatus::working),
        session(101, 1, SessionKind::codex, SessionStatus::idle),
        session(102, 1, SessionKind::gemini, SessionStatus::ready),
        session(103, 1, SessionKind::shell, SessionStatus::done),
        session(300, 3, SessionKind::shell, SessionStatus::failed(2)),
        session(301, 3, SessionKind::shell, SessionStatus::failed(0)),
        session(900, 9, SessionKind::shell),  // of no project
    };
    auto saved = restorableSessions(projects, layouts, sessions);

    // Reduces the saved sessions to kind and slot, the two values this test is about.
    auto slots = [](const std::vector<RestorableSession>& list) {
        std::vector<std::pair<SessionKind, std::optional<std::int64_t>>> out;
        for (const auto& s : list) out.emplace_back(s.kind, s.visibleSlot);
        return out;
    };
    using K = SessionKind;
    // Project 3 has only failed shells and session 900 belongs to no listed project, which leaves
    // projects 1 and 2.
    ASSERT_EQ(saved.size(), 2u) << "a project whose sessions all ended has no entry";
    // decltype does not evaluate the call; it only names the vector type for the expected list.
    EXPECT_EQ(slots(saved.at(id(1))), (decltype(slots({})){{K::claude, std::nullopt}, {K::codex, 1}, {K::gemini, 0}}));
    EXPECT_EQ(slots(saved.at(id(2))), (decltype(slots({})){{K::shell, std::nullopt}}));
}

}  // namespace
}  // namespace orvane
