/*
 * Checks the one-line tokenizer and the lookup of a language from a path. A table fixes the exact
 * tokens for short lines, including unclosed strings and comments and text beyond ASCII. A second
 * test runs a set of mixed lines through every language and follows pointers to prove that the
 * tokens tile the line without gaps. The remaining tests map file names to languages and turn
 * languages into raw names and back.
 */
#include "core/git/code_highlight.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using K = TokenKind;
using L = CodeLanguage;

// Prints tokens for failure messages. The kind's numeric value indexes the names, so their order
// must follow the declaration order of TokenKind; a kind added or moved there without a change
// here would print a wrong name or read past the array.
std::string describe(const std::vector<Token>& tokens) {
    static constexpr const char* names[] = {"plain", "keyword", "string", "number", "comment",
                                            "type", "functionCall", "property", "punctuation"};
    std::string out;
    for (const Token& t : tokens) out += std::string(names[static_cast<int>(t.kind)]) + " '" + std::string(t.text) + "' ";
    return out;
}

TEST(CodeHighlight, TokenTables) {
    struct Case {
        L language;
        std::string line;
        // Expected tokens point into string literals, which live as long as the program, so the
        // table can hold views. The comparison is by content; where a view points is the business
        // of the covering test below.
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {L::swift, "let x = 42 // answer",
         {{K::keyword, "let"}, {K::plain, " "}, {K::plain, "x"}, {K::plain, " "}, {K::punctuation, "="}, {K::plain, " "},
          {K::number, "42"}, {K::plain, " "}, {K::comment, "// answer"}}},
        {L::swift, "foo.bar(Baz)",
         {{K::plain, "foo"}, {K::punctuation, "."}, {K::functionCall, "bar"}, {K::punctuation, "("}, {K::type, "Baz"},
          {K::punctuation, ")"}}},
        {L::swift, "if(", {{K::keyword, "if"}, {K::punctuation, "("}}},
        {L::swift, "a.b(", {{K::plain, "a"}, {K::punctuation, "."}, {K::functionCall, "b"}, {K::punctuation, "("}}},
        {L::swift, "x.Foo", {{K::plain, "x"}, {K::punctuation, "."}, {K::property, "Foo"}}},
        {L::swift, "foo (", {{K::plain, "foo"}, {K::plain, " "}, {K::punctuation, "("}}},
        {L::swift, "@MainActor", {{K::punctuation, "@"}, {K::type, "MainActor"}}},
        {L::swift, "a !== b),", {{K::plain, "a"}, {K::plain, " "}, {K::punctuation, "!=="}, {K::plain, " "}, {K::plain, "b"},
                                 {K::punctuation, "),"}}},
        {L::javascript, "x /= 2",
         {{K::plain, "x"}, {K::plain, " "}, {K::punctuation, "/"}, {K::punctuation, "="}, {K::plain, " "}, {K::number, "2"}}},
        {L::javascript, R"(s = "a\"b" + 'c')",
         {{K::plain, "s"}, {K::plain, " "}, {K::punctuation, "="}, {K::plain, " "}, {K::string, R"("a\"b")"}, {K::plain, " "},
          {K::punctuation, "+"}, {K::plain, " "}, {K::string, "'c'"}}},
        {L::javascript, "'abc", {{K::string, "'abc"}}},
        {L::javascript, "\"it's\"", {{K::string, "\"it's\""}}},
        {L::javascript, "'a\\", {{K::string, "'a\\"}}},
        {L::javascript, "\"", {{K::string, "\""}}},
        {L::python, "x = 1.5e3  # note",
         {{K::plain, "x"}, {K::plain, " "}, {K::punctuation, "="}, {K::plain, " "}, {K::number, "1.5"}, {K::plain, "e3"},
          {K::plain, "  "}, {K::comment, "# note"}}},
        {L::go, "0x1F_FF", {{K::number, "0x1F_FF"}}},
        {L::go, "0xZ", {{K::number, "0x"}, {K::type, "Z"}}},
        {L::go, "1.", {{K::number, "1"}, {K::punctuation, "."}}},
        {L::go, "-1", {{K::punctuation, "-"}, {K::number, "1"}}},
        {L::rust, "1e10", {{K::number, "1"}, {K::plain, "e10"}}},
        {L::css, "@media @font-face @foo",
         {{K::keyword, "@media"}, {K::plain, " "}, {K::keyword, "@font-face"}, {K::plain, " "}, {K::plain, "@foo"}}},
        {L::css, "a/b", {{K::plain, "a"}, {K::punctuation, "/"}, {K::plain, "b"}}},
        {L::html, "<!-- c --> <b>",
         {{K::comment, "<!-- c -->"}, {K::plain, " "}, {K::punctuation, "<"}, {K::plain, "b"}, {K::punctuation, ">"}}},
        {L::rust, "/* open", {{K::comment, "/* open"}}},
        {L::rust, "/*/ x", {{K::comment, "/*/ x"}}},
        {L::rust, "a /* b */ c", {{K::plain, "a"}, {K::plain, " "}, {K::comment, "/* b */"}, {K::plain, " "}, {K::plain, "c"}}},
        {L::rust, "x */", {{K::plain, "x"}, {K::plain, " "}, {K::punctuation, "*"}, {K::punctuation, "/"}}},
        {L::json, "{\"a\": true}", {{K::punctuation, "{"}, {K::string, "\"a\""}, {K::punctuation, ":"}, {K::plain, " "},
                                    {K::keyword, "true"}, {K::punctuation, "}"}}},
        {L::shell, "echo a#b", {{K::plain, "echo"}, {K::plain, " "}, {K::plain, "a"}, {K::comment, "#b"}}},
        {L::typescript, "type T", {{K::keyword, "type"}, {K::plain, " "}, {K::type, "T"}}},
        {L::javascript, "type T", {{K::plain, "type"}, {K::plain, " "}, {K::type, "T"}}},
        {L::markdown, "  # Title", {{K::plain, "  # Title"}}},
        {L::other, "  # Title", {{K::plain, "  # Title"}}},
        // Characters, not bytes: a quote with a combining mark opens no
        // string, a decomposed letter stays in its identifier, and every
        // numeric character starts a number.
        {L::javascript, "\"\xCC\x81x", {{K::punctuation, "\"\xCC\x81"}, {K::plain, "x"}}},
        {L::python, "nin\xCC\x83o = \"e\xCC\x81\"",
         {{K::plain, "nin\xCC\x83o"}, {K::plain, " "}, {K::punctuation, "="}, {K::plain, " "}, {K::string, "\"e\xCC\x81\""}}},
        {L::swift, "\xD9\xA3 \xC2\xBD \xC3\x89t\xC3\xA9", {{K::number, "\xD9\xA3"}, {K::plain, " "}, {K::number, "\xC2\xBD"},
                                                          {K::plain, " "}, {K::type, "\xC3\x89t\xC3\xA9"}}},
        {L::go, "0x\xEF\xBC\xA6", {{K::number, "0x\xEF\xBC\xA6"}}},
        {L::swift, "a\xC2\xA0\xE3\x80\x80" "b", {{K::plain, "a"}, {K::plain, "\xC2\xA0\xE3\x80\x80"}, {K::plain, "b"}}},
    };
    // The tokens are views into c.line, which stays alive in the table while they are compared and
    // printed.
    for (const Case& c : cases) {
        const auto tokens = CodeHighlight::tokenize(c.line, c.language);
        EXPECT_EQ(tokens, c.tokens) << rawValue(c.language) << ": " << c.line << "\n  got " << describe(tokens);
    }
}

