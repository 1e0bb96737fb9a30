/*
 * Checks the tool table, the shell scripts that look for the tools, and the state changes their
 * output causes. A probe is start, then applyLine for each line read, then finish, or fail when it
 * could not be started; all of them change one Detection, which holds a state per tool and a flag
 * for npm. An install goes from beginInstall to applyReadBack on the same Detection. The scripts
 * are compared as text and not run, and the output lines are fed in by hand.
 */
#include "core/agents/tool_probe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using ToolProbe::Detection;

TEST(AgentTool, TableInProbeOrder) {
    const auto all = AgentTool::all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, "claude");
    EXPECT_EQ(all[0].name, "Claude Code");
    EXPECT_EQ(all[0].installCommand, "npm install -g @anthropic-ai/claude-code");
    EXPECT_EQ(all[1].id, "codex");
    EXPECT_EQ(all[1].installCommand, "npm install -g @openai/codex");
    EXPECT_EQ(all[2].id, "gemini");
    EXPECT_EQ(all[2].name, "Gemini CLI");
    EXPECT_EQ(all[2].installCommand, "npm install -g @google/gemini-cli");
    for (const auto& tool : all) {
        EXPECT_EQ(tool.binary, tool.id);
        EXPECT_EQ(tool.loginCommand.has_value(), tool.id == "codex");
    }
    EXPECT_EQ(all[1].loginCommand, "codex login");
    // Compared by address, so forKind must point into the same table that all() returns; a copy of
    // the row would fail. A plain shell has no row and gives null.
    EXPECT_EQ(AgentTool::forKind(SessionKind::gemini), &all[2]);
    EXPECT_EQ(AgentTool::forKind(SessionKind::shell), nullptr);
}

TEST(ToolProbe, ScriptIsTheSevenLines) {
    EXPECT_EQ(ToolProbe::nameList(), "claude codex gemini npm");
    // The first loop reports presence in name order. The second asks for versions in background
    // subshells, so those lines may come in any order, and the closing wait holds the shell until
    // the last one is out. A tool that prints nothing still gives a version line, with an empty
    // fourth field. npm is looked for, but its version is not asked.
    EXPECT_EQ(ToolProbe::script(),
              "for b in claude codex gemini npm; do\n"
              "  if command -v \"$b\" >/dev/null 2>&1; then echo \"OV::$b::present\"; else echo \"OV::$b::missing\"; fi\n"
              "done\n"
              "for b in claude codex gemini npm; do\n"
              "  ( command -v \"$b\" >/dev/null 2>&1 && [ \"$b\" != npm ]     && echo \"OV::$b::version::$(\"$b\" "
              "--version 2>/dev/null | head -1)\" ) &\n"
              "done\n"
              "wait");
}

// Each case starts from `before` (nothing: never probed) and applies the line.
TEST(ToolProbe, LineTransitions) {
    struct Case {
        const char* name;
        std::optional<ToolState> before;
        std::string line;
        std::optional<ToolState> after;  // claude's state
    };
    const auto v = [](const char* s) { return ToolState::installed(std::string(s)); };
    // The fourth field takes the rest of the line, so "OV::claude::version::a::b" gives the
    // version "a::b". It is trimmed, and a blank one means installed without a version. A present
    // line keeps a version already known, while a missing line replaces any state tried here.
    // Lines with another start, an unknown name (case counts) or an unknown third field change
    // nothing.
    const std::vector<Case> cases{
        {"version", ToolState::checking(), "OV::claude::version::2.0.14 (Claude Code)", v("2.0.14 (Claude Code)")},
        {"empty version", ToolState::checking(), "OV::claude::version::", ToolState::installed()},
        {"blank version", ToolState::missing(), "OV::claude::version:: \t\r", ToolState::installed()},
        {"version holding ::", ToolState::checking(), "OV::claude::version::a::b", v("a::b")},
        {"version replaces version", v("1"), "OV::claude::version::2", v("2")},
        {"present keeps the version", v("2.0"), "OV::claude::present", v("2.0")},
        {"present on checking", ToolState::checking(), "OV::claude::present", ToolState::installed()},
        {"present on missing", ToolState::missing(), "OV::claude::present", ToolState::installed()},
        {"present on installing", ToolState::installing(), "OV::claude::present", ToolState::installed()},
        {"present on never probed", std::nullopt, "OV::claude::present", ToolState::installed()},
        {"missing replaces installed", v("2.0"), "OV::claude::missing", ToolState::missing()},
        {"missing replaces installing", ToolState::installing(), "OV::claude::missing", ToolState::missing()},
        {"greeting", ToolState::checking(), "Welcome back, OV::claude::present", ToolState::checking()},
        {"wrong prefix", ToolState::checking(), "XV::claude::present", ToolState::checking()},
        {"two fields", ToolState::checking(), "OV::claude", ToolState::checking()},
        {"name of no row", ToolState::checking(), "OV::Claude::present", ToolState::checking()},
        {"other third field", ToolState::checking(), "OV::claude::installed", ToolState::checking()},
        {"empty line", ToolState::checking(), "", ToolState::checking()},
    };
    for (const auto& c : cases) {
        Detection d;
        if (c.before) d.states.emplace("claude", *c.before);
        ToolProbe::applyLine(d, c.line);
        const auto it = d.states.find("claude");
        // No entry means never probed, which is not the same as the missing state.
        const std::optional<ToolState> after =
            it == d.states.end() ? std::nullopt : std::optional<ToolState>(it->second);
        EXPECT_EQ(after, c.after) << c.name;
        // The versions are compared on their own too, so a wrong one shows up even if state
        // equality looks only at the kind.
        if (after && c.after) {
            EXPECT_EQ(after->version, c.after->version) << c.name;
        }
        // An ignored line must not create an entry: from never probed, only a line that counts may
        // bring the map from 0 to 1.
        EXPECT_EQ(d.states.size(), c.before || c.after ? 1u : 0u) << c.name;
        EXPECT_FALSE(d.npmAvailable) << c.name;
    }
}

