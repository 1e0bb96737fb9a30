/*
 * Checks how git calls are classified and what is put in front of them. access() and
 * needsFilterDrivers() judge an argument list by its subcommand, filterDrivers() collects driver
 * names from configuration keys, and guarded() combines these into the final command line. Calls
 * that need it get every named driver emptied, while writing calls such as commit keep their
 * filters.
 */
#include "core/git/git_arguments.hpp"

#include <gtest/gtest.h>

namespace orvane::GitArguments {
namespace {

using Words = std::vector<std::string>;

// Expected at the front of every guarded call. These are options of git itself and not of a
// subcommand, so they have to come before it.
const Words kAlways{"--literal-pathspecs", "-c", "core.fsmonitor=false"};

Words concat(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GitArguments, WhatACallDoes) {
    struct Case {
        Words arguments;
        Access access;
        bool needsDrivers;
    };
    // The subcommand alone doesn't settle the answer: "worktree list" displays where "worktree
    // add" writes, and "add" counts as display with --intent-to-add but as a write with -A. Later
    // words don't mislead it either, so a commit with the message "diff" is still a write. An
    // empty list is a display call that needs no drivers.
    const Case cases[] = {
        {{"status", "--porcelain"}, Access::display, true},
        {{"-c", "core.quotePath=false", "--no-pager", "diff", "--no-color", "HEAD"}, Access::display, true},
        {{"ls-files", "--others", "-z"}, Access::display, true},
        {{"add", "--all", "--intent-to-add"}, Access::display, true},  // a private index for the review
        {{"rev-parse", "--show-cdup"}, Access::display, false},
        {{"cat-file", "-e", "HEAD:a"}, Access::display, false},
        {{"rev-list", "--count", "main..t"}, Access::display, false},
        {{"worktree", "list", "--porcelain"}, Access::display, false},
        {{"add", "-A"}, Access::write, false},
        {{"commit", "-m", "diff"}, Access::write, false},
        {{"restore", "--source=HEAD", "--staged", "--worktree", "--", "a"}, Access::write, false},
        {{"clean", "-f", "--", "a"}, Access::write, false},
        {{"worktree", "add", "-b", "t", "/p", "main"}, Access::write, false},
        {{"merge", "--squash", "t"}, Access::write, false},
        {{"-c", "commit", "status"}, Access::display, true},  // the value of -c is no subcommand
        {{}, Access::display, false},
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.empty() ? "-" : c.arguments.front();
        EXPECT_EQ(access(c.arguments), c.access) << name;
        EXPECT_EQ(needsFilterDrivers(c.arguments), c.needsDrivers) << name;
    }
}

TEST(GitArguments, FilterDriversFromTheConfigurationsNames) {
    // A driver's name is all that lies between the first and the last dot, so "filter.a.b.process"
    // gives "a.b". Repeated names are kept once, in order of first appearance. Keys with an empty
    // name, without a last part or from another section are skipped.
    EXPECT_EQ(filterDrivers("filter.lfs.clean\nfilter.lfs.smudge\nfilter.lfs.required\n"
                            "filter.a.b.process\nfilter..clean\nfilter.x\nfilterx.y.clean\n"),
              (Words{"lfs", "a.b"}));
    EXPECT_EQ(filterDrivers(""), Words{});
}

TEST(GitArguments, GuardedArguments) {
    const Words drivers{"lfs"};
    // Setting the commands to nothing turns them off for one call; required is turned off too,
    // since git treats a required filter that fails as an error.
    const Words emptied{"-c", "filter.lfs.clean=", "-c", "filter.lfs.smudge=", "-c", "filter.lfs.process=",
                        "-c", "filter.lfs.required=false"};
    struct Case {
        const char* name;
        Words arguments;
        Words expected;
    };
    // The caller's own -c settings follow the guard's, and the subcommand comes after both. The
    // two extra diff options stand directly behind the word diff, because git takes them as
    // options of that subcommand; status gets none.
    const Case cases[] = {
        {"a display diff", {"-c", "diff.noprefix=false", "diff", "--no-color", "HEAD"},
         concat(concat(kAlways, emptied), {"-c", "diff.noprefix=false", "diff", "--no-ext-diff", "--no-textconv",
                                           "--no-color", "HEAD"})},
        {"status", {"status", "--porcelain"}, concat(concat(kAlways, emptied), {"status", "--porcelain"})},
        {"a commit keeps the filters", {"commit", "-m", "x"}, concat(kAlways, {"commit", "-m", "x"})},
        {"a quiet diff",
         {"diff", "--cached", "--quiet"},
         concat(concat(kAlways, emptied), {"diff", "--no-ext-diff", "--no-textconv", "--cached", "--quiet"})},
    };
    for (const auto& c : cases) EXPECT_EQ(guarded(c.arguments, drivers), c.expected) << c.name;

    // "-c" cuts at the first "=": such a name could set any key.
    EXPECT_EQ(guarded(Words{"status"}, Words{"x=y"}), std::nullopt);
    // A commit never writes driver names into its arguments, so a name that makes a display call
    // fail does no harm here.
    EXPECT_EQ(guarded(Words{"commit"}, Words{"x=y"}), concat(kAlways, {"commit"}));
}

}  // namespace
}  // namespace orvane::GitArguments
