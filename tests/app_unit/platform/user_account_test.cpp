/*
 * Checks that currentUserAccount() gives the home, name and shell that the password database holds
 * for the running user.
 */
#include "app/platform/user_account.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace orvane {
namespace {

TEST(UserAccount, ReadsTheCurrentUsersEntry) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    // Copied first: getpwuid returns shared static storage, which a later lookup may overwrite.
    const std::string home = pw->pw_dir, name = pw->pw_name, shell = pw->pw_shell;
    const UserAccount account = currentUserAccount();
    EXPECT_EQ(account.home, home);
    EXPECT_EQ(account.name, name);
    EXPECT_EQ(account.shell, shell);
}

}  // namespace
}  // namespace orvane
