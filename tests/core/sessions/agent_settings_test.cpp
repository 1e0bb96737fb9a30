#include "core/sessions/agent_settings.hpp"

#include <gtest/gtest.h>

namespace orvane::AgentSettings {
namespace {

using Texts = std::vector<std::optional<std::string>>;

TEST(AgentSettings, ClaudeSettingTakesTheFirstFileWithAString) {
    const Texts texts = {
        std::nullopt,                                  // settings.local.json missing
        R"({"model": 5, "effortLevel": "low"})",       // the project's: model is no string
        R"({"model": "opus", "effort": "max"})",       // the user's
    };
    EXPECT_EQ(claudeSetting("model", texts), "opus");
    EXPECT_EQ(claudeSetting("effortLevel", texts), "low");
    EXPECT_EQ(claudeSetting("absent", texts), std::nullopt);
    EXPECT_EQ(claudeSetting("model", Texts{"not json", "[\"model\"]", R"({"model":"a"})"}), "a");
}

TEST(AgentSettings, Claude) {
    struct Case {
        const char* name;
        Texts texts;
        Claude expected;
    };
    const Case cases[] = {
        {"nothing configured", {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, "high", "default", false}},
        {"manual is default", {R"({"permissions":{"defaultMode":"manual"}})"}, {std::nullopt, "high", "default", false}},
        {"bypass", {R"({"permissions":{"defaultMode":"bypassPermissions"}})"}, {std::nullopt, "high", "bypassPermissions", true}},
        {"effort falls back to effort",
         {R"({"effort":"low","permissions":{"defaultMode":3}})", R"({"permissions":{"defaultMode":"plan"},"model":"sonnet"})"},
         {"sonnet", "low", "plan", false}},
        {"effortLevel first", {R"({"effort":"low"})", R"({"effortLevel":"max"})"}, {std::nullopt, "max", "default", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(claude(c.texts), c.expected) << c.name;
}

TEST(AgentSettings, Codex) {
    const std::vector<CodexModel> catalog = {
        {"hidden", false, "low", {}},
        {"gpt-5-codex", true, "high", {}},
        {"gpt-5", true, "", {}},
    };
    EXPECT_EQ(codex(std::nullopt, catalog), (Codex{"gpt-5-codex", "high"}));
    EXPECT_EQ(codex(std::string("model = \"gpt-5\""), catalog), (Codex{"gpt-5", "medium"}));
    EXPECT_EQ(codex(std::string("model = \"hidden\"\nmodel_reasoning_effort = \"minimal\""), catalog),
              (Codex{"hidden", "minimal"}));
    EXPECT_EQ(codex(std::nullopt, {}), (Codex{std::nullopt, "medium"}));
}

}  // namespace
}  // namespace orvane::AgentSettings
