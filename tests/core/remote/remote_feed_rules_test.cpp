/*
 * Checks what a session hands to a remote viewer: the tail of its terminal screen, whether its
 * kind has a screen or a transcript to serve, and the transcript entries in their outgoing form.
 * The functions take plain values, so no session or terminal is needed.
 */
#include "core/remote/remote_feed_rules.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Rows = std::vector<std::string>;

TEST(RemoteFeedRules, ScreenLines) {
    Rows tall;
    for (int i = 0; i < 100; ++i) tall.push_back("row " + std::to_string(i));
    // Rows 20 to 99, which is what the default limit of 80 leaves of 100.
    Rows lastEighty(tall.begin() + 20, tall.end());
    struct Case {
        const char* name;
        Rows rows;
        // Blanks are trimmed at the end of a row and blank rows at the end of the screen. Empty
        // rows at the top or between text stay, as does indentation, so the layout is preserved.
        Rows lines;
    } cases[] = {
        {"trailing empty and blank rows dropped", {"a  ", "", "b", "   ", ""}, {"a", "", "b"}},
        {"tabs count as blanks", {"x\t", "\t \t"}, {"x"}},
        {"leading blanks kept", {"", "  y"}, {"", "  y"}},
        {"nothing but blanks", {" ", "", "\t"}, {}},
        {"none", {}, {}},
        {"the last 80 of 100", tall, lastEighty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteFeedRules::screenLines(c.rows), c.lines);
    }
    // A 24-row terminal gives at most 24 lines.
    EXPECT_EQ(RemoteFeedRules::screenLines(Rows(tall.begin(), tall.begin() + 24)).size(), 24U);
    // The second argument replaces the default limit and also counts from the end.
    EXPECT_EQ(RemoteFeedRules::screenLines(tall, 3), (Rows{"row 97", "row 98", "row 99"}));
}

TEST(RemoteFeedRules, WhatIsServedPerKind) {
    struct Case {
        SessionKind kind;
        bool screen;
        // Unset means there is no transcript to read. Screen and transcript are separate answers:
        // a service has the first without the second, and a shell has neither.
        std::optional<TranscriptFeed::Provider> provider;
    } cases[] = {
        {SessionKind::claude, true, TranscriptFeed::Provider::claude},
        {SessionKind::codex, true, TranscriptFeed::Provider::codex},
        {SessionKind::gemini, true, TranscriptFeed::Provider::gemini},
        {SessionKind::service, true, std::nullopt},
        {SessionKind::shell, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.kind));
        EXPECT_EQ(RemoteFeedRules::servesScreen(c.kind), c.screen);
        EXPECT_EQ(RemoteFeedRules::provider(c.kind), c.provider);
    }
}

TEST(RemoteFeedRules, EntriesKeepTheirFieldsAndRole) {
    using R = TranscriptFeed::Role;
    const Date at = dateFromSeconds(1'700'000'000);
    // One entry per role used here, with optional fields set in different combinations, so a
    // swapped tool name and detail or a lost date would show.
    const std::vector<TranscriptFeed::Entry> read{
        {"u1", R::user, "fix it", std::nullopt, std::nullopt, at},
        {"a1", R::assistant, "Done.", std::nullopt, std::nullopt, std::nullopt},
        {"t1", R::tool, "", "Edit", "src/parser.c", at},
        {"e1", R::error, "denied", "Edit", std::nullopt, std::nullopt},
        {"n1", R::notice, "Interrupted", std::nullopt, std::nullopt, std::nullopt},
    };
    using W = RemoteFeedEntry::Role;
    // Source and outgoing entries have separate Role types, so each role is translated. Order,
    // empty text and unset fields must come through unchanged.
    const std::vector<RemoteFeedEntry> sent{
        {"u1", W::user, "fix it", std::nullopt, std::nullopt, at},
        {"a1", W::assistant, "Done.", std::nullopt, std::nullopt, std::nullopt},
        {"t1", W::tool, "", "Edit", "src/parser.c", at},
        {"e1", W::error, "denied", "Edit", std::nullopt, std::nullopt},
        {"n1", W::notice, "Interrupted", std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(RemoteFeedRules::entries(read), sent);
}

}  // namespace
}  // namespace orvane
