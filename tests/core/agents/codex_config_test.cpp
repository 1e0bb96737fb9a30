/*
 * Checks reading and changing one top-level key of a TOML text. value is a forgiving reader that
 * also takes text TOML would reject, while edit refuses what does not parse and otherwise replaces
 * or removes just the bytes of the key's own pair. An edit ends in new text or in a problem with a
 * detail. isEditableKey and isSafeValue say which keys and values are acceptable.
 */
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
    // Double quotes come off and a comment behind them is dropped, but single quotes stay in the
    // result, and a bare gpt-5 is read although TOML has no such value. Reading ends at the first
    // table header, so the model under profiles.fast is not found. Of two model lines the first
    // counts, where edit refuses the text.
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

// An edit changes the key's own lines and nothing else; what it cannot
// change safely it leaves, saying why.
TEST(CodexConfig, EditKeepsEveryOtherByte) {
    using P = Edit::Problem;
    struct Case {
        const char* name;
        std::optional<std::string_view> before;
        // nullopt asks for the key to be removed.
        std::optional<std::string_view> value;
        std::optional<std::string> after;  // none: refused with `problem`
        // The default lets the rows that succeed leave the problem out.
        std::optional<P> problem = std::nullopt;
    };
    // A new pair goes on the first line, behind a byte-order mark, because after a table header it
    // would belong to that table. A value is replaced to its real end, even lines further down,
    // and a comment behind it stays. Removal takes the pair's lines with comment and line break.
    // notEditable marks valid TOML where model is a table or an array of tables, for removal too;
    // notParsed includes keys defined twice, which TOML forbids.
    const Case cases[] = {
        {"missing file", std::nullopt, "o3", "model = \"o3\"\n"},
        {"empty file", "", "o3", "model = \"o3\"\n"},
        {"in place, with its indentation and comment; a table's key stays",
         "# my config\napproval_policy = \"never\"\n  model = \"a\"  # fast\n[profiles.fast]\nmodel = \"p\"\n", "o3",
         "# my config\napproval_policy = \"never\"\n  model = \"o3\"  # fast\n[profiles.fast]\nmodel = \"p\"\n"},
        {"CRLF kept", "a = 1\r\nmodel = \"x\"\r\n", "o3", "a = 1\r\nmodel = \"o3\"\r\n"},
        {"a new first line takes CRLF", "a = 1\r\n", "o3", "model = \"o3\"\r\na = 1\r\n"},
        {"after the byte-order mark", "\xEF\xBB\xBF" "a = 1\n", "o3", "\xEF\xBB\xBFmodel = \"o3\"\na = 1\n"},
        {"a byte-order mark before the key", "\xEF\xBB\xBFmodel = 'a'\n", "o3", "\xEF\xBB\xBFmodel = \"o3\"\n"},
        {"lookalike lines in a multi-line string stay",
         "notes = \"\"\"\nmodel = \"x\"\n[t]\n\"\"\"\nmodel = \"a\"\n", "o3",
         "notes = \"\"\"\nmodel = \"x\"\n[t]\n\"\"\"\nmodel = \"o3\"\n"},
        {"a multi-line string and no key", "notes = '''\nmodel = \"x\"\n'''\n", "o3",
         "model = \"o3\"\nnotes = '''\nmodel = \"x\"\n'''\n"},
        {"a multi-line array value goes whole", "model = [\n  \"a\",\n]\nb = 2\n", "o3", "model = \"o3\"\nb = 2\n"},
        {"a multi-line literal string value", "model = '''\nx\n'''\n", "o3", "model = \"o3\"\n"},
        {"a quoted key", "\"model\" = \"a\" # q\n", "o3", "model = \"o3\" # q\n"},
        {"an inline table value", "model = { name = \"a\", n = [1, 2] }\n", "o3", "model = \"o3\"\n"},
        {"dotted keys and inline tables elsewhere stay",
         "a.b.c = 1\nt = { x = [1, 2] }\nmodel = \"a\"\n[p]\nq.r = \"s\"\n[[servers]]\nname = \"x\"\n", "o3",
         "a.b.c = 1\nt = { x = [1, 2] }\nmodel = \"o3\"\n[p]\nq.r = \"s\"\n[[servers]]\nname = \"x\"\n"},
        {"a last line without its line feed", "a = 1\nmodel = \"a\"", "o3", "a = 1\nmodel = \"o3\""},
        {"no value removes the pair and its comment", "a = 1\nmodel = \"a\" # c\nb = 2\n", std::nullopt,
         "a = 1\nb = 2\n"},
        {"no value removes every line of the pair", "model = [\n\"a\"]\r\nb = 2\r\n", std::nullopt, "b = 2\r\n"},
        {"no value on the last line", "a = 1\nmodel = \"x\"", std::nullopt, "a = 1\n"},
        {"no value for an absent key", "a = 1\r\n\n# c\n", std::nullopt, "a = 1\r\n\n# c\n"},
        {"no value into a missing file", std::nullopt, std::nullopt, ""},
        {"dotted keys make a table", "model.name = \"a\"\n", "o3", std::nullopt, P::notEditable},
        {"a table header", "[model]\nname = \"a\"\n", "o3", std::nullopt, P::notEditable},
        {"an array of tables", "[[model]]\nx = 1\n", std::nullopt, std::nullopt, P::notEditable},
        {"a repeated key", "model = \"a\"\nmodel = \"b\"\n", "o3", std::nullopt, P::notParsed},
        {"a key set twice, once by a table", "model = \"a\"\n[model]\n", "o3", std::nullopt, P::notParsed},
        {"no TOML", "model = \n", "o3", std::nullopt, P::notParsed},
        {"not UTF-8", "a = \"\xFF\"\n", "o3", std::nullopt, P::notParsed},
    };
    for (const auto& c : cases) {
        const Edit got = edit(c.before, "model", c.value);
        // Compared byte for byte, so a changed line ending or a lost space fails the case.
        EXPECT_EQ(got.text, c.after) << c.name;
        EXPECT_EQ(got.problem, c.problem) << c.name;
    }
}

