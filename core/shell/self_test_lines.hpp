// The text of the layout self-test's report (each line begins with
// "[selftest] ") and of the diagnostics watcher's log. Both are fixed French
// texts, never localised, read by developers and by the tests that run the
// self-test. Numbers keep a fractional part ("812.0"), rectangles are four of
// them in parentheses: "(0.0, 0.0, 812.0, 540.5)".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/model/session_status.hpp"
#include "core/shell/layout_checks.hpp"

namespace orvane {

// The shortest decimal that reads back as the number, with ".0" added to a
// whole one.
[[nodiscard]] std::string decimalText(double value);
[[nodiscard]] std::string rectText(const LayoutRect& rect);
// 0x and 16 lowercase hexadecimal digits.
[[nodiscard]] std::string addressText(std::uintptr_t address);
// "orvane::TerminalView" → "TerminalView".
[[nodiscard]] std::string_view unqualifiedTypeName(std::string_view className);
// "ready", …, "failed(1)".
[[nodiscard]] std::string statusCaseName(SessionStatus status);
// "2026-01-31 14:05:09 +0000".
[[nodiscard]] std::string utcDateText(Date date);

// --- The self-test's report ---

[[nodiscard]] std::string checkLine(std::string_view label, bool ok);
[[nodiscard]] std::string deriveLine(std::string_view typeName, const LayoutRect& frame, const LayoutRect& bounds);
[[nodiscard]] std::string overlapLine(std::string_view label, std::string_view firstName, const LayoutRect& first,
                                      std::string_view secondName, const LayoutRect& second, const LayoutRect& shared);
[[nodiscard]] std::string containerLine(std::string_view label, std::size_t terminalCount, const LayoutRect& frame);
[[nodiscard]] std::string clipOverflowLine(std::string_view label, std::string_view typeName, const LayoutRect& frame,
                                           const LayoutRect& bounds);
[[nodiscard]] std::string dumpContainerLine(std::string_view address, const LayoutRect& inWindow, bool hidden,
                                            std::span<const std::string> subviewTypes);

// One session's state as the four-line block shows it.
struct SessionStateDump {
    std::string label;
    std::size_t leaves = 0;
    std::size_t sessionsInLayout = 0;
    std::size_t storeSessions = 0;
    SessionStatus status = SessionStatus::ready;
    bool processAlive = false;
    std::int32_t pid = 0;
    // The terminal view's parent's type; none without one.
    std::optional<std::string> superviewType;
    bool inWindow = false;
    LayoutRect terminalFrame;
};
[[nodiscard]] std::vector<std::string> stateDumpLines(const SessionStateDump& dump);

// --- The watcher's log ---

[[nodiscard]] std::string diagStartLine(Date now);
[[nodiscard]] std::string diagViolationLine(Date now, std::size_t containerCount);
// The layer flag as an optional: "Optional(true)", or "nil" without a layer.
[[nodiscard]] std::string diagContainerLine(std::string_view address, const LayoutRect& inWindow,
                                            std::optional<bool> masksToBounds);
[[nodiscard]] std::string diagSubviewLine(std::string_view typeName, const LayoutRect& frame);
[[nodiscard]] std::string diagAncestorLine(int level, std::string_view typeName, const LayoutRect& frame, bool hidden,
                                           double alpha);

}  // namespace orvane