TEST(ToolProbe, RefreshNpmAndFinish) {
    Detection d;
    d.states.emplace("codex", ToolState::installed("0.5"));
    d.npmAvailable = true;
    // Only a tool without a state becomes checking; codex keeps its 0.5 during the refresh. npm
    // has no such waiting state and drops to false at once.
    EXPECT_EQ(ToolProbe::start(d), (ToolProbe::Change{.states = true, .npm = true}));
    EXPECT_FALSE(d.npmAvailable);
    EXPECT_EQ(d.states.at("claude"), ToolState::checking());
    EXPECT_EQ(d.states.at("codex"), ToolState::installed("0.5"));  // kept until its own line

    // npm goes into its own flag and never into the tool map, and the returned Change names that
    // part alone.
    EXPECT_EQ(ToolProbe::applyLine(d, "OV::npm::present"), (ToolProbe::Change{.npm = true}));
    EXPECT_EQ(d.npmAvailable, true);
    EXPECT_FALSE(d.states.contains("npm"));
    ToolProbe::applyLine(d, "OV::gemini::present");

    // claude had no line and is still checking, so finish turns it into missing. codex had no line
    // either, but its older installed state stays.
    ToolProbe::finish(d);
    EXPECT_EQ(d.states.at("claude"), ToolState::missing());
    EXPECT_EQ(d.states.at("codex"), ToolState::installed("0.5"));
    EXPECT_EQ(d.states.at("gemini"), ToolState::installed());
    EXPECT_EQ(d.npmAvailable, true);

    // A probe without an npm line ends with npm false; a failed start sets it false in any case.
    ToolProbe::start(d);
    ToolProbe::finish(d);
    EXPECT_EQ(d.npmAvailable, false);
    ToolProbe::applyLine(d, "OV::npm::present");
    ToolProbe::fail(d);
    EXPECT_EQ(d.npmAvailable, false);
}

TEST(ToolProbe, InstallAndReadBack) {
    Detection d;
    EXPECT_TRUE(ToolProbe::beginInstall(d, "codex"));
    EXPECT_EQ(d.states.at("codex"), ToolState::installing());
    // A second install is refused while the first still runs. After a read-back has ended it, a
    // new one may begin, even over an installed tool.
    EXPECT_FALSE(ToolProbe::beginInstall(d, "codex"));
    ToolProbe::applyReadBack(d, "codex", true, "  codex-cli 0.46.0\n");
    EXPECT_EQ(d.states.at("codex"), ToolState::installed("codex-cli 0.46.0"));
    EXPECT_TRUE(ToolProbe::beginInstall(d, "codex"));
    ToolProbe::applyReadBack(d, "codex", true, "");
    EXPECT_EQ(d.states.at("codex"), ToolState::installed());
    // When the tool was not found the text is not used, and the state is missing whatever it says.
    ToolProbe::applyReadBack(d, "codex", false, "ignored");
    EXPECT_EQ(d.states.at("codex"), ToolState::missing());
}

TEST(ToolProbe, ReadBackReadsOnlyTheToolsLine) {
    const AgentTool& codex = AgentTool::all()[1];
    EXPECT_EQ(ToolProbe::readBackScript(codex),
              "if command -v codex >/dev/null 2>&1; then echo OV::codex::present; echo \"OV::codex::version::$(codex --version 2>/dev/null | "
              "head -1)\"; else echo \"OV::codex::missing\"; fi");
    struct Case {
        const char* name;
        std::string output;
        ToolProbe::ReadBack expected;
    };
    // Only finished lines that name this tool count, and no such line reads as not found. In the
    // last case the version line has no line break and is left out, but the present line before it
    // is enough for true with an empty version.
    const std::vector<Case> cases{
        {"greeting around the version", "Welcome!\n1.0\nOV::codex::version::codex-cli 0.46 ::x\nBye\n",
         {true, "codex-cli 0.46 ::x"}},
        {"empty version", "OV::codex::version::\n", {true, ""}},
        {"missing", "OV::codex::missing\n", {false, ""}},
        {"another tool's line", "OV::claude::version::2.0\n", {false, ""}},
        {"nothing (shell did not start, or killed)", "", {false, ""}},
        {"version cut off", "OV::codex::present\nOV::codex::version::1.0", {true, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolProbe::parseReadBack(codex, c.output), c.expected) << c.name;
}

// Lines split on bytes: a line or a character cut between chunks arrives
// once, whole; what follows the last line break waits.
TEST(ToolProbe, LineSplitterJoinsChunks) {
    ToolProbe::LineSplitter splitter;
    // The splitter does not filter by prefix: the greeting comes out as a line like any other.
    EXPECT_TRUE(splitter.feed("Hello from .profile\nOV::claude::ver").size() == 1);
    EXPECT_EQ(splitter.feed("sion::2.0 \xC3").size(), 0u);
    // The first byte completes the \xC3 held back from the previous chunk, giving é. The trailing
    // "OV::co" waits and is joined with the start of the next chunk.
    const auto lines = splitter.feed("\xA9\nOV::npm::present\nOV::co");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OV::claude::version::2.0 \xC3\xA9");
    EXPECT_EQ(lines[1], "OV::npm::present");
    // An invalid line is dropped, the next one still counts.
    const auto more = splitter.feed("dex::present\xFF\nOV::codex::missing\n");
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0], "OV::codex::missing");
}

}  // namespace
}  // namespace orvane
