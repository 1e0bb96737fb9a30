#include "core/activity/usage/quota_rules.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

using namespace QuotaRules;
using A = ClaudeAvailability;
using Kind = QuotaWindow::Kind;
using Provider = QuotaWindow::Provider;

const Date kStart = dateFromSeconds(1'750'000'000);
Date at(double seconds) { return kStart + std::chrono::duration<double>(seconds); }
double since(Date d) { return secondsSince1970(d) - secondsSince1970(kStart); }

const std::string kBody = R"({"five_hour":{"utilization":80,"resets_at":"2025-06-15T15:00:00Z"}})";

ClaudeFetch answered(A availability, std::optional<double> retryAfter = std::nullopt) {
    ClaudeFetch f;
    f.availability = availability;
    f.retryAfter = retryAfter;
    if (availability == A::ready) {
        f.quota = ClaudeQuota::parse(kBody);
        f.payload = kBody;
    }
    return f;
}

TEST(QuotaRules, GateIntervalsAndOneRefreshAtATime) {
    struct Case {
        Urgency urgency;
        double after;
        bool opens;
    };
    const Case cases[] = {
        {Urgency::manual, 15, false},      {Urgency::manual, 15.1, true},   {Urgency::visible, 120, false},
        {Urgency::visible, 120.5, true},   {Urgency::background, 300, false}, {Urgency::background, 301, true},
    };
    for (const auto& c : cases) {
        State s;
        ASSERT_TRUE(begin(s, Urgency::background, kStart));  // the distant past lets anything through
        EXPECT_TRUE(s.inflight && s.refreshing);
        EXPECT_FALSE(begin(s, Urgency::manual, at(1000)));  // one runs
        finish(s);
        EXPECT_FALSE(s.inflight || s.refreshing);
        EXPECT_EQ(gateOpens(s, c.urgency, at(c.after)), c.opens) << int(c.urgency) << " " << c.after;
    }
}

TEST(QuotaRules, ThrottleBacksOffAndAnyOtherAnswerResetsIt) {
    State s;
    double t = 0;
    // Throttled answers hold refreshes back 60, 120, 240, 300, 300 s.
    for (double hold : {60.0, 120.0, 240.0, 300.0, 300.0}) {
        ASSERT_TRUE(begin(s, Urgency::manual, at(t)));
        (void)apply(s, answered(A::throttled), std::nullopt, at(t));
        finish(s);
        EXPECT_EQ(since(*s.throttledUntil) - t, hold);
        EXPECT_FALSE(gateOpens(s, Urgency::manual, at(t + hold - 0.5)));
        EXPECT_TRUE(gateOpens(s, Urgency::manual, at(t + hold)));  // a hold ending now passes
        t += hold;
    }
    (void)apply(s, answered(A::error), std::nullopt, at(t));
    EXPECT_EQ(s.backoff, 0);
    (void)apply(s, answered(A::throttled), std::nullopt, at(t));
    EXPECT_EQ(since(*s.throttledUntil) - t, 60);
    // A retry hint sets the hold; the back-off still doubles.
    (void)apply(s, answered(A::throttled, 30.0), std::nullopt, at(t));
    EXPECT_EQ(since(*s.throttledUntil) - t, 30);
    EXPECT_EQ(s.backoff, 120);
}

TEST(QuotaRules, FailuresKeepWhatIsShown) {
    struct Case {
        A availability;
        A shown;  // with a quota already shown
        A alone;  // with none
    };
    const Case cases[] = {
        {A::error, A::ready, A::error},
        {A::throttled, A::ready, A::throttled},
        {A::notConnected, A::notConnected, A::notConnected},
        {A::ready, A::ready, A::ready},
    };
    for (const auto& c : cases) {
        State shown;
        EXPECT_TRUE(apply(shown, answered(A::ready), std::nullopt, kStart));
        shown.claudePlan = "max";
        ClaudeFetch f = answered(c.availability);
        const auto stored = apply(shown, f, std::nullopt, at(10));
        EXPECT_TRUE(shown.claude) << int(c.availability);
        EXPECT_EQ(shown.claudeAvailability, c.shown) << int(c.availability);
        EXPECT_EQ(shown.claudePlan, std::optional<std::string>("max"));  // an absent plan keeps it
        EXPECT_EQ(stored.has_value(), c.availability == A::ready);
        EXPECT_EQ(since(*shown.lastUpdated), c.availability == A::ready ? 10 : 0);

        State alone;
        (void)apply(alone, f, std::nullopt, kStart);
        EXPECT_EQ(alone.claudeAvailability, c.alone);
    }
    // Codex: a reading replaces, none keeps; only a reading moves lastUpdated.
    State s;
    const CodexQuota codex{{{Provider::codex, Kind::session, 5, std::nullopt, std::nullopt}}, "plus", std::nullopt};
    (void)apply(s, answered(A::error), codex, kStart);
    (void)apply(s, answered(A::error), std::nullopt, at(5));
    EXPECT_EQ(s.codex, codex);
    EXPECT_EQ(since(*s.lastUpdated), 0);
    EXPECT_EQ(allWindows(s), codex.windows);
    // What is stored: the body, the plan (none removes it) and the time.
    ClaudeFetch withPlan = answered(A::ready);
    withPlan.plan = "pro";
    EXPECT_EQ(apply(s, withPlan, std::nullopt, at(7)), (StoredAnswer{kBody, "pro", secondsSince1970(at(7))}));
    EXPECT_EQ(allWindows(s).front().provider, Provider::claude);
}

TEST(QuotaRules, RestoresAStoredAnswerUnderADayOld) {
    struct Case {
        std::optional<double> age;
        std::string payload;
        bool restored;
    };
    const Case cases[] = {
        {86'399, kBody, true}, {86'400, kBody, false}, {std::nullopt, kBody, false}, {10, "{}", false},
    };
    for (const auto& c : cases) {
        State s;
        const std::optional<double> storedAt =
            c.age ? std::optional(secondsSince1970(kStart) - *c.age) : std::nullopt;
        restore(s, storedAt, c.payload, std::string("max"), kStart);
        EXPECT_EQ(s.claude.has_value(), c.restored);
        EXPECT_EQ(s.claudePlan.has_value(), c.restored);
        EXPECT_FALSE(s.claudeAvailability);
        if (c.restored) {
            EXPECT_EQ(secondsSince1970(*s.lastUpdated), *storedAt);
        }
    }
}

TEST(QuotaRules, AlertsOncePerPeriodAndThreshold) {
    const Date reset = at(3600);
    auto window = [&](double percent, std::optional<Date> resetsAt) {
        return QuotaWindow{Provider::claude, Kind::session, percent, resetsAt, std::nullopt};
    };
    // Thresholds.
    struct Case {
        double percent;
        std::optional<int> threshold;
    };
    for (const Case& c : {Case{74.9, std::nullopt}, Case{75.0, 75}, Case{89.9, 75}, Case{90.0, 90}, Case{130, 90}}) {
        const auto due = alertsDue({window(c.percent, reset)}, kStart, {});
        ASSERT_EQ(due.size(), c.threshold ? 1u : 0u) << c.percent;
        if (c.threshold) {
            EXPECT_EQ(due[0].threshold, *c.threshold);
        }
    }

    std::map<std::string, double> store;
    auto stored = [&](const std::string& key) -> std::optional<double> {
        const auto it = store.find(key);
        return it == store.end() ? std::nullopt : std::optional(it->second);
    };
    auto raise = [&](const QuotaWindow& w, Date now) {
        auto due = alertsDue({w}, now, stored);
        for (const auto& a : due) store[a.key] = a.marker;
        return due;
    };
    auto first = raise(window(80, reset), kStart);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].key, "quota.alerted.claude.session.75");
    EXPECT_EQ(first[0].marker, secondsSince1970(reset));
    EXPECT_TRUE(raise(window(85, reset), at(60)).empty());
    // A reset time that wobbles by a fraction or a minute is the same period.
    EXPECT_TRUE(raise(window(85, reset + std::chrono::duration<double>(0.4)), at(70)).empty());
    EXPECT_TRUE(raise(window(85, reset + std::chrono::duration<double>(90)), at(80)).empty());
    // 90 % is a key of its own; then a new period re-arms both.
    EXPECT_EQ(raise(window(91, reset), at(90)).size(), 1u);
    const Date next = reset + std::chrono::hours(5);
    EXPECT_EQ(raise(window(76, next), at(4000)).size(), 1u);
    EXPECT_EQ(raise(window(95, next), at(4001)).size(), 1u);
    // A window that has reset, or has no reset time, never alerts.
    EXPECT_TRUE(raise(window(99, at(-1)), kStart).empty());
    EXPECT_TRUE(raise({Provider::codex, Kind::weekly, 99, std::nullopt, std::nullopt}, kStart).empty());
    EXPECT_TRUE(raise(window(99, std::nullopt), kStart).empty());  // even after a period with one
}

}  // namespace
}  // namespace orvane
