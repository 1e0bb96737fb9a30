/*
 * Pins the exact wording of the self-test report and of the watcher log. The first test covers the
 * small formatters for numbers, rectangles, addresses, type names, statuses and dates. The later
 * tests cover whole lines in which those same formats reappear, so a change to one formatter shows
 * up in several tests. Comparisons are on full strings, which makes spacing, the French words and
 * signs such as ∩ and ≠ part of the contract.
 */
#include "core/shell/self_test_lines.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SelfTestLines, NumbersAndRectangles) {
    // A whole number keeps one decimal, so 812 reads "812.0", while a very large value such as
    // 1e20 switches to exponent form with a plus sign.
    const struct {
        double value;
        const char* want;
    } numbers[] = {{0, "0.0"}, {812, "812.0"}, {540.5, "540.5"}, {-20, "-20.0"}, {0.1, "0.1"}, {1e20, "1e+20"}};
    for (const auto& c : numbers) EXPECT_EQ(decimalText(c.value), c.want) << c.want;
    EXPECT_EQ(rectText({0, 0, 812, 540.5}), "(0.0, 0.0, 812.0, 540.5)");
    // The address is padded with zeros to 16 lowercase hex digits, whatever its size.
    EXPECT_EQ(addressText(0x7f12ab), "0x00000000007f12ab");
    // What follows the last "::" is kept, so nested namespaces drop out together and a name
    // without any passes unchanged.
    EXPECT_EQ(unqualifiedTypeName("orvane::TerminalView"), "TerminalView");
    EXPECT_EQ(unqualifiedTypeName("a::b::PaneView"), "PaneView");
    EXPECT_EQ(unqualifiedTypeName("QWidget"), "QWidget");
    EXPECT_EQ(statusCaseName(SessionStatus::waiting), "waiting");
    EXPECT_EQ(statusCaseName(SessionStatus::failed(1)), "failed(1)");
    // The fraction of a second is dropped, not rounded: 1769868309.75 still prints second 09.
    EXPECT_EQ(utcDateText(dateFromSeconds(1769868309.75)), "2026-01-31 14:05:09 +0000");
    EXPECT_EQ(utcDateText(dateFromSeconds(0)), "1970-01-01 00:00:00 +0000");
}

TEST(SelfTestLines, ReportLines) {
    // Each line is built while the table is filled, so the loop below only compares. The overlap
    // rectangle is an argument of its own: frames spanning 0 to 100 and 98 to 198 share a strip 2
    // wide starting at 98.
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {checkLine("abc", true), "[selftest] PASS — abc"},
        {checkLine("abc", false), "[selftest] FAIL — abc"},
        {checkLine("", true), "[selftest] PASS — "},
        {overlapLine("H drag", "0x0000000000000010", {0, 0, 100, 300}, "0x0000000000000020", {98, 0, 100, 300},
                     {98, 0, 2, 300}),
         "[selftest] OVERLAP(H drag) 0x0000000000000010=(0.0, 0.0, 100.0, 300.0) ∩ "
         "0x0000000000000020=(98.0, 0.0, 100.0, 300.0) → (98.0, 0.0, 2.0, 300.0)"},
        {containerLine("initial", 2, {0, 30, 400, 300}),
         "[selftest] CONTAINER(initial) 2 terminaux dans un conteneur frame=(0.0, 30.0, 400.0, 300.0)"},
        {clipOverflowLine("H drag", "TerminalView", {0, 0, 101.5, 100}, {0, 0, 100, 100}),
         "[selftest] CLIP(H drag) débordement TerminalView frame=(0.0, 0.0, 101.5, 100.0) "
         "bounds=(0.0, 0.0, 100.0, 100.0)"},
        {deriveLine("TerminalView", {0, 0, 90, 100}, {0, 0, 100, 100}),
         "[selftest] DERIVE TerminalView frame=(0.0, 0.0, 90.0, 100.0) ≠ bounds=(0.0, 0.0, 100.0, 100.0)"},
        {dumpContainerLine("0x0000000000000010", {4, 30, 400, 300}, true, std::vector<std::string>{"TerminalView", "QWidget"}),
         "[selftest] DUMP container 0x0000000000000010 frame=(4.0, 30.0, 400.0, 300.0) hidden=true "
         "subviews=[TerminalView,QWidget]"},
        {dumpContainerLine("0x0000000000000010", {0, 0, 1, 1}, false, {}),
         "[selftest] DUMP container 0x0000000000000010 frame=(0.0, 0.0, 1.0, 1.0) hidden=false subviews=[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SelfTestLines, StateDump) {
    SessionStateDump dump;
    dump.label = "après split";
    dump.leaves = 2;
    dump.sessionsInLayout = 1;
    dump.storeSessions = 1;
    dump.status = SessionStatus::idle;
    dump.processAlive = true;
    dump.pid = 4242;
    dump.superviewType = "TerminalHostView";
    dump.inWindow = true;
    dump.terminalFrame = {0, 0, 640, 480};
    const std::vector<std::string> want{
        "[selftest] --- après split ---",
        "[selftest] leaves=2 sessionsInLayout=1 storeSessions=1",
        "[selftest] session.status=idle processAlive=true pid=4242",
        "[selftest] terminal.superview=TerminalHostView window=true frame=(0.0, 0.0, 640.0, 480.0)",
    };
    EXPECT_EQ(stateDumpLines(dump), want);
    // With no superview the line says "nil" in place of a type name. Index 3 is the terminal line,
    // the last of the four.
    dump.superviewType.reset();
    dump.inWindow = false;
    EXPECT_EQ(stateDumpLines(dump)[3], "[selftest] terminal.superview=nil window=false frame=(0.0, 0.0, 640.0, 480.0)");
}

TEST(SelfTestLines, WatcherLog) {
    const Date at = dateFromSeconds(1769868309);
    EXPECT_EQ(diagStartLine(at), "=== DiagWatcher démarré 2026-01-31 14:05:09 +0000 ===");
    EXPECT_EQ(diagViolationLine(at, 3), "--- VIOLATION 2026-01-31 14:05:09 +0000 — 3 conteneurs ---");
    // An optional that holds a value prints as "Optional(true)", whereas an empty one prints as
    // plain "nil".
    EXPECT_EQ(diagContainerLine("0x0000000000000010", {0, 22, 640.5, 480}, true),
              "container 0x0000000000000010 inWindow=(0.0, 22.0, 640.5, 480.0) masksToBounds=Optional(true)");
    EXPECT_EQ(diagContainerLine("0x0000000000000010", {0, 0, 1, 1}, std::nullopt),
              "container 0x0000000000000010 inWindow=(0.0, 0.0, 1.0, 1.0) masksToBounds=nil");
    EXPECT_EQ(diagSubviewLine("TerminalView", {0, 0, 10, 10}), "  sub TerminalView frame=(0.0, 0.0, 10.0, 10.0)");
    EXPECT_EQ(diagAncestorLine(3, "PaneView", {2, 2, 10, 10}, false, 1),
              "  up3 PaneView frame=(2.0, 2.0, 10.0, 10.0) hidden=false alpha=1.0");
}

}  // namespace
}  // namespace orvane
