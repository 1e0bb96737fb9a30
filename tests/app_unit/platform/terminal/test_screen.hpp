// A screen with helpers that read like what it shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/screen.hpp"

namespace orvane::terminal::testing {

struct TestScreen {
    Screen screen;

    // Everything the program was sent back (replies), in order.
    std::string replies;

    TestScreen(int rows, int cols, std::size_t scrollback = 100) : screen(rows, cols, scrollback) {
        screen.setReplySink([this](std::string_view r) { replies += r; });
    }
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    TestScreen& feed(std::string_view bytes) {
        screen.feed(bytes);
        return *this;
    }
    // The screen's rows, trailing blanks removed.
    [[nodiscard]] std::vector<std::string> visible() const {
        std::vector<std::string> out;
        for (int r = 0; r < screen.rows(); ++r) out.push_back(screen.rowText(r));
        return out;
    }
    // Scroll-back and screen, oldest first.
    [[nodiscard]] std::vector<std::string> all() const {
        std::vector<std::string> out;
        for (StableRow r = screen.oldestRow(); r <= screen.lastRow(); ++r.value) out.push_back(screen.text(r));
        return out;
    }
    [[nodiscard]] const Cell& cell(int row, int col) const {
        return screen.screenLine(row).cells[static_cast<std::size_t>(col)];
    }
    [[nodiscard]] const Style& style(int row, int col) const { return screen.screenLine(row).styleAt(col); }
};

// The ways a pty may cut `bytes` into reads: whole, in 4096-, 13- and
// 1-byte reads, and in two at every position when the input is short.
struct Split {
    std::string name;
    std::vector<std::string> pieces;
};
inline std::vector<Split> splitsOf(std::string_view bytes) {
    std::vector<Split> out;
    out.push_back({"whole", {std::string(bytes)}});
    for (std::size_t size : {std::size_t{4096}, std::size_t{13}, std::size_t{1}}) {
        Split split{"reads of " + std::to_string(size), {}};
        for (std::size_t at = 0; at < bytes.size(); at += size) split.pieces.emplace_back(bytes.substr(at, size));
        out.push_back(std::move(split));
    }
    if (bytes.size() <= 512) {
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            out.push_back({"cut at " + std::to_string(cut), {std::string(bytes.substr(0, cut)), std::string(bytes.substr(cut))}});
        }
    }
    return out;
}

// Feeds `bytes` to a fresh screen in each of those ways and runs `check`.
template <class Check>
void checkEverySplit(int rows, int cols, std::string_view bytes, Check&& check) {
    for (const Split& split : splitsOf(bytes)) {
        SCOPED_TRACE(split.name);
        TestScreen t(rows, cols);
        for (const auto& piece : split.pieces) t.feed(piece);
        check(t);
    }
}

// The screen shows `expected` however the bytes are cut.
inline void expectVisible(int rows, int cols, std::string_view bytes, const std::vector<std::string>& expected) {
    checkEverySplit(rows, cols, bytes, [&](TestScreen& t) { EXPECT_EQ(t.visible(), expected); });
}

}  // namespace orvane::terminal::testing