TEST(CodeHighlight, EmptyLineGivesNoTokens) {
    // An empty line gives an empty list and not one empty token, in keeping with the rule that a
    // token has at least one byte.
    for (L language : allCodeLanguages) EXPECT_TRUE(CodeHighlight::tokenize("", language).empty()) << rawValue(language);
}

// Every token is a non-empty view into the line, right after the one before,
// and together they are the whole line.
TEST(CodeHighlight, TokensAreViewsThatCoverTheLine) {
    // Each line is written for one language or one difficulty but goes through all of them, so
    // most meet a tokenizer they don't suit. The later ones hold joined emoji, flags, bytes that
    // are not valid UTF-8, lone carriage returns and a string cut after its backslash: covering
    // the line must not depend on the text being well formed.
    const std::string lines[] = {
        "import SwiftUI // the view",
        "    @State private var count: Int = 0x1F",
        "const re = a / b; // \"not\" a 'string'",
        "export async function load(url: string): Promise<void> { await fetch(`${url}?q=1`) }",
        "def f(x):  # \"quoted\" comment",
        "    return {'k': [1.5, 2_000, None]}",
        "{\"name\": \"orvane\", \"n\": -12.5e3, \"ok\": null}",
        "<div class=\"a\">caf\xC3\xA9 <!-- note --></div>",
        "@media (max-width: 600px) { a::before { content: '\\201C'; } } /* x",
        "if [ -n \"$HOME\" ]; then echo 'hi' # done; fi",
        "fn main() -> Result<(), Box<dyn Error>> { let s = \"\\\"\"; }",
        "func (s *Server) Run(ctx context.Context) error { return nil }",
        "class Foo < Bar; def baz?(x) = x&.y # ruby",
        "key: \"value\" # comment",
        "emoji \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB and flags \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
        "invalid \xFF\xFE bytes \xC3 and a lone \r cr \r\n pair",
        "\t\t/* comment */ \"str\\",
        "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 = '\xE4\xB8\xAD\xE6\x96\x87' # \xD9\xA3.\xD9\xA4",
    };
    for (L language : allCodeLanguages) {
        for (const std::string& line : lines) {
            const auto tokens = CodeHighlight::tokenize(line, language);
            // Marks the byte where the next token has to begin. It starts at the line's first byte
            // and moves on by each token's size, so a gap or an overlap shows at the token where
            // it happens.
            const char* expected = line.data();
            for (const Token& t : tokens) {
                // An empty token would leave the position unchanged and slip through the address
                // check below, so it is refused separately.
                ASSERT_FALSE(t.text.empty()) << rawValue(language) << ": " << line;
                // Compares addresses and not contents, so a token holding equal text from a copy
                // fails as well. The assertion ends the whole test, since after one misplaced
                // token the later positions mean nothing.
                ASSERT_EQ(t.text.data(), expected) << rawValue(language) << ": " << line << "\n  got " << describe(tokens);
                expected += t.text.size();
            }
            // Catches a lost tail, which the loop can't see: if the tokens stop early, or there
            // are none, the position falls short of the end of the line.
            EXPECT_EQ(expected, line.data() + line.size()) << rawValue(language) << ": " << line;
        }
    }
}

