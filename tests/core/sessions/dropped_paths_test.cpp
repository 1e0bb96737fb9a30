/*
 * Checks the text typed into a terminal when files are dropped on it: either every path quoted for
 * the shell, or nothing at all.
 */
#include "core/sessions/dropped_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(DroppedPaths, QuotedForTheShell) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::string typed;
    };
    // Each path gets single quotes and a space after it. A quote inside closes the string, adds an
    // escaped quote and opens it again, so it's becomes 'it'\''s'.
    const Case cases[] = {
        {"space and quote", {"/tmp/a b", "/tmp/it's"}, "'/tmp/a b' '/tmp/it'\\''s' "},
        {"one path", {"/home/u/x.txt"}, "'/home/u/x.txt' "},
        {"shell syntax stays literal", {"/tmp/$(rm -rf ~) `x` \"q\" ;|&*"}, "'/tmp/$(rm -rf ~) `x` \"q\" ;|&*' "},
        {"only quotes", {"''"}, "''\\'''\\''' "},
        {"non-ASCII", {"/tmp/caf\xC3\xA9 \xE6\x97\xA5"}, "'/tmp/caf\xC3\xA9 \xE6\x97\xA5' "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DroppedPaths::typedText(c.paths), c.typed) << c.name;
    }
}

// One bad name refuses the whole drop, so nothing half-typed reaches the
// prompt.
TEST(DroppedPaths, NothingTypedForUnsafeNames) {
    // Control characters, including C1 ones encoded as UTF-8, and broken UTF-8 are refused. The
    // NUL case passes its length, 10, because a plain literal would end at the NUL.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"/tmp/ok", "/tmp/new\nline"},
        {"/tmp/cr\r"},
        {"/tmp/esc\x1b[2J"},
        {"/tmp/tab\t"},
        {"/tmp/del\x7f"},
        {"/tmp/c1\xC2\x9B" "31m"},
        {"/tmp/bad\xFF"},
        {"/tmp/cut\xE6\x97"},
        {std::string("/tmp/nul\0x", 10)},
    };
    for (const auto& paths : refused) {
        EXPECT_EQ(DroppedPaths::typedText(paths), std::nullopt) << (paths.empty() ? "empty" : paths.back());
    }
}

}  // namespace
}  // namespace orvane
