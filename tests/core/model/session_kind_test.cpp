/*
 * Pins the session kinds' text values, display attributes and JSON form. The text value links the
 * tests: it is looked up in both directions, and JSON stores it as a plain string. Changing one
 * would stop existing JSON text from being read back as the same kind.
 */
#include "core/model/session_kind.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/foundation/json.hpp"

namespace orvane {
namespace {

// Matching neither folds case nor trims spaces, so "Claude" and "claude " name no kind.
TEST(SessionKind, RawValuesAreExact) {
    struct Case { const char* text; std::optional<SessionKind> kind; };
    const Case cases[] = {
        {"claude", SessionKind::claude}, {"codex", SessionKind::codex},     {"gemini", SessionKind::gemini},
        {"shell", SessionKind::shell},   {"service", SessionKind::service}, {"Claude", std::nullopt},
        {"CLAUDE", std::nullopt},        {"claude ", std::nullopt},         {" claude", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromRawValue<SessionKind>(c.text), c.kind) << '"' << c.text << '"';
        // The way back is checked only for rows that name a kind; the others have no value to
        // convert.
        if (c.kind) {
            EXPECT_EQ(rawValue(*c.kind), c.text);
        }
    }
}

TEST(SessionKind, Attributes) {
    // Array equality fixes the order as well as the members.
    EXPECT_EQ(allSessionKinds, (std::array{SessionKind::claude, SessionKind::codex, SessionKind::gemini,
                                           SessionKind::shell, SessionKind::service}));
    // A name is either fixed text or a key to be translated. In this table the agents are exactly
    // the kinds with a default command; shell and service have none.
    struct Case {
        SessionKind kind;
        DisplayText name;
        std::string_view symbol;
        Color color;
        std::optional<std::string_view> command;
        bool agent;
    };
    const Case cases[] = {
        {SessionKind::claude, DisplayText::fixed("Claude Code"), "sparkle", {0.85, 0.55, 0.35}, "claude", true},
        {SessionKind::codex, DisplayText::fixed("Codex"), "sparkles", {0.55, 0.75, 0.95}, "codex", true},
        {SessionKind::gemini, DisplayText::fixed("Gemini"), "diamond", {0.62, 0.58, 0.95}, "gemini", true},
        {SessionKind::shell, DisplayText::key("kind.shell"), "terminal", {0.60, 0.85, 0.65}, std::nullopt, false},
        {SessionKind::service, DisplayText::key("kind.service"), "server.rack", {0.95, 0.75, 0.45}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.kind));
        EXPECT_EQ(displayName(c.kind), c.name);
        EXPECT_EQ(symbolName(c.kind), c.symbol);
        EXPECT_EQ(color(c.kind), c.color);
        EXPECT_EQ(defaultCommand(c.kind), c.command);
        EXPECT_EQ(isAgent(c.kind), c.agent);
    }
}

TEST(SessionKind, Json) {
    EXPECT_EQ(nlohmann::json(SessionKind::service).dump(), R"("service")");
    json::Parser parser;
    // Malformed text and JSON that names no kind both end as an empty result.
    auto read = [&](std::string_view text) {
        auto e = parser.parse(text);
        return e ? sessionKindFromJson(*e) : std::nullopt;
    };
    EXPECT_EQ(read(R"("codex")"), SessionKind::codex);
    EXPECT_EQ(read(R"("Codex")"), std::nullopt);
    EXPECT_EQ(read("1"), std::nullopt);
    EXPECT_EQ(read("null"), std::nullopt);
}

}  // namespace
}  // namespace orvane
