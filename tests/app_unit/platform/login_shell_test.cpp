#include "app/platform/login_shell.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/platform/user_account.hpp"
#include "tests/app_unit/platform/scratch_folder.hpp"

namespace orvane {
namespace {

// $SHELL for the test's length.
class ShellVariable {
public:
    explicit ShellVariable(const std::string& value) {
        if (const char* old = std::getenv("SHELL")) old_ = old;
        ::setenv("SHELL", value.c_str(), 1);
    }
    ~ShellVariable() { old_ ? ::setenv("SHELL", old_->c_str(), 1) : ::unsetenv("SHELL"); }

private:
    std::optional<std::string> old_;
};

// The list and the executable bits are read from the file system; the
// password database's shell is this user's, which no list here names.
TEST(LoginShellPath, TakesOnlyAListedExecutableShell) {
    testing::ScratchFolder folder("login-shell");
    const std::string mine = (folder / "mine").string();
    const std::string plain = (folder / "plain").string();
    std::ofstream(mine) << "#!/bin/sh\n";
    std::ofstream(plain) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
    ASSERT_NE(currentUserAccount().shell, mine);
    const auto shells = folder / "shells";
    const ShellVariable variable(mine);

    std::ofstream(shells) << "# shells\n" << mine << "\n" << plain << "\n";
    EXPECT_EQ(loginShellPath(shells), mine);

    std::ofstream(shells) << "/bin/sh\n";  // listed no longer
    EXPECT_EQ(loginShellPath(shells), "/bin/sh");

    const ShellVariable notExecutable(plain);
    std::ofstream(shells) << mine << "\n" << plain << "\n";
    EXPECT_EQ(loginShellPath(shells), "/bin/sh");
}

}  // namespace
}  // namespace orvane
