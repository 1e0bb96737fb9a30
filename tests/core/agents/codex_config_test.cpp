#include "core/agents/codex_config.hpp"

#include <gtest/gtest.h>

namespace orvane::CodexConfig {
namespace {

TEST(CodexConfig, Value) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"spaces everywhere", "  model  =  \"gpt-5\"  ", "gpt-5"},
        {"single quotes stay", "model = 'o3'\n", "'o3'"},
        {"trailing comment", "model = \"gpt-5\" # fast\n", "gpt-5"},
        {"hash inside quotes", "model = \"gpt#5\"  # note", "gpt#5"},
        {"commented line first", "# model = \"x\"\nmodel=\"gpt-5\"", "gpt-5"},
        {"tabs and CRLF", "\tmodel\t=\tgpt-5\r\n", "gpt-5"},
        {"only top-level keys", "approval = \"x\"\n[profiles.fast]\nmodel = \"o3\"\n", std::nullopt},
        {"first top-level line wins", "model = \"a\"\nmodel = \"b\"\n[t]\n", "a"},
        {"a key that only starts alike", "model_reasoning_effort = \"high\"\n", std::nullopt},
        {"no equals sign", "model\n", std::nullopt},
        {"not UTF-8", "model = \"gpt\xFF\"\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.text, "model"), c.expected) << c.name;
}

TEST(CodexConfig, WithValue) {
    struct Case {
        const char* name;
        std::optional<std::string_view> before;
        const char* key;
        std::optional<std::string_view> value;
        const char* after;
    };
    const Case cases[] = {
        {"missing file", std::nullopt, "model", "o3", "model = \"o3\""},
        {"empty file", "", "model", "o3", "model = \"o3\"\n"},
        {"two top-level lines become one first line",
         "# my config\napproval_policy = \"never\"\nmodel = \"a\"\n\n  model=\"b\"\n", "model", "o3",
         "model = \"o3\"\n# my config\napproval_policy = \"never\"\n\n"},
        {"a table's key stays", "model = \"a\"\n[profiles.fast]\nmodel = \"p\"\n", "model", "o3",
         "model = \"o3\"\n[profiles.fast]\nmodel = \"p\"\n"},
        {"comments and lookalike keys stay", "# model = \"x\"\nmodel_reasoning_effort = \"high\"", "model", "o3",
         "model = \"o3\"\n# model = \"x\"\nmodel_reasoning_effort = \"high\""},
        {"no value removes", "a = 1\nmodel = \"a\"\nb = 2\n", "model", std::nullopt, "a = 1\nb = 2\n"},
        {"no value for an absent key", "a = 1\r\n\n# c\n", "model", std::nullopt, "a = 1\r\n\n# c\n"},
        {"no value into a missing file", std::nullopt, "model", std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(withValue(c.before, c.key, c.value), c.after) << c.name;
}

TEST(CodexConfig, WrittenValueReadsBack) {
    const std::string text = withValue(std::string_view("[t]\nx = 1\n"), "approval_policy", "on-request");
    EXPECT_EQ(value(text, "approval_policy"), "on-request");
}

TEST(CodexConfig, OnlyThePanelsKeysAndPlainValues) {
    EXPECT_TRUE(isEditableKey("model"));
    EXPECT_TRUE(isEditableKey("model_reasoning_effort"));
    EXPECT_TRUE(isEditableKey("approval_policy"));
    EXPECT_FALSE(isEditableKey("sandbox_mode"));
    for (const char* ok : {"gpt-5.1-codex", "o3", "openai/gpt:oss_20b", "claude[1m]"})
        EXPECT_TRUE(isSafeValue(ok)) << ok;
    for (const std::string& bad : {std::string(), std::string(129, 'a'), std::string("a\"\n[x]"), std::string("a b"),
                                  std::string("a#b"), std::string("\xC3\xA9")})
        EXPECT_FALSE(isSafeValue(bad)) << bad;
    EXPECT_TRUE(isSafeValue(std::string(128, 'a')));
}

}  // namespace
}  // namespace orvane::CodexConfig
