/*
 * Checks how an agent's screen, title and phase are combined to tell whether it is asking for
 * approval, and which keys answer it. The screen and title tests cover the single signs; the
 * evidence table then feeds such signs in as plain values. From the same evidence, waits gives the
 * stricter verdict and holds the looser one. Each agent has its own wording, title habits and
 * keys, so the session kind is part of every call.
 */
#include "core/sessions/approval_wait.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::ApprovalWait {
namespace {

using Rows = std::vector<std::string>;

// The prompts as the agents draw them, trailing blanks trimmed.
const Rows kClaudeEdit = {
    " Edit file", " src/parser.c", "", " Do you want to make this edit to parser.c?",
    " \xE2\x9D\xAF 1. Yes", "   2. Yes, allow all edits during this session (shift+tab)",
    "   3. No, and tell Claude what to do differently (esc)",
};
// Six rows lie between the question and its first choice, counting that choice, so the search
// cannot stop at the next line.
const Rows kCodexCommand = {
    "  Would you like to run the following command?", "", "  Reason: remove the stale build folder", "",
    "  $ rm -rf build", "", "\xE2\x80\xBA 1. Yes, proceed (y)",
    "  2. Yes, and don't ask again for this command (p)", "  3. No, and tell Codex what to do differently (esc)",
};
// Here each row is wrapped in box borders, so the question and the choices have to be found behind
// a leading border character.
const Rows kGeminiEdit = {
    "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE", "\xE2\x94\x82 ? Edit src/parser.c: a => b \xE2\x94\x82",
    "\xE2\x94\x82 Apply this change? \xE2\x94\x82", "\xE2\x94\x82 \xE2\x97\x8F 1. Allow once \xE2\x94\x82",
    "\xE2\x94\x82   2. Allow for this session \xE2\x94\x82", "\xE2\x94\x82   3. No, suggest changes (esc) \xE2\x94\x82",
};
// The same agent without a box and with only the first choice visible; this still counts as a
// prompt.
const Rows kGeminiShell = {" ? Shell make test", " Allow execution of: 'make'?", " \xE2\x97\x8F 1. Allow once"};

TEST(ApprovalWait, PromptOnScreen) {
    struct Case { const char* name; SessionKind kind; Rows rows; bool expected; };
    // A prompt needs the agent's own question with its numbered choices below it. The order
    // matters because a choice above the question may be left over from an earlier prompt, and the
    // question alone may be a quotation in an answer.
    const Case cases[] = {
        {"claude edit", SessionKind::claude, kClaudeEdit, true},
        {"codex command", SessionKind::codex, kCodexCommand, true},
        {"gemini edit", SessionKind::gemini, kGeminiEdit, true},
        {"gemini shell", SessionKind::gemini, kGeminiShell, true},
        {"another agent's prompt", SessionKind::gemini, kClaudeEdit, false},
        {"question without its choices", SessionKind::claude, {" Do you want to make this edit to a.c?"}, false},
        {"choices above the question are an old screen", SessionKind::claude,
         {" \xE2\x9D\xAF 1. Yes", " Do you want to proceed?"}, false},
        {"the question quoted in a finished answer", SessionKind::codex,
         {"\xE2\x80\xA2 I asked: Would you like to run it?", "\xE2\x80\xBA "}, false},
        {"a shell never asks", SessionKind::shell, kClaudeEdit, false},
        {"nothing on screen", SessionKind::claude, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(promptOnScreen(c.kind, c.rows), c.expected) << c.name;
}

TEST(ApprovalWait, Titles) {
    EXPECT_TRUE(titleAsks(SessionKind::gemini, "\xE2\x9C\x8B  Action Required (app)"));
    EXPECT_TRUE(titleAsks(SessionKind::codex, "Action Required"));
    EXPECT_FALSE(titleAsks(SessionKind::gemini, "\xE2\x97\x87  Ready (app)"));
    EXPECT_FALSE(titleAsks(SessionKind::claude, "Action Required"));  // Claude's title is its task

    // Codex blinks: the task's title between two "Action Required" still asks.
    EXPECT_TRUE(titleStillAsks(SessionKind::codex, false, 1.0));
    // The hold includes its limit: exactly titleBlinkHoldSeconds after the last asking title still
    // counts, a tenth of a second more does not.
    EXPECT_TRUE(titleStillAsks(SessionKind::codex, false, titleBlinkHoldSeconds));
    EXPECT_FALSE(titleStillAsks(SessionKind::codex, false, titleBlinkHoldSeconds + 0.1));
    // Without a time there was no earlier asking title to bridge from, so the answer is no.
    EXPECT_FALSE(titleStillAsks(SessionKind::codex, false, std::nullopt));
    // Gemini's title is steady: it asks only while it says so.
    EXPECT_FALSE(titleStillAsks(SessionKind::gemini, false, 0.5));
    EXPECT_TRUE(titleStillAsks(SessionKind::gemini, true, std::nullopt));
}

TEST(ApprovalWait, WaitsAndHolds) {
    const auto pending = AgentPhase::awaitingApproval;
    const auto running = AgentPhase::running;
    // Evidence lists the kind, prompt on screen, title asking, phase, whether the session was
    // typed into, and optionally the seconds since the last answer.
    struct Case { const char* name; Evidence evidence; bool waits, holds; };
    // Claude waits only when a pending call and a visible prompt agree, since a pending call may
    // also run unasked. For Gemini and Codex an asking title is enough. A visible prompt alone
    // does not start a wait but does hold one, which carries Codex through its blinks.
    const Case cases[] = {
        {"claude: tool call with its prompt", {SessionKind::claude, true, false, pending, true}, true, true},
        {"claude: tool call that runs unasked", {SessionKind::claude, false, false, pending, true}, false, false},
        {"claude: prompt on screen, transcript moved on", {SessionKind::claude, true, false, running, true}, false, true},
        {"gemini: title asks, call scheduled", {SessionKind::gemini, true, true, pending, true}, true, true},
        {"gemini: title asks before the prompt is read", {SessionKind::gemini, false, true, std::nullopt, true}, true,
         true},
        {"codex: title asks while the rollout runs", {SessionKind::codex, true, true, running, true}, true, true},
        {"codex: between blinks, prompt up", {SessionKind::codex, true, false, running, true}, false, true},
        {"codex: prompt gone", {SessionKind::codex, false, false, running, true}, false, false},
        {"an untouched agent waits for nothing", {SessionKind::gemini, true, true, pending, false}, false, false},
        {"a shell", {SessionKind::shell, true, true, pending, true}, false, false},
        {"just answered: the old prompt claims nothing", {SessionKind::codex, true, true, running, true, 0.3}, false,
         true},
        {"a new ask after the answer", {SessionKind::codex, true, true, running, true, 1.5}, true, true},
    };
    // In each row a wait also holds. Shortly after an answer (0.3 s) the old prompt may still be
    // drawn, so it starts no new wait; at 1.5 s the same signs count again.
    for (const auto& c : cases) {
        EXPECT_EQ(waits(c.evidence), c.waits) << c.name;
        EXPECT_EQ(holds(c.evidence), c.holds) << c.name;
    }
}

TEST(ApprovalWait, Keystrokes) {
    using ApprovalPolicy::Decision;
    // Return accepts the highlighted choice, which in the Claude and Gemini prompts above is the
    // first one, the approval. Codex has a letter for it, the "(y)" in its first choice.
    EXPECT_EQ(keystrokes(SessionKind::claude, Decision::approve), "\r");
    EXPECT_EQ(keystrokes(SessionKind::gemini, Decision::approve), "\r");
    EXPECT_EQ(keystrokes(SessionKind::codex, Decision::approve), "y");
    // Escape is the key that the refusing choice of each of these prompts names as "(esc)".
    for (SessionKind kind : {SessionKind::claude, SessionKind::codex, SessionKind::gemini})
        EXPECT_EQ(keystrokes(kind, Decision::deny), "\x1B") << rawValue(kind);
}

}  // namespace
}  // namespace orvane::ApprovalWait
