#include "core/agents/claude_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::ClaudeSettings {
namespace {

nlohmann::json object(const char* text) { return parseObject(text).value(); }

TEST(ClaudeSettings, ParseObjectTakesOnlyAnObject) {
    EXPECT_EQ(parseObject(R"({"a":1,"a":2})"), nlohmann::json({{"a", 2}}));
    for (const char* text : {"", "[1,2]", "\"model\"", "{\"a\":", "null", "{} trailing"})
        EXPECT_EQ(parseObject(text), std::nullopt) << text;
}

TEST(ClaudeSettings, Readers) {
    struct Case {
        const char* text;
        std::optional<std::string> model, effort, mode;
    };
    const Case cases[] = {
        {R"({"effort":"high"})", std::nullopt, "high", std::nullopt},
        {R"({"effortLevel":3,"effort":"low"})", std::nullopt, "low", std::nullopt},
        {R"({"effortLevel":"max","effort":"low"})", std::nullopt, "max", std::nullopt},
        {R"({"model":5,"permissions":"plan"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"model":"opus","permissions":{"defaultMode":"plan"}})", "opus", std::nullopt, "plan"},
        {R"({"permissions":{"defaultMode":false}})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto settings = object(c.text);
        EXPECT_EQ(model(settings), c.model) << c.text;
        EXPECT_EQ(effort(settings), c.effort) << c.text;
        EXPECT_EQ(permissionMode(settings), c.mode) << c.text;
    }
}

TEST(ClaudeSettings, EditsKeepEveryOtherKey) {
    using Edit = void (*)(nlohmann::json&);
    struct Case {
        const char* name;
        const char* before;
        Edit edit;
        const char* after;
    };
    const Case cases[] = {
        {"effort medium over the old key", R"({"effort":"high","hooks":{"x":[1]}})",
         [](nlohmann::json& s) { setEffort(s, "medium"); }, R"({"effortLevel":"medium","hooks":{"x":[1]}})"},
        {"no effort drops both keys", R"({"effort":"high","effortLevel":"x"})",
         [](nlohmann::json& s) { setEffort(s, std::nullopt); }, "{}"},
        {"mode cleared keeps the rules",
         R"j({"permissions":{"defaultMode":"plan","allow":["Bash(ls)"]}})j",
         [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); }, R"j({"permissions":{"allow":["Bash(ls)"]}})j"},
        {"a lone mode cleared drops permissions", R"({"permissions":{"defaultMode":"plan"},"env":{"A":"1"}})",
         [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); }, R"({"env":{"A":"1"}})"},
        {"mode replaces a non-object permissions", R"({"permissions":7})",
         [](nlohmann::json& s) { setPermissionMode(s, "plan"); }, R"({"permissions":{"defaultMode":"plan"}})"},
        {"model over a number", R"({"model":4,"z":null})", [](nlohmann::json& s) { setString(s, "model", "opus"); },
         R"({"model":"opus","z":null})"},
        {"model removed", R"({"model":"opus"})", [](nlohmann::json& s) { setString(s, "model", std::nullopt); },
         "{}"},
    };
    for (const auto& c : cases) {
        auto settings = object(c.before);
        c.edit(settings);
        EXPECT_EQ(settings, object(c.after)) << c.name;
    }
}

TEST(ClaudeSettings, SerialiseIsIndentedWithSortedKeys) {
    const auto text = serialise(object(R"({"zeta":1,"alpha":{"b":true,"a":[1.5,"\u00e9"]}})"));
    EXPECT_EQ(text, "{\n  \"alpha\": {\n    \"a\": [\n      1.5,\n      \"\xC3\xA9\"\n    ],\n    \"b\": true\n  },\n"
                    "  \"zeta\": 1\n}");
    EXPECT_EQ(parseObject(text), object(R"({"zeta":1,"alpha":{"b":true,"a":[1.5,"\u00e9"]}})"));
}

}  // namespace
}  // namespace orvane::ClaudeSettings
