/*
 * Covers the text of an install run from start to end: the log's fixed lines, the cap on its
 * length, the decoder that turns output chunks into valid UTF-8, and the choice of shell and
 * environment for the command. The parts are tested apart from each other; the decoder's output is
 * plain text of the kind appendOutput adds to a log.
 */
#include "core/agents/install_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/agents/tool_shell.hpp"
#include "core/agents/utf8_stream_decoder.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

std::string repeat(std::string_view piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

TEST(InstallLog, HeaderAndClosingLines) {
    // This relies on codex being the second entry of the tool list.
    const AgentTool& codex = AgentTool::all()[1];
    EXPECT_EQ(InstallLog::header(codex), "$ npm install -g @openai/codex\n");
    EXPECT_EQ(InstallLog::closingLine(AppLanguage::en, 0), "\n✓ Installed\n");
    EXPECT_EQ(InstallLog::closingLine(AppLanguage::en, 243), "\n✗ Failed (code 243)\n");
    EXPECT_EQ(InstallLog::closingLine(AppLanguage::en, -1), "\n✗ Failed (code -1)\n");
    EXPECT_EQ(InstallLog::errorLine(AppLanguage::en, "No such file or directory"),
              "\nError: No such file or directory\n");
    EXPECT_NE(InstallLog::notOnPathLine(AppLanguage::en, codex).find("“codex”"), std::string::npos);
}

// The cap counts characters as a reader sees them, not bytes or scalars.
TEST(InstallLog, CapInCharacters) {
    struct Case {
        const char* name;
        std::string before, chunk;
        std::size_t characters;  // after the append
        std::string tail;        // the log ends with it
    };
    const std::string accented = "e\xCC\x81";  // e + U+0301: one character
    // Up to 20000 characters stay; one more cuts the log to its last 10000, which leaves room
    // before the next cut. The third row has 6 + 19990 + 9 = 20005, so its opening command line
    // goes. 15000 accented letters are 30000 scalars and 45000 bytes, yet count as 15000 and stay
    // whole.
    const std::vector<Case> cases{
        {"20000 stays", repeat("a", 19999), "b", 20000, "ab"},
        {"20001 is cut", repeat("a", 20000), "b", 10000, "ab"},
        {"20005 is cut", "$ npm\n" + repeat("a", 19990), "bcdefghij", 10000, "aabcdefghij"},
        {"combining marks count once", repeat(accented, 15000), "", 15000, accented},
        {"combining marks past the cap", repeat(accented, 20000), "x", 10000, accented + "x"},
        {"CR LF is one", repeat("\r\n", 20000), "", 20000, "\r\n"},
    };
    for (const auto& c : cases) {
        std::string log = c.before;
        InstallLog::appendOutput(log, c.chunk);
        EXPECT_EQ(text::characterCount(log), c.characters) << c.name;
        EXPECT_TRUE(log.ends_with(c.tail)) << c.name;
    }
}

TEST(Utf8StreamDecoder, CharactersSplitAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::string expected;  // all output, finish included
    };
    // A started character is held back until its remaining bytes arrive. ED A0 would begin a
    // surrogate, which UTF-8 does not allow, so waiting is pointless and each of the three bytes
    // becomes its own U+FFFD.
    const std::vector<Case> cases{
        {"two bytes", {"caf\xC3", "\xA9!"}, "café!"},
        {"four bytes in four chunks", {"\xF0", "\x9F", "\x91", "\x8D"}, "👍"},
        {"cut at the end", {"ok \xE2\x9C"}, "ok \xEF\xBF\xBD"},
        {"invalid byte", {"a\xFF", "b"}, "a\xEF\xBF\xBD" "b"},
        {"lead then ascii", {"\xC3", "A"}, "\xEF\xBF\xBD" "A"},
        {"surrogate start is not held", {"\xED\xA0", "\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"carriage returns kept", {"10%\r", "50%\r100%\n"}, "10%\r50%\r100%\n"},
    };
    for (const auto& c : cases) {
        Utf8StreamDecoder decoder;
        std::string out;
        for (const auto& chunk : c.chunks) {
            const std::string piece = decoder.feed(chunk);
            // Every piece has to be valid alone, not just the joined output, so half a character
            // may not leave feed.
            EXPECT_TRUE(text::isValidUtf8(piece)) << c.name;
            out += piece;
        }
        // Bytes still held when the stream ends come out here as one U+FFFD; without this call
        // they would be lost.
        out += decoder.finish();
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ToolShell, LoginShellOrShWithCapturedPath) {
    const std::vector<std::string> process{"HOME=/h", "PATH=/usr/bin"};
    const std::vector<std::string> captured{"PATH=/h/bin:/usr/bin", "SECRET=x"};
    const auto zsh = ToolShell::command("/usr/bin/zsh", "wait", process, captured);
    // With -l and -i the shell reads its own startup files, so the process environment is passed
    // on and the captured one is not used.
    EXPECT_EQ(zsh.argv, (std::vector<std::string>{"/usr/bin/zsh", "-l", "-i", "-c", "wait"}));
    EXPECT_EQ(zsh.environment, process);
    const auto fish = ToolShell::command("/usr/bin/fish", "wait", process, captured);
    EXPECT_EQ(fish.argv, (std::vector<std::string>{"/bin/sh", "-c", "wait"}));
    // Plain sh gets its PATH from the capture. Nothing else is taken over: SECRET does not appear.
    EXPECT_EQ(fish.environment, (std::vector<std::string>{"HOME=/h", "PATH=/h/bin:/usr/bin"}));
    // Without a capture the process's PATH stays.
    EXPECT_EQ(ToolShell::command("/usr/bin/nu", "wait", process, std::nullopt).environment, process);
    EXPECT_TRUE(ToolShell::isPosixShell("/bin/bash"));
    EXPECT_FALSE(ToolShell::isPosixShell("/usr/local/bin/nushell"));
}

}  // namespace
}  // namespace orvane
