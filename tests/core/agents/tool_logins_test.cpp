/*
 * Checks how a login for three command line tools is inferred from environment entries and from
 * credential files. Both tests walk a table of cases and print the case name on a mismatch.
 * Variables come in as plain NAME=value lists and file lookups go through a callback over a set of
 * paths, so no case depends on the machine's own files.
 */
#include "core/agents/tool_logins.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(ToolLogins, EnvironmentValues) {
    struct Case {
        const char* name;
        std::vector<std::string> process, captured;
        bool expected;
    };
    // The text before the equals sign must match the whole name, and the value must not be empty.
    // An empty process entry does not hide a filled captured one, so the fourth case is true.
    const std::vector<Case> cases{
        {"process", {"ANTHROPIC_API_KEY=sk"}, {}, true},
        {"captured only", {}, {"HOME=/h", "ANTHROPIC_API_KEY=sk"}, true},
        {"empty value", {"ANTHROPIC_API_KEY="}, {"ANTHROPIC_API_KEY="}, false},
        {"empty in process, set in capture", {"ANTHROPIC_API_KEY="}, {"ANTHROPIC_API_KEY=x"}, true},
        {"longer name", {"ANTHROPIC_API_KEY_OLD=x"}, {"XANTHROPIC_API_KEY=x"}, false},
        {"no equals", {"ANTHROPIC_API_KEY"}, {}, false},
        {"unset", {}, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolLogins::hasEnvironmentValue("ANTHROPIC_API_KEY", c.process, c.captured), c.expected) << c.name;
    }
}

TEST(ToolLogins, FilesThenVariables) {
    struct Case {
        const char* name;
        std::set<std::string> files;
        std::vector<std::string> captured;
        ToolLogins::Results expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, {}, {false, false, false}},
        {"claude file", {"/h/.claude/.credentials.json"}, {}, {true, false, false}},
        {"codex file", {"/h/.codex/auth.json"}, {}, {false, true, false}},
        {"gemini oauth", {"/h/.gemini/oauth_creds.json"}, {}, {false, false, true}},
        {"gemini accounts", {"/h/.gemini/google_accounts.json"}, {}, {false, false, true}},
        {"other files", {"/h/.claude/settings.json", "/h/.codex/config.toml"}, {}, {false, false, false}},
        {"keys", {}, {"OPENAI_API_KEY=k", "GOOGLE_API_KEY=k"}, {false, true, true}},
        {"gemini key", {}, {"GEMINI_API_KEY=k"}, {false, false, true}},
    };
    for (const auto& c : cases) {
        const auto exists = [&](const std::string& path) { return c.files.contains(path); };
        // The home directory ends in a slash here, yet the path asked for must hold just one:
        // "/h/" has to give "/h/.codex/auth.json", or the set lookup misses.
        EXPECT_EQ(ToolLogins::detect("/h/", exists, {}, c.captured), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace orvane
