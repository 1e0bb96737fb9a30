/*
 * Checks the two text steps behind showing a branch: a link file's text leads to the Git folder,
 * and a head file's text leads to the branch or a short form. Both take plain strings, and nullopt
 * means the text gave no answer.
 */
#include "core/shell/git_head.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// What follows "ref: refs/heads/" is kept whole, slashes included. Other text is cut to seven
// characters, not bytes: nine é come back as seven.
TEST(GitHead, BranchFromHeadText) {
    const struct {
        const char* head;
        std::optional<std::string> branch;
    } cases[] = {
        {"ref: refs/heads/main\n", "main"},
        {"ref: refs/heads/feature/x\n", "feature/x"},
        {"  ref: refs/heads/feature/x  \r\n", "feature/x"},
        {"ref: refs/heads/", ""},
        {"3f9a1c0d2e4b5a6978695a4b3c2d1e0f9a8b7c6d\n", "3f9a1c0"},
        {"ref: refs/tags/v1\n", "ref: re"},
        {"abc", "abc"},
        {"", std::nullopt},
        {" \n\t", std::nullopt},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
    };
    for (const auto& c : cases) EXPECT_EQ(GitHead::branchFromHead(c.head), c.branch) << c.head;
}

// The prefix must open the text in lower case. A relative path is joined to "/p/sub" with its ".."
// left in place.
TEST(GitHead, GitFolderFromLinkFile) {
    const struct {
        const char* link;
        std::optional<std::string> folder;
    } cases[] = {
        {"gitdir: /repo/.git/worktrees/wt\n", "/repo/.git/worktrees/wt"},
        {"gitdir:../.git/modules/sub\n", "/p/sub/../.git/modules/sub"},
        {"gitdir:   .git-real  \n", "/p/sub/.git-real"},
        {"GITDIR: /repo/.git", std::nullopt},
        {" gitdir: /repo/.git", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GitHead::gitFolderFromLink("/p/sub", c.link), c.folder) << c.link;
}

}  // namespace
}  // namespace orvane