TEST(CodeHighlight, LanguageFromPath) {
    struct Case {
        const char* path;
        L language;
    };
    // The last path component decides, in either case and with trailing slashes ignored, so
    // "lib/tool.go/" is Go. Makefile and Dockerfile count as whole names, which is why
    // "x.makefile" is other. Otherwise the text after the last dot is looked up: "archive.tar.gz"
    // is judged by gz, and "notes." has nothing to look up.
    const Case cases[] = {
        {"src/App.TSX", L::typescript},   {"Makefile", L::shell},        {"build/Dockerfile", L::shell},
        {".zshrc", L::other},             {"README", L::other},          {"archive.tar.gz", L::other},
        {"lib/tool.go/", L::go},          {"", L::other},                {"///", L::other},
        {"notes.", L::other},             {"a/b.swift", L::swift},       {"x.mjs", L::javascript},
        {"x.cjs", L::javascript},         {"x.jsx", L::javascript},      {"x.py", L::python},
        {"package.json", L::json},        {"index.HTM", L::html},        {"s.scss", L::css},
        {"run.bash", L::shell},           {"lib.rs", L::rust},           {"Gemfile.rb", L::ruby},
        {".github/ci.yml", L::yaml},      {"a.YAML", L::yaml},           {"docs/README.md", L::markdown},
        {"/abs/path/Main.Swift", L::swift}, {"x.makefile", L::other},    {"MAKEFILE", L::shell},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeHighlight::language(c.path), c.language) << c.path;
}

TEST(CodeHighlight, LanguageRawValues) {
    // The round trip would fail for two languages that shared a raw name, since the name could
    // lead back to just one of them.
    for (L language : allCodeLanguages) EXPECT_EQ(fromRawValue<CodeLanguage>(rawValue(language)), language);
    EXPECT_EQ(rawValue(L::typescript), "typescript");
    // Raw names are matched exactly, unlike file extensions. An unknown name gives nullopt and
    // does not fall back to other.
    EXPECT_EQ(fromRawValue<CodeLanguage>("Swift"), std::nullopt);
    EXPECT_EQ(fromRawValue<CodeLanguage>("c"), std::nullopt);
}

}  // namespace
}  // namespace orvane
