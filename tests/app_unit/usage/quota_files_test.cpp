#include "app/usage/quota_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/activity/usage/codex_rollouts.hpp"
#include "tests/app_unit/platform/scratch_folder.hpp"

namespace orvane::QuotaFiles {
namespace {

namespace fs = std::filesystem;

// 2025-06-15T15:06:40Z.
constexpr double kNow = 1750000000;
const Calendar kUtc(TimeZone::utc());

std::string rateLine(const std::string& at, int percent) {
    return R"({"timestamp":")" + at + R"(","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" +
           std::to_string(percent) + R"(,"window_minutes":300}}}})" + "\n";
}

void write(const fs::path& file, const std::string& bytes, double mtime) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(QuotaFiles, NewestSixRolloutsAndTheLatestCapture) {
    testing::ScratchFolder home("quota-files");
    const fs::path today = home / ".codex/sessions/2025/06/15";
    // Eight files today: the two oldest are not read, so their later
    // captures do not count; of the six read, the latest capture wins
    // whatever the files' order.
    for (int i = 0; i < 8; ++i) {
        const std::string at = i < 2 ? "2025-06-15T12:00:00.0Z" : "2025-06-15T10:0" + std::to_string(i) + ":00.0Z";
        write(today / ("rollout-" + std::to_string(i) + ".jsonl"), rateLine(at, 10 + i), kNow - 1000 + (i < 2 ? 0 : 100 * i));
    }
    // Not rollouts, however new.
    write(today / "rollout-x.json", rateLine("2025-06-15T13:00:00.0Z", 99), kNow);
    write(today / "rollout-y.jsonl.bak", rateLine("2025-06-15T13:00:00.0Z", 98), kNow);
    // A day not listed: today already held more than seven files.
    write(home / ".codex/sessions/2025/06/14/rollout.jsonl", rateLine("2025-06-15T14:00:00.0Z", 97), kNow);
    const auto quota = readCodexQuota(home.path(), dateFromSeconds(kNow), kUtc);
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->windows[0].percent, 17);  // 10:07, the latest of the six newest, read first
}

TEST(QuotaFiles, OlderDaysAndNothing) {
    testing::ScratchFolder home("quota-files");
    EXPECT_FALSE(readCodexQuota(home.path(), dateFromSeconds(kNow), kUtc));  // no sessions folder
    write(home / ".codex/sessions/2025/06/08/a.jsonl", rateLine("2025-06-08T10:00:00.0Z", 33), kNow - 7 * 86400);
    write(home / ".codex/sessions/2025/06/07/b.jsonl", rateLine("2025-06-07T10:00:00.0Z", 44), kNow - 8 * 86400);
    const auto quota = readCodexQuota(home.path(), dateFromSeconds(kNow), kUtc);
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->windows[0].percent, 33);  // seven days back is read, eight is not
}

TEST(QuotaFiles, TailsOfLargeFilesAndCutCharacters) {
    testing::ScratchFolder home("quota-files");
    // A megabyte of older lines, then the state: only the end is read, and
    // a cut that falls inside "é" loses the partial line only.
    std::string big;
    while (big.size() < 1'000'000) big += R"({"type":"message","text":"caf)" "\xC3\xA9" R"("})" "\n";
    const std::string last = rateLine("2025-06-15T10:00:00.0Z", 64);
    for (std::size_t pad = 0; pad < 40; ++pad) {
        const std::string bytes = big + std::string(pad, ' ') + "\n" + last;
        const fs::path file = home / ".codex/sessions/2025/06/15/big.jsonl";
        write(file, bytes, kNow);
        const auto tail = readTail(file, CodexRollouts::tailBytes);
        ASSERT_TRUE(tail);
        EXPECT_TRUE(tail->cut);
        EXPECT_EQ(tail->bytes.size(), CodexRollouts::tailBytes + 1);
        const auto quota = readCodexQuota(home.path(), dateFromSeconds(kNow), kUtc);
        ASSERT_TRUE(quota) << pad;
        EXPECT_EQ(quota->windows[0].percent, 64);
    }
    // A small file is read whole.
    const fs::path small = home / "small.jsonl";
    write(small, std::string(50, 'x'), kNow);
    EXPECT_EQ(readTail(small, CodexRollouts::tailBytes)->bytes.size(), 50u);
    EXPECT_FALSE(readTail(small, CodexRollouts::tailBytes)->cut);
}

TEST(QuotaFiles, OnlyRegularFilesAreOpened) {
    testing::ScratchFolder home("quota-files");
    const fs::path day = home / ".codex/sessions/2025/06/15";
    fs::create_directories(day);
    // A FIFO with a newer time than the real file would block a plain open.
    ASSERT_EQ(::mkfifo((day / "fifo.jsonl").c_str(), 0600), 0);
    write(day / "real.jsonl", rateLine("2025-06-15T10:00:00.0Z", 21), kNow - 100);
    EXPECT_FALSE(readTail(day / "fifo.jsonl", 10));
    EXPECT_FALSE(readTail(day, 10));
    const auto quota = readCodexQuota(home.path(), dateFromSeconds(kNow), kUtc);
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->windows[0].percent, 21);

    // The credential: the file's token, a FIFO refused.
    write(home / ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"t","subscriptionType":"pro"}})", kNow);
    ASSERT_TRUE(readClaudeCredentials(home.path()));
    EXPECT_EQ(readClaudeCredentials(home.path())->plan, std::optional<std::string>("pro"));
    fs::remove(home / ".claude/.credentials.json");
    ASSERT_EQ(::mkfifo((home / ".claude/.credentials.json").c_str(), 0600), 0);
    EXPECT_FALSE(readClaudeCredentials(home.path()));
}

}  // namespace
}  // namespace orvane::QuotaFiles
