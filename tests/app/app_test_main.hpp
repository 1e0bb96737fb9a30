// A small registry so that several QtTest classes share one executable:
// each test file registers its class with ORVANE_APP_TEST, and main runs them
// all (or those named on the command line before any QtTest option);
// "--list-classes" prints their names, one a line.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/terminal_font_choice.hpp"

namespace orvane::testing {

struct AppTestEntry {
    std::string name;
    std::function<std::unique_ptr<QObject>()> make;
};

std::vector<AppTestEntry>& appTestRegistry();

// The tests' terminals use this family when it is installed, so that their
// size in cells does not hang on the machine's "monospace".
inline constexpr const char* kPinnedTerminalFont = "DejaVu Sans Mono";
inline std::shared_ptr<const TerminalFontChoice> pinnedTerminalFont() {
    static const auto pinned = std::make_shared<const TerminalFontChoice>(std::string(kPinnedTerminalFont));
    return pinned;
}

struct AppTestRegistrar {
    AppTestRegistrar(const char* name, std::function<std::unique_ptr<QObject>()> make) {
        appTestRegistry().push_back({name, std::move(make)});
    }
};

}  // namespace orvane::testing

#define ORVANE_APP_TEST(Class)                                                                 \
    static ::orvane::testing::AppTestRegistrar orvaneAppTestRegistrar_##Class(#Class, [] {      \
        return std::unique_ptr<QObject>(new Class);                                            \
    })
