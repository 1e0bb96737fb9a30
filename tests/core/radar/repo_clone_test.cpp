/*
 * Guards what may reach git when a repo is cloned: the address, the target folder and the command
 * line. The address must match the repo's full name, the folder is built from the name after the
 * slash, and both then become separate arguments to git. Anything that doesn't fit yields no value
 * instead of a corrected one.
 */
#include "core/radar/repo_clone.hpp"

#include <gtest/gtest.h>

namespace orvane::DiscoverService {
namespace {

// Sets only the two fields these tests vary; the rest keep their defaults.
TrendingRepo repo(std::string fullName, std::string url) {
    TrendingRepo r;
    r.fullName = std::move(fullName);
    r.url = std::move(url);
    return r;
}

TEST(RepoClone, OnlyTheRecordsOwnGitHubAddressIsCloned) {
    struct Case {
        std::string fullName, url;
        std::optional<std::string> expected;
    };
    // A match between name and address isn't enough. The name must also be one owner and one repo
    // of plain characters, so "octo/.." is refused although its address agrees.
    const Case cases[] = {
        {"octo/tool", "https://github.com/octo/tool", "https://github.com/octo/tool"},
        {"octo/my.tool_2-x", "https://github.com/octo/my.tool_2-x", "https://github.com/octo/my.tool_2-x"},
        {"octo/tool", "https://github.com/octo/other", std::nullopt},
        {"octo/tool", "http://github.com/octo/tool", std::nullopt},
        {"octo/tool", "https://github.com.evil.example/octo/tool", std::nullopt},
        {"octo/tool", "ext::sh -c touch% /tmp/x", std::nullopt},
        {"octo/..", "https://github.com/octo/..", std::nullopt},
        {"octo/-u", "https://github.com/octo/-u", "https://github.com/octo/-u"},  // "--" ends options
        {"octo/a/b", "https://github.com/octo/a/b", std::nullopt},
        {"octo/t ool", "https://github.com/octo/t ool", std::nullopt},
        {"tool", "https://github.com/tool", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cloneURL(repo(c.fullName, c.url)), c.expected) << c.fullName << " " << c.url;
}

TEST(RepoClone, TheDestinationIsANameUnderDev) {
    // The owner is dropped from the path, and a trailing slash on the home folder doesn't double.
    EXPECT_EQ(cloneDestination("/home/ana", repo("octo/tool", "")), "/home/ana/dev/tool");
    EXPECT_EQ(cloneDestination("/home/ana/", repo("octo/tool", "")), "/home/ana/dev/tool");
    // A dot name would point at dev itself or its parent, so it gives no destination. Empty names,
    // line breaks and letters outside ASCII are refused too.
    for (const char* name : {"octo/..", "octo/.", "", "octo/a\nb", "octo/caf\xC3\xA9"}) {
        EXPECT_FALSE(cloneDestination("/home/ana", repo(name, ""))) << name;
    }
    EXPECT_FALSE(isSafeRepoName(std::string(101, 'a')));
    EXPECT_TRUE(isSafeRepoName(std::string(100, 'a')));
}

TEST(RepoClone, GitTakesHttpsOnlyAndEndsOptionsBeforeTheAddress) {
    // The settings must come before the clone command. The first turns every protocol off and the
    // second, being more specific, turns https back on.
    EXPECT_EQ(cloneArguments("https://github.com/o/t", "/h/dev/t"),
              (std::vector<std::string>{"-c", "protocol.allow=never", "-c", "protocol.https.allow=always", "clone", "--",
                                        "https://github.com/o/t", "/h/dev/t"}));
}

}  // namespace
}  // namespace orvane::DiscoverService
