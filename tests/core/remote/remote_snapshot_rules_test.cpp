/*
 * Pins how the facts about a session, its pending request and a quota window turn into the values
 * a remote snapshot carries. Tests that need a whole session take one from facts(), change a field
 * or two and compare what session() returns. The rules for status, context percent, question and
 * quota are also called directly with tables of edge values. The quota test goes on to encode its
 * result, since a number that is not finite would make the encoding of the whole snapshot fail.
 * Each test builds its own input, so their order does not matter.
 */
#include "core/remote/remote_snapshot_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/foundation/sha256.hpp"

namespace orvane {
namespace {

using RemoteSnapshotRules::SessionFacts;

const Uuid kSession = *Uuid::fromString("6f1c2a3b-0000-4000-8000-00000000a1b2");
const Uuid kProject = *Uuid::fromString("11111111-2222-4333-8444-555555555555");

// Fills model, effort, permission mode and their lists whatever the kind, so a field that comes
// out empty in a test was dropped by the rule and not missing from the input. The attention flag,
// the context figures and the pending request stay at their defaults until a test sets them.
SessionFacts facts(SessionKind kind) {
    SessionFacts f;
    f.id = kSession;
    f.title = "Fix the parser";
    f.project = RemoteSnapshotRules::ProjectFacts{"parser", kProject, 4};
    f.kind = kind;
    f.status = SessionStatus::working;
    f.model = "m1";
    f.effort = "high";
    f.permissionMode = "plan";
    f.configuredModels = {"m1", "m2"};
    f.availableEfforts = {"low", "high"};
    f.permissionModeCycle = {"default", "acceptEdits", "plan"};
    f.lastActivity = dateFromSeconds(1'700'000'000);
    return f;
}

TEST(RemoteSnapshotRules, SessionFieldsComeFromTheSessionAndItsProject) {
    SessionFacts f = facts(SessionKind::claude);
    f.needsAttention = true;
    f.contextUsed = 150'000;
    f.effectiveContextWindow = 160'000;
    const RemoteSession s = RemoteSnapshotRules::session(f);
    // The id was parsed from lower case and is written in upper case. Code that compares ids as
    // text has to expect this form.
    EXPECT_EQ(s.id, "6F1C2A3B-0000-4000-8000-00000000A1B2");
    EXPECT_EQ(s.title, "Fix the parser");
    EXPECT_EQ(s.project, "parser");
    EXPECT_EQ(s.projectID, "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(s.projectTint, 4);
    EXPECT_EQ(s.kind, RemoteSession::Kind::claude);
    EXPECT_EQ(s.status, RemoteSession::Status::working);
    EXPECT_TRUE(s.needsAttention);
    EXPECT_EQ(s.model, std::optional<std::string>("m1"));
    EXPECT_EQ(s.effort, std::optional<std::string>("high"));
    EXPECT_EQ(s.permissionMode, std::optional<std::string>("plan"));
    // 150,000 of 160,000 is 93.75 percent, a value a double holds exactly, so plain equality works
    // here.
    EXPECT_EQ(s.contextPercent, std::optional(93.75));
    EXPECT_EQ(s.lastActivity, dateFromSeconds(1'700'000'000));
    // No request is pending in these facts, so neither the question nor its id may be set.
    EXPECT_FALSE(s.question || s.questionID);

    // Without a project the three project fields fall back to empty text and tint 0; the session
    // itself is still produced.
    f.project.reset();
    const RemoteSession orphan = RemoteSnapshotRules::session(f);
    EXPECT_EQ(orphan.project, "");
    EXPECT_EQ(orphan.projectID, "");
    EXPECT_EQ(orphan.projectTint, 0);
}

// The input offers the same models, efforts and modes for each kind, and the table says what may
// be left of them. An unknown effort also empties the list of efforts, even for a kind that has
// them, while the models stay. Permission modes survive for claude alone, and the current mode
// goes with them.
TEST(RemoteSnapshotRules, ChoicesPerKind) {
    using Strings = std::vector<std::string>;
    const Strings models{"m1", "m2"}, efforts{"low", "high"}, modes{"default", "acceptEdits", "plan"};
    struct Case {
        SessionKind kind;
        bool effortKnown;
        Strings models, efforts, modes;
        std::optional<std::string> permissionMode;
    } cases[] = {
        {SessionKind::claude, true, models, efforts, modes, "plan"},
        {SessionKind::claude, false, models, {}, modes, "plan"},
        {SessionKind::codex, true, models, efforts, {}, std::nullopt},
        {SessionKind::codex, false, models, {}, {}, std::nullopt},
        {SessionKind::gemini, true, models, {}, {}, std::nullopt},
        {SessionKind::shell, true, {}, {}, {}, std::nullopt},
        {SessionKind::service, true, {}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)) + (c.effortKnown ? " effort known" : " no effort"));
        SessionFacts f = facts(c.kind);
        if (!c.effortKnown) f.effort.reset();
        const RemoteSession s = RemoteSnapshotRules::session(f);
        EXPECT_EQ(s.models, c.models);
        EXPECT_EQ(s.efforts, c.efforts);
        EXPECT_EQ(s.permissionModes, c.modes);
        EXPECT_EQ(s.permissionMode, c.permissionMode);
        // Ties the two enums together by their raw text: a kind renamed on one side alone breaks
        // the match.
        EXPECT_EQ(s.kind, fromRawValue<RemoteSession::Kind>(rawValue(c.kind)));
    }
}

// The percent is used / window * 100, held at 100 at the top, with a window below 1 taken as 1. So
// 170,000 of 160,000 gives 100 and not 106.25, and 1 of -5 gives 100 and not a negative figure. An
// unknown use stays unknown instead of turning into 0.
TEST(RemoteSnapshotRules, ContextPercent) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::optional<std::int64_t> used;
        std::int64_t window;
        std::optional<double> percent;
    } cases[] = {
        {150'000, 160'000, 93.75},
        {170'000, 160'000, 100.0},
        {1, 0, 100.0},    // a window of 0 counts as 1
        {0, 0, 0.0},
        {1, -5, 100.0},
        {std::nullopt, 160'000, std::nullopt},
        {kMax, 1, 100.0},  // finite, so the snapshot stays writable
        {1, kMax, 100.0 / static_cast<double>(kMax)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used ? std::to_string(*c.used) + "/" + std::to_string(c.window) : "none");
        EXPECT_EQ(RemoteSnapshotRules::contextPercent(c.used, c.window), c.percent);
    }
}

TEST(RemoteSnapshotRules, EveryExitCodeFails) {
    using S = RemoteSession::Status;
    EXPECT_EQ(RemoteSnapshotRules::status(SessionStatus::ready), S::ready);
    EXPECT_EQ(RemoteSnapshotRules::status(SessionStatus::waiting), S::waiting);
    EXPECT_EQ(RemoteSnapshotRules::status(SessionStatus::idle), S::idle);
    EXPECT_EQ(RemoteSnapshotRules::status(SessionStatus::done), S::done);
    // A failed status stays failed for exit code 0 too; the code itself is not part of the remote
    // status.
    for (std::int32_t code : {0, 1, 2, 137, -1})
        EXPECT_EQ(RemoteSnapshotRules::status(SessionStatus::failed(code)), S::failed);
}

TEST(RemoteSnapshotRules, QuestionAndItsID) {
    const ApprovalPolicy::Request write{"Write", "a.txt"};
    const ApprovalPolicy::Request bash{"Bash", ""};
    EXPECT_EQ(RemoteSnapshotRules::question(write), std::optional<std::string>("Write: a.txt"));
    // With no detail the tool name stands alone, without the colon.
    EXPECT_EQ(RemoteSnapshotRules::question(bash), std::optional<std::string>("Bash"));
    EXPECT_EQ(RemoteSnapshotRules::question(std::nullopt), std::nullopt);

    // The id is the wait number, a dash and the hash of tool name, NUL and detail. The length 11
    // is 5 + 1 + 5 and has to be given, because a string built from the bare literal would end at
    // the NUL.
    EXPECT_EQ(RemoteSnapshotRules::questionID(3, write),
              std::optional<std::string>("3-" + Sha256::hex(std::string("Write\0a.txt", 11))));
    EXPECT_EQ(RemoteSnapshotRules::questionID(3, std::nullopt), std::nullopt);
    // Another wait, another request, or the same texts split elsewhere: another id.
    const auto id = RemoteSnapshotRules::questionID(3, write);
    EXPECT_NE(RemoteSnapshotRules::questionID(4, write), id);
    EXPECT_NE(RemoteSnapshotRules::questionID(3, ApprovalPolicy::Request{"Write", "b.txt"}), id);
    // Joined without a separator, both pairs would read "Writea.txt" and share a hash; the NUL
    // between the parts keeps them apart.
    EXPECT_NE(RemoteSnapshotRules::questionID(3, ApprovalPolicy::Request{"Writ", "ea.txt"}), id);

    SessionFacts f = facts(SessionKind::claude);
    f.pendingRequest = write;
    f.waitID = 3;
    // session() has to arrive at the same question and id as the direct calls above, from the
    // request and wait number in its facts.
    const RemoteSession s = RemoteSnapshotRules::session(f);
    EXPECT_EQ(s.question, std::optional<std::string>("Write: a.txt"));
    EXPECT_EQ(s.questionID, id);
}

TEST(RemoteSnapshotRules, QuotaFromItsWindowWithThePercentHeldInRange) {
    const Date reset = dateFromSeconds(1'700'003'600);
    const RemoteQuota q =
        RemoteSnapshotRules::quota({QuotaWindow::Provider::claude, QuotaWindow::Kind::session, 42.5, reset});
    EXPECT_EQ(q.id, "claude.session");
    EXPECT_EQ(q.label, "Session (5 h)");
    EXPECT_EQ(q.percent, 42.5);
    EXPECT_EQ(q.resetsAt, std::optional(reset));

    // Values outside 0 to 100 move to the nearer end, so 130.5 becomes 100 and -3 becomes 0. NaN
    // has no nearer end and counts as 0. It needs a case of its own because comparisons with NaN
    // are false and a plain clamp can let it through.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double read, sent;
    } cases[] = {{-3, 0}, {0, 0}, {100, 100}, {130.5, 100}, {kInf, 100}, {-kInf, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        RemoteSnapshot snapshot;
        snapshot.quotas.push_back(RemoteSnapshotRules::quota(
            {QuotaWindow::Provider::codex, QuotaWindow::Kind::weekly, c.read, std::nullopt}));
        EXPECT_EQ(snapshot.quotas[0].percent, c.sent);
        EXPECT_TRUE(RemoteWire::encode(snapshot).has_value());
    }
}

}  // namespace
}  // namespace orvane
