/*
 * Checks the rules that move a session between its states on output, a bell, typing and work seen
 * in the transcript. Each rule is handed the present state and returns the change, with an empty
 * result where the status is to stay. What the user has done runs through them all: a session
 * nobody has typed into is not treated as working on a request, and its end calls for no
 * attention.
 */
#include "core/sessions/status_rules.hpp"

#include <gtest/gtest.h>

namespace orvane::SessionStatusRules {
namespace {

const SessionStatus kReady = SessionStatus::ready;
const SessionStatus kWorking = SessionStatus::working;
const SessionStatus kWaiting = SessionStatus::waiting;
const SessionStatus kIdle = SessionStatus::idle;

TEST(SessionStatusRules, AfterOutput) {
    struct Case {
        const char* name;
        Session session;
        double sinceInput;
        std::optional<SessionStatus> expected;
    };
    // Output counts as work only shortly after a key: 1 s and 2 s qualify, 3 s no longer does.
    // This keeps an idle agent that redraws its screen from appearing busy. The session must also
    // have been typed into, so the ready agent stays ready after only 0.5 s.
    const Case cases[] = {
        {"idle agent, key 3 s ago", {kIdle, true, true}, 3.0, std::nullopt},
        {"idle agent, key 1 s ago", {kIdle, true, true}, 1.0, kWorking},
        {"waiting shell, key 2 s ago", {kWaiting, false, true}, 2.0, kWorking},
        {"ready agent not typed into", {kReady, true, false}, 0.5, std::nullopt},
        {"working service, no key ever", {kWorking, false, false}, 1e9, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(afterOutput(c.session, c.sinceInput), c.expected) << c.name;
}

// An agent that rings before anyone has typed has merely finished starting, so it becomes ready.
// After typing, or in a session without an agent, the bell means that somebody is needed.
TEST(SessionStatusRules, AfterBell) {
    EXPECT_EQ(afterBell({kWorking, true, false}), kReady);
    EXPECT_EQ(afterBell({kWorking, true, true}), kWaiting);
    EXPECT_EQ(afterBell({kWorking, false, false}), kWaiting);
}

// Only a change away from working can call, and only to a state that needs the user: becoming
// ready doesn't, nor does going from ready to waiting.
TEST(SessionStatusRules, CallsForAttention) {
    EXPECT_TRUE(callsForAttention(kWorking, kWaiting, true, false));
    EXPECT_TRUE(callsForAttention(kWorking, SessionStatus::failed(1), true, false));
    EXPECT_FALSE(callsForAttention(kWorking, kReady, true, false));
    EXPECT_FALSE(callsForAttention(kWorking, kIdle, false, false));  // the user never asked for anything
    EXPECT_FALSE(callsForAttention(kWorking, kIdle, true, true));    // asked already
    EXPECT_FALSE(callsForAttention(kReady, kWaiting, true, false));
}

// Input that starts an escape sequence is not typing, while single control bytes such as Enter and
// Ctrl+C are.
TEST(SessionStatusRules, IsTyping) {
    EXPECT_TRUE(isTyping("a"));
    EXPECT_TRUE(isTyping("\r"));
    EXPECT_TRUE(isTyping("\x03"));          // Ctrl+C
    EXPECT_FALSE(isTyping("\x1b[A"));       // an arrow key
    EXPECT_FALSE(isTyping("\x1b[200~y"));   // a bracketed paste starts with its sequence
    EXPECT_FALSE(isTyping(""));
}

TEST(SessionStatusRules, StartsTurn) {
    struct Case { const char* name; bool agent; const char* input; bool expected; };
    // An agent starts to work only once a line is sent, so a carriage return anywhere in the input
    // decides and drafting or deleting does not. For a shell any typing will do, with isTyping's
    // exception for arrow keys.
    const Case cases[] = {
        {"agent: Enter sends the prompt", true, "\r", true},
        {"agent: a pasted line with its Enter", true, "fix it\r", true},
        {"agent: a letter of a draft", true, "f", false},
        {"agent: Ctrl+U clears the draft", true, "\x15", false},
        {"agent: Backspace", true, "\x7f", false},
        {"agent: Escape", true, "\x1b", false},
        {"shell: any key", false, "l", true},
        {"shell: an arrow key is no typing", false, "\x1b[A", false},
    };
    for (const auto& c : cases) EXPECT_EQ(startsTurn(c.agent, c.input), c.expected) << c.name;
}

TEST(SessionStatusRules, AfterTyping) {
    struct Case {
        const char* name;
        SessionStatus status;
        bool interacted;
        bool waitAnswered;
        bool startsTurn;
        AfterTyping expected;
    };
    // The first expected flag is set when this input answers a wait not yet answered, the second
    // when it is the session's first input. The status changes only if a ready session starts a
    // turn. A waiting one keeps its status even when answered, since a key alone doesn't show that
    // work has resumed.
    const Case cases[] = {
        {"prompt sent to a ready agent", kReady, false, false, true, {false, true, kWorking}},
        {"later prompt to a ready agent", kReady, true, false, true, {false, false, kWorking}},
        {"draft typed into a ready agent", kReady, false, false, false, {false, true, std::nullopt}},
        {"first key of a waiting session", kWaiting, false, false, false, {true, true, std::nullopt}},
        {"answering a wait", kWaiting, true, false, true, {true, false, std::nullopt}},
        {"a wait answered already", kWaiting, true, true, false, {false, false, std::nullopt}},
        {"working", kWorking, true, false, true, {false, false, std::nullopt}},
        {"first key of a working shell", kWorking, false, false, true, {false, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afterTyping(c.status, c.interacted, c.waitAnswered, c.startsTurn), c.expected) << c.name;
    }
}

// The second argument says whether the user has asked for anything, the third whether a prompt is
// still open. Both can hold back the change to working. A failed session stays failed, so a late
// transcript entry can't revive it.
TEST(SessionStatusRules, AfterTranscriptWork) {
    EXPECT_EQ(afterTranscriptWork(kIdle, true, false), kWorking);
    EXPECT_EQ(afterTranscriptWork(kWaiting, true, false), kWorking);  // answered with one key
    EXPECT_EQ(afterTranscriptWork(kWaiting, true, true), std::nullopt);  // its prompt still stands
    EXPECT_EQ(afterTranscriptWork(kReady, true, false), kWorking);
    EXPECT_EQ(afterTranscriptWork(kReady, false, false), std::nullopt);  // nobody asked for anything
    EXPECT_EQ(afterTranscriptWork(kWorking, true, false), std::nullopt);
    EXPECT_EQ(afterTranscriptWork(SessionStatus::failed(1), true, false), std::nullopt);
}

}  // namespace
}  // namespace orvane::SessionStatusRules
