// vttest, the VT100/VT220 conformance program, on a real pty driving the
// headless screen: the keys of tests/fixtures/terminal/vttest/steps.txt are
// typed one step at a time, the screen answers vttest's queries, and after
// each step the screen must show what tmux showed for the same keys
// (screens.txt, recorded by record.py there), except where tmux is wrong.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/terminal/pty_process.hpp"
#include "app/platform/terminal/screen.hpp"

namespace orvane::terminal {
namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;

std::vector<std::string> readLines(const std::string& name) {
    std::ifstream file(std::string(ORVANE_FIXTURES_DIR "/terminal/vttest/") + name);
    std::vector<std::string> out;
    for (std::string line; std::getline(file, line);) out.push_back(line);
    return out;
}

std::string unescape(const std::string& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '\\' && i + 1 < keys.size()) {
            ++i;
            out.push_back(keys[i] == 'r' ? '\r' : keys[i]);
        } else {
            out.push_back(keys[i]);
        }
    }
    return out;
}

// Screens where tmux, the reference, is wrong and we follow xterm and
// ECMA-48: the step, and why.
const std::map<int, std::string> kReferenceFaults = {
    {2, "autowrap: tmux does not step back from the margin on a BS after the last column, so letters leave the margins"},
    {3, "the same test again after DECCOLM"},
    {17, "origin mode: tmux writes the line meant for the bottom row at the top"},
    {21, "tmux's capture shows DEC line-drawing cells as the ASCII they were sent as"},
    {23, "the same: the character-set screen"},
    {41, "cursor report: tmux answers the second one late and with a wrong row"},
    {42, "the same: vttest reads tmux's late answer with the next key"},
    {60, "tmux has no DECSCA: selective erases take the protected box"},
    {62, "the same, with ECH, ICH and DCH"},
    {79, "tmux has no CHT"},
    {80, "tmux has no HPR"},
    {84, "tmux has no VPR"},
};

class Vttest {
public:
    Vttest() {
        const std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C", "LC_ALL=C", "TERM=xterm", "HOME=/tmp"};
        pty_ = PtyProcess::spawn("vttest", {"24x80.80"}, env, "/tmp", {kRows, kCols});
        // Replies wait until vttest has gone quiet: it empties its input
        // after asking, and an answer as quick as the query would be lost.
        screen_.setReplySink([this](std::string_view reply) { replies_ += reply; });
    }
    [[nodiscard]] bool started() const { return pty_.has_value(); }

    // Reads until vttest has been quiet for a while: it waits for a key.
    // At the start, until its menu shows. vttest reads a reply for as long
    // as more comes within a tenth of a second, so after a reply the next
    // keys wait longer.
    void settle(bool start = false) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[8192];
        int quietMs = 80;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{pty_->masterFd(), POLLIN, 0};
            if (poll(&fd, 1, quietMs) <= 0) {
                if (!replies_.empty()) {
                    (void)pty_->write(replies_);
                    replies_.clear();
                    quietMs = 400;
                    continue;
                }
                if (start && screen_.rowText(20).find("Enter choice number") == std::string::npos) continue;
                return;
            }
            const ssize_t n = pty_->read(buffer, sizeof buffer);
            if (n <= 0) return;
            screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }
    void type(const std::string& keys) {
        (void)pty_->write(keys);
        settle();
    }
    [[nodiscard]] std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < kRows; ++r) out.push_back(screen_.rowText(r));
        return out;
    }

private:
    Screen screen_{kRows, kCols, 0};
    std::optional<PtyProcess> pty_;
    std::string replies_;
};

std::string shown(const std::vector<std::string>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) out += std::to_string(r) + "|" + rows[r] + "\n";
    return out;
}

TEST(Vttest, ScreensMatchTheReference) {
    const auto steps = readLines("steps.txt");
    const auto recorded = readLines("screens.txt");
    ASSERT_FALSE(steps.empty());
    ASSERT_EQ(recorded.size(), steps.size() * (kRows + 1));
    Vttest vttest;
    ASSERT_TRUE(vttest.started()) << "vttest is not installed (script/bootstrap installs it)";
    vttest.settle(true);
    int compared = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        vttest.type(unescape(steps[i]));
        const std::vector<std::string> expected(recorded.begin() + static_cast<std::ptrdiff_t>(i * (kRows + 1) + 1),
                                                recorded.begin() + static_cast<std::ptrdiff_t>((i + 1) * (kRows + 1)));
        const auto rows = vttest.rows();
        if (kReferenceFaults.count(static_cast<int>(i)) != 0) continue;
        ++compared;
        EXPECT_EQ(rows, expected) << "step " << i << " (keys " << steps[i] << ")\nours:\n"
                                  << shown(rows) << "tmux:\n"
                                  << shown(expected);
    }
    EXPECT_GT(compared, 90);
}

}  // namespace
}  // namespace orvane::terminal