TEST(CodexConfig, ParseProblemsNameTheirLine) {
    // The array opened on the second line is still open when the text ends, and the detail starts
    // with that line, counted from 1.
    const Edit got = edit(std::string_view("a = 1\nb = [\n"), "model", "o3");
    EXPECT_EQ(got.problem, Edit::Problem::notParsed);
    EXPECT_TRUE(got.detail.starts_with("line 2")) << got.detail;
}

TEST(CodexConfig, OnlyThePanelsKeysAndPlainValues) {
    EXPECT_TRUE(isEditableKey("model"));
    EXPECT_TRUE(isEditableKey("model_reasoning_effort"));
    EXPECT_TRUE(isEditableKey("approval_policy"));
    // A well-formed key is not enough; it has to be one of the accepted ones.
    EXPECT_FALSE(isEditableKey("sandbox_mode"));
    for (const char* ok : {"gpt-5.1-codex", "o3", "openai/gpt:oss_20b", "claude[1m]"})
        EXPECT_TRUE(isSafeValue(ok)) << ok;
    // A quote and a line feed inside a value could end the string and open a table, as the third
    // entry would. Empty text, spaces, a hash and non-ASCII letters are refused too.
    for (const std::string& bad : {std::string(), std::string(129, 'a'), std::string("a\"\n[x]"), std::string("a b"),
                                  std::string("a#b"), std::string("\xC3\xA9")})
        EXPECT_FALSE(isSafeValue(bad)) << bad;
    // 128 characters is the longest value accepted; 129 is refused above.
    EXPECT_TRUE(isSafeValue(std::string(128, 'a')));
}

}  // namespace
}  // namespace orvane::CodexConfig
