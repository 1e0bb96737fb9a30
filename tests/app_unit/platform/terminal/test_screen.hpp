// A screen with helpers that read like what it shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/screen.hpp"

namespace orvane::terminal::testing {

struct TestScreen {
    Screen screen;

    TestScreen(int rows, int cols, std::size_t scrollback = 100) : screen(rows, cols, scrollback) {}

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
};

}  // namespace orvane::terminal::testing
