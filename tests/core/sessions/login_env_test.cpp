/*
 * Checks how the environment of a login shell is read from captured output and combined with an
 * existing one. parseCapture takes what follows the marker and splits it at NULs into KEY=value
 * entries; merged then adds those whose key is still free. Both work on plain string lists, so no
 * shell is started here.
 */
#include "core/sessions/login_env.hpp"

#include <gtest/gtest.h>

namespace orvane::LoginEnv {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::string>;

TEST(LoginEnv, ParseCapture) {
    const std::string m(marker);
    struct Case {
        const char* name;
        std::string output;
        std::optional<Entries> expected;
    };
    // The s suffix keeps the NULs inside the literals, which would otherwise end the string. Only
    // bad entries are dropped, not the whole capture, but a capture with no usable entry gives
    // nullopt, not an empty list.
    const Case cases[] = {
        {"plain", m + "PATH=/a:/b\0HOME=/h\0"s, Entries{"PATH=/a:/b", "HOME=/h"}},
        {"noise and NULs before", "Welcome!\n\0\0OV-ENV\n"s + m + "A=1\0"s, Entries{"A=1"}},
        {"last marker wins", m + "OLD=1\0"s + m + "NEW=2\0"s, Entries{"NEW=2"}},
        {"no trailing NUL", m + "A=1\0B=2"s, Entries{"A=1", "B=2"}},
        {"empty pieces dropped", m + "\0\0A=1\0\0"s, Entries{"A=1"}},
        {"value keeps its equals signs", m + "A=B=C\0"s, Entries{"A=B=C"}},
        {"multi-line value", m + "F=() {  echo\n}\0"s, Entries{"F=() {  echo\n}"}},
        {"invalid UTF-8 dropped alone", m + "BAD=\xFF\xFE\0GOOD=\xC3\xA9\0"s, Entries{"GOOD=\xC3\xA9"}},
        {"entries without = dropped", m + "junk\0A=1\0"s, Entries{"A=1"}},
        {"no marker", "A=1\0B=2\0"s, std::nullopt},
        {"half a marker", "\0OV-ENVA=1\0"s, std::nullopt},
        {"nothing after the marker", "hello"s + m, std::nullopt},
        {"nothing usable after the marker", m + "junk\0\xFF=\0"s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCapture(c.output), c.expected) << c.name;
}

TEST(LoginEnv, MarkerIsWhatTheScriptPrints) {
    EXPECT_EQ(captureScript.size(), 27u);
    EXPECT_EQ(marker.size(), 8u);
    EXPECT_EQ(captureArguments()[3], captureScript);
}

TEST(LoginEnv, Merged) {
    struct Case {
        const char* name;
        Entries base;
        Entries captured;
        Entries expected;
    };
    // Base entries stay first and unchanged. The key ends at the first "=", so "A==E" has key A
    // and loses to "A=B". A base entry without "=" has no key and blocks nothing, while a captured
    // one is dropped.
    const Case cases[] = {
        {"captured appended", {"TERM=xterm-256color"}, {"PATH=/a:/b"}, {"TERM=xterm-256color", "PATH=/a:/b"}},
        {"base wins", {"TERM=xterm-256color", "LANG=C.UTF-8"}, {"TERM=dumb", "LANG=de_DE.UTF-8", "X=1"},
         {"TERM=xterm-256color", "LANG=C.UTF-8", "X=1"}},
        {"first captured wins", {}, {"A=1", "A=2", "B=3"}, {"A=1", "B=3"}},
        {"key is before the first =", {"A=B"}, {"A=C=D", "A==E"}, {"A=B"}},
        {"base entry without = stays and has no key", {"odd"}, {"odd=1", "junk"}, {"odd", "odd=1"}},
        {"empty key counts as a key", {"=x"}, {"=y"}, {"=x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(merged(c.base, c.captured), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane::LoginEnv
