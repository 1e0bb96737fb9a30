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
    const Case cases[] = {
        {"idle agent, key 3 s ago", {kIdle, true, true}, 3.0, std::nullopt},
        {"idle agent, key 1 s ago", {kIdle, true, true}, 1.0, kWorking},
        {"waiting shell, key 2 s ago", {kWaiting, false, true}, 2.0, kWorking},
        {"ready agent not typed into", {kReady, true, false}, 0.5, std::nullopt},
        {"working service, no key ever", {kWorking, false, false}, 1e9, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(afterOutput(c.session, c.sinceInput), c.expected) << c.name;
}

TEST(SessionStatusRules, AfterBell) {
    EXPECT_EQ(afterBell({kWorking, true, false}), kReady);
    EXPECT_EQ(afterBell({kWorking, true, true}), kWaiting);
    EXPECT_EQ(afterBell({kWorking, false, false}), kWaiting);
}

TEST(SessionStatusRules, CallsForAttention) {
    EXPECT_TRUE(callsForAttention(kWorking, kWaiting, true, false));
    EXPECT_TRUE(callsForAttention(kWorking, SessionStatus::failed(1), true, false));
    EXPECT_FALSE(callsForAttention(kWorking, kReady, true, false));
    EXPECT_FALSE(callsForAttention(kWorking, kIdle, false, false));  // the user never asked for anything
    EXPECT_FALSE(callsForAttention(kWorking, kIdle, true, true));    // asked already
    EXPECT_FALSE(callsForAttention(kReady, kWaiting, true, false));
}

TEST(SessionStatusRules, IsTyping) {
    EXPECT_TRUE(isTyping("a"));
    EXPECT_TRUE(isTyping("\r"));
    EXPECT_TRUE(isTyping("\x03"));          // Ctrl+C
    EXPECT_FALSE(isTyping("\x1b[A"));       // an arrow key
    EXPECT_FALSE(isTyping("\x1b[200~y"));   // a bracketed paste starts with its sequence
    EXPECT_FALSE(isTyping(""));
}

TEST(SessionStatusRules, AfterTyping) {
    struct Case {
        const char* name;
        SessionStatus status;
        bool interacted;
        bool waitAnswered;
        AfterTyping expected;
    };
    const Case cases[] = {
        {"first key of a ready agent", kReady, false, false, {false, true, kWorking}},
        {"later key of a ready agent", kReady, true, false, {false, false, std::nullopt}},
        {"first key of a waiting session", kWaiting, false, false, {true, true, std::nullopt}},
        {"answering a wait", kWaiting, true, false, {true, false, std::nullopt}},
        {"a wait answered already", kWaiting, true, true, {false, false, std::nullopt}},
        {"working", kWorking, true, false, {false, false, std::nullopt}},
        {"first key of a working shell", kWorking, false, false, {false, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afterTyping(c.status, c.interacted, c.waitAnswered), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace orvane::SessionStatusRules
