/*
 * Checks how an agent's model, effort and permission mode are worked out from configuration texts,
 * the launch command and the screen. For Claude, settings texts are passed in order of precedence
 * and a launch flag overrides their mode. For Codex, the config text comes first and the model
 * catalog fills the gaps. Values that are missing or of the wrong type end up as nullopt, not as
 * an error.
 */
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
    // The search goes on past a missing file and past a value of the wrong type: the second text
    // has the number 5 for model, so "opus" comes from the third.
    EXPECT_EQ(claudeSetting("model", texts), "opus");
    EXPECT_EQ(claudeSetting("effortLevel", texts), "low");
    EXPECT_EQ(claudeSetting("absent", texts), std::nullopt);
    // Text that does not parse, or whose root is an array, is skipped like a missing file.
    EXPECT_EQ(claudeSetting("model", Texts{"not json", "[\"model\"]", R"({"model":"a"})"}), "a");
}

TEST(AgentSettings, Claude) {
    struct Case {
        const char* name;
        Texts texts;
        Claude expected;
    };
    const std::nullopt_t none = std::nullopt;
    // Each setting is resolved on its own, so one result can mix files. The key effortLevel is
    // looked up in all texts before effort is tried, which is why "max" in the second text beats
    // "low" in the first.
    const Case cases[] = {
        {"nothing configured is nothing known", {none, none, none}, {none, none, none, false}},
        {"manual is default", {R"({"permissions":{"defaultMode":"manual"}})"}, {none, none, "default", false}},
        {"bypass", {R"({"permissions":{"defaultMode":"bypassPermissions"}})"}, {none, none, "bypassPermissions", true}},
        {"effort falls back to effort",
         {R"({"effort":"low","permissions":{"defaultMode":3}})", R"({"permissions":{"defaultMode":"plan"},"model":"sonnet"})"},
         {"sonnet", "low", "plan", false}},
        {"effortLevel first", {R"({"effort":"low"})", R"({"effortLevel":"max"})"}, {none, "max", none, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(claude(c.texts), c.expected) << c.name;
}

TEST(AgentSettings, ClaudeLaunchModeWinsOverSettings) {
    const Texts plan = {R"({"permissions":{"defaultMode":"plan"}})"};
    struct Case { const char* command; std::optional<std::string> mode; bool bypass; };
    // Both the spaced and the "=" form of the flag count. A flag without a value is ignored, which
    // leaves the mode to the settings. Skipping permissions also puts bypass into the mode cycle.
    const Case cases[] = {
        {"claude", "plan", false},
        {"claude --permission-mode acceptEdits", "acceptEdits", false},
        {"claude  --permission-mode=auto --resume 'x'", "auto", false},
        {"claude --dangerously-skip-permissions", "bypassPermissions", true},
        {"claude --permission-mode", "plan", false},  // no value given
    };
    for (const auto& c : cases) {
        const Claude settings = claude(plan, c.command);
        EXPECT_EQ(settings.permissionMode, c.mode) << c.command;
        EXPECT_EQ(settings.bypassInCycle, c.bypass) << c.command;
    }
}

TEST(AgentSettings, ClaudeEffortOnScreen) {
    using Rows = std::vector<std::string>;
    // The effort is read only from a status row with a mark, a known effort name and "/effort"; a
    // sentence that mentions /effort or an unknown name such as "turbo" gives nullopt.
    EXPECT_EQ(claudeEffortOnScreen(Rows{"", "  \xE2\x97\x90 medium \xC2\xB7 /effort", "\xE2\x9D\xAF"}), "medium");
    EXPECT_EQ(claudeEffortOnScreen(Rows{"\xE2\x97\x8F high \xC2\xB7 /effort"}), "high");
    EXPECT_EQ(claudeEffortOnScreen(Rows{"type /effort to change it"}), std::nullopt);
    EXPECT_EQ(claudeEffortOnScreen(Rows{"\xE2\x97\x90 turbo \xC2\xB7 /effort"}), std::nullopt);
    EXPECT_EQ(claudeEffortOnScreen(Rows{}), std::nullopt);
}

TEST(AgentSettings, Codex) {
    const std::vector<CodexModel> catalog = {
        {"hidden", false, "low", {}},
        {"gpt-5-codex", true, "high", {}},
        {"gpt-5", true, "", {}},
    };
    // With no config the first catalog entry whose flag is true is chosen, so "hidden" is passed
    // over and the effort is that entry's default, "high".
    EXPECT_EQ(codex(std::nullopt, catalog), (Codex{"gpt-5-codex", "high"}));
    EXPECT_EQ(codex(std::string("model = \"gpt-5\""), catalog), (Codex{"gpt-5", std::nullopt}));
    // A model named in the config is used even if its flag is false, and the configured effort
    // wins over the catalog's "low".
    EXPECT_EQ(codex(std::string("model = \"hidden\"\nmodel_reasoning_effort = \"minimal\""), catalog),
              (Codex{"hidden", "minimal"}));
    EXPECT_EQ(codex(std::nullopt, {}), (Codex{std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace orvane::AgentSettings
