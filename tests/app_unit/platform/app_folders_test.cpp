/*
 * Checks which home, data and config folders follow from a list of NAME=value strings and the
 * account's home, one table row per case. The environment is passed in as data, so no case has to
 * change that of the test process.
 */
#include "app/platform/app_folders.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AppFolders, FollowAbsoluteHomeAndXdgValuesOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        // The fallback when HOME is missing or relative: HOME=ann gives /home/acct.
        std::string accountHome;
        // Expected without a trailing slash, so "/home/ann/" becomes "/home/ann"; with no home at
        // all it is empty, though the folders still start at the root.
        std::string home;
        std::filesystem::path data;
        std::filesystem::path config;
    };
    const Case cases[] = {
        {"defaults under HOME", {"HOME=/home/ann/"}, "/home/acct", "/home/ann", "/home/ann/.local/share/Orvane",
         "/home/ann/.config/Orvane"},
        {"XDG folders", {"HOME=/home/ann", "XDG_DATA_HOME=/d", "XDG_CONFIG_HOME=/c"}, "/home/acct", "/home/ann",
         "/d/Orvane", "/c/Orvane"},
        {"relative values count as unset",
         {"HOME=ann", "XDG_DATA_HOME=data", "XDG_CONFIG_HOME="},
         "/home/acct",
         "/home/acct",
         "/home/acct/.local/share/Orvane",
         "/home/acct/.config/Orvane"},
        {"the last of a repeated name", {"HOME=/a", "HOME=/b"}, "", "/b", "/b/.local/share/Orvane", "/b/.config/Orvane"},
        {"a longer name is another name", {"HOMEDIR=/x", "XDG_DATA_HOMES=/y"}, "/home/acct", "/home/acct",
         "/home/acct/.local/share/Orvane", "/home/acct/.config/Orvane"},
        // Never under the working folder.
        {"no home at all", {}, "", "", "/.local/share/Orvane", "/.config/Orvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolders folders = appFoldersIn(c.environment, c.accountHome);
        EXPECT_EQ(folders.home, c.home);
        EXPECT_EQ(folders.dataFolder, c.data);
        EXPECT_EQ(folders.configFolder, c.config);
    }
}

}  // namespace
}  // namespace orvane
