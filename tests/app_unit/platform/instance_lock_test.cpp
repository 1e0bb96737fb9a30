#include "app/platform/instance_lock.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "tests/app_unit/platform/scratch_folder.hpp"

namespace orvane {
namespace {

// One holder at a time (two descriptors of one process conflict as two
// processes do); the lock goes with its holder.
TEST(InstanceLock, OneHolderAtATime) {
    testing::ScratchFolder scratch;
    const auto folder = std::filesystem::path(scratch.path()) / "data" / "Orvane";
    std::optional<InstanceLock> first(InstanceLock::acquire(folder));
    EXPECT_EQ(first->outcome(), InstanceLock::Outcome::held);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((folder / InstanceLock::kFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    EXPECT_EQ(InstanceLock::acquire(folder).outcome(), InstanceLock::Outcome::heldElsewhere);
    first.reset();
    EXPECT_EQ(InstanceLock::acquire(folder).outcome(), InstanceLock::Outcome::held);

    // A folder that cannot be made is a failure, not someone else's lock.
    const InstanceLock blocked = InstanceLock::acquire(std::filesystem::path("/proc/orvane-none"));
    EXPECT_EQ(blocked.outcome(), InstanceLock::Outcome::failed);
    EXPECT_NE(blocked.error(), 0);
}

}  // namespace
}  // namespace orvane
