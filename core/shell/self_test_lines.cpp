/*
 * Formats values into the fixed lines of a report and a log. Small helpers give each kind of value
 * one spelling, and the line builders join these with literal labels; rectText, and through it
 * decimalText, settles how coordinates look. The self-test builders put prefix in front, the diag
 * ones do not. No state is kept and nothing is written out: callers get strings without a closing
 * line break and must add their own.
 */
#include "core/shell/self_test_lines.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

constexpr std::string_view prefix = "[selftest] ";

std::string flag(bool value) { return value ? "true" : "false"; }

// Pads to two digits, so 5 gives "05". A text too long for the buffer would be cut by snprintf,
// not written past its end.
std::string two(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string decimalText(double value) {
    char text[64];
    // to_chars ignores the locale, so the decimal separator is a point everywhere. It writes no
    // terminating zero, which is why the string is built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    // 812 comes out as "812" and gets ".0", while 540.5 and exponent forms such as 1e+30 stay as
    // they are. Infinity and NaN are left out, or they would read "inf.0" and "nan.0".
    if (std::isfinite(value) && out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string rectText(const LayoutRect& r) {
    return "(" + decimalText(r.x) + ", " + decimalText(r.y) + ", " + decimalText(r.width) + ", " +
           decimalText(r.height) + ")";
}

std::string addressText(std::uintptr_t address) {
    char text[32];
    // The cast makes the argument match %llx whatever the width of uintptr_t. An address of 0x1f
    // gives "0x000000000000001f".
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(address));
    return text;
}

std::string_view unqualifiedTypeName(std::string_view className) {
    // The last "::" counts, so nested namespaces all go. The result is a view into className and
    // must not outlive that text.
    const std::size_t colon = className.rfind("::");
    return colon == std::string_view::npos ? className : className.substr(colon + 2);
}

std::string statusCaseName(SessionStatus status) {
    switch (status.which()) {
        case SessionStatus::Case::ready: return "ready";
        case SessionStatus::Case::working: return "working";
        case SessionStatus::Case::waiting: return "waiting";
        case SessionStatus::Case::idle: return "idle";
        case SessionStatus::Case::done: return "done";
        // The only case that carries a number; a missing exit code is shown as 0.
        case SessionStatus::Case::failed: return "failed(" + std::to_string(status.exitCode().value_or(0)) + ")";
    }
    return "ready";
}

std::string utcDateText(Date date) {
    // Floored before the cast, which alone would cut towards zero: half a second before 1970 must
    // become -1, not 0.
    const double seconds = std::floor(secondsSince1970(date));
    const auto whole = static_cast<std::int64_t>(seconds);
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Division and remainder round towards zero, so times before 1970 need a correction. For -1,
    // days is 0 and rest is -1; they become -1 and 86399, which is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const CivilDate day = civilFromDays(days);
    const int hour = static_cast<int>(rest / 3600);
    const int minute = static_cast<int>(rest % 3600 / 60);
    const int second = static_cast<int>(rest % 60);
    char year[24];
    // Years below 1000 are padded to four digits; 24 bytes hold any 64-bit number with its sign.
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(day.year));
    return std::string(year) + "-" + two(day.month) + "-" + two(day.day) + " " + two(hour) + ":" + two(minute) + ":" +
           two(second) + " +0000";
}

std::string checkLine(std::string_view label, bool ok) {
    return std::string(prefix) + (ok ? "PASS" : "FAIL") + " — " + std::string(label);
}

std::string deriveLine(std::string_view typeName, const LayoutRect& frame, const LayoutRect& bounds) {
    // The "≠" is literal text: the rectangles are not compared here, so the caller must have found
    // the difference.
    return std::string(prefix) + "DERIVE " + std::string(typeName) + " frame=" + rectText(frame) +
           " ≠ bounds=" + rectText(bounds);
}

std::string overlapLine(std::string_view label, std::string_view firstName, const LayoutRect& first,
                        std::string_view secondName, const LayoutRect& second, const LayoutRect& shared) {
    // The shared rectangle is printed as passed in, not worked out from the other two.
    return std::string(prefix) + "OVERLAP(" + std::string(label) + ") " + std::string(firstName) + "=" +
           rectText(first) + " ∩ " + std::string(secondName) + "=" + rectText(second) + " → " + rectText(shared);
}

std::string containerLine(std::string_view label, std::size_t terminalCount, const LayoutRect& frame) {
    return std::string(prefix) + "CONTAINER(" + std::string(label) + ") " + std::to_string(terminalCount) +
           " terminaux dans un conteneur frame=" + rectText(frame);
}

std::string clipOverflowLine(std::string_view label, std::string_view typeName, const LayoutRect& frame,
                             const LayoutRect& bounds) {
    return std::string(prefix) + "CLIP(" + std::string(label) + ") débordement " + std::string(typeName) +
           " frame=" + rectText(frame) + " bounds=" + rectText(bounds);
}

std::string dumpContainerLine(std::string_view address, const LayoutRect& inWindow, bool hidden,
                              std::span<const std::string> subviewTypes) {
    std::string types;
    for (const std::string& type : subviewTypes) {
        // The comma goes before each name once there is text, so none trails; no subviews gives
        // "subviews=[]".
        if (!types.empty()) types += ",";
        types += type;
    }
    return std::string(prefix) + "DUMP container " + std::string(address) + " frame=" + rectText(inWindow) +
           " hidden=" + flag(hidden) + " subviews=[" + types + "]";
}

std::vector<std::string> stateDumpLines(const SessionStateDump& d) {
    // One string per line, in the order they are to be printed. A terminal without a parent view
    // shows "nil".
    return {
        std::string(prefix) + "--- " + d.label + " ---",
        std::string(prefix) + "leaves=" + std::to_string(d.leaves) + " sessionsInLayout=" +
            std::to_string(d.sessionsInLayout) + " storeSessions=" + std::to_string(d.storeSessions),
        std::string(prefix) + "session.status=" + statusCaseName(d.status) + " processAlive=" + flag(d.processAlive) +
            " pid=" + std::to_string(d.pid),
        std::string(prefix) + "terminal.superview=" + d.superviewType.value_or("nil") + " window=" + flag(d.inWindow) +
            " frame=" + rectText(d.terminalFrame),
    };
}

std::string diagStartLine(Date now) { return "=== DiagWatcher démarré " + utcDateText(now) + " ==="; }

std::string diagViolationLine(Date now, std::size_t containerCount) {
    return "--- VIOLATION " + utcDateText(now) + " — " + std::to_string(containerCount) + " conteneurs ---";
}

std::string diagContainerLine(std::string_view address, const LayoutRect& inWindow, std::optional<bool> masksToBounds) {
    // Tests whether there is a value, not the flag itself, so a false flag gives "Optional(false)"
    // and only a missing one gives "nil".
    const std::string layer = masksToBounds ? "Optional(" + flag(*masksToBounds) + ")" : "nil";
    return "container " + std::string(address) + " inWindow=" + rectText(inWindow) + " masksToBounds=" + layer;
}

std::string diagSubviewLine(std::string_view typeName, const LayoutRect& frame) {
    // The two leading spaces set this line, like the ancestor lines, below its container line.
    return "  sub " + std::string(typeName) + " frame=" + rectText(frame);
}

std::string diagAncestorLine(int level, std::string_view typeName, const LayoutRect& frame, bool hidden, double alpha) {
    // The level is joined straight to "up", so level 2 reads "up2"; an alpha of 1 reads "1.0".
    return "  up" + std::to_string(level) + " " + std::string(typeName) + " frame=" + rectText(frame) +
           " hidden=" + flag(hidden) + " alpha=" + decimalText(alpha);
}

}  // namespace orvane
