// The screens the agents' current releases drew, recorded against a loopback
// model (tests/fixtures/agents/<agent>/*.bytes, the terminal 30 rows by 100
// columns): their approval prompt is recognised while it stands and not
// after the answer, and their window titles say when they ask.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/platform/terminal/screen.hpp"
#include "core/sessions/agent_settings.hpp"
#include "core/sessions/approval_wait.hpp"
#include "core/sessions/session_titles.hpp"

namespace orvane {
namespace {

std::string recorded(const std::string& path) {
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/agents/" + path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    EXPECT_FALSE(out.str().empty()) << path;
    return out.str();
}

struct Shown {
    std::vector<std::string> rows;
    std::vector<std::string> titles;
};

Shown feed(terminal::Screen& screen, const std::string& bytes) {
    screen.feed(bytes);
    Shown shown;
    for (int r = 0; r < screen.rows(); ++r) shown.rows.push_back(screen.rowText(r));
    for (auto& event : screen.takeEvents()) {
        if (auto* title = std::get_if<terminal::TitleChanged>(&event)) shown.titles.push_back(title->title);
    }
    return shown;
}

TEST(RecordedPrompts, GeminiDialog) {
    terminal::Screen screen(30, 100);
    const Shown asking = feed(screen, recorded("gemini/dialog.bytes"));
    EXPECT_TRUE(ApprovalWait::promptOnScreen(SessionKind::gemini, asking.rows));
    ASSERT_FALSE(asking.titles.empty());
    EXPECT_TRUE(ApprovalWait::titleAsks(SessionKind::gemini, asking.titles.back())) << asking.titles.back();
    // None of its status titles names the session.
    for (const std::string& title : asking.titles)
        EXPECT_EQ(SessionTitles::nameFromAgentTitle(SessionKind::gemini, title), std::nullopt) << title;

    const Shown after = feed(screen, recorded("gemini/after-deny.bytes"));
    EXPECT_FALSE(ApprovalWait::promptOnScreen(SessionKind::gemini, after.rows));
    ASSERT_FALSE(after.titles.empty());
    EXPECT_FALSE(ApprovalWait::titleAsks(SessionKind::gemini, after.titles.back())) << after.titles.back();
}

// Claude titles no wait: its prompt on screen confirms the transcript's tool
// call, and Escape refuses it.
TEST(RecordedPrompts, ClaudePrompt) {
    terminal::Screen screen(30, 100);
    // It starts with effort medium, which only its screen states.
    const Shown started = feed(screen, recorded("claude/start.bytes"));
    EXPECT_EQ(AgentSettings::claudeEffortOnScreen(started.rows), "medium");
    const Shown asking = feed(screen, recorded("claude/prompt.bytes"));
    EXPECT_TRUE(ApprovalWait::promptOnScreen(SessionKind::claude, asking.rows)) << [&] {
        std::string all;
        for (const auto& r : asking.rows) all += r + "\n";
        return all;
    }();
    const Shown after = feed(screen, recorded("claude/after-deny.bytes"));
    EXPECT_FALSE(ApprovalWait::promptOnScreen(SessionKind::claude, after.rows));
}

// Codex blinks "[ . ] Action Required | <task> | <folder>" and "[ ! ] …"
// over its approval prompt; its other titles name the task before the folder.
TEST(RecordedPrompts, CodexPrompt) {
    terminal::Screen screen(30, 100);
    const Shown asking = feed(screen, recorded("codex/prompt.bytes"));
    EXPECT_TRUE(ApprovalWait::promptOnScreen(SessionKind::codex, asking.rows)) << [&] {
        std::string all;
        for (const auto& r : asking.rows) all += r + "\n";
        return all;
    }();
    ASSERT_FALSE(asking.titles.empty());
    EXPECT_TRUE(ApprovalWait::titleAsks(SessionKind::codex, asking.titles.back())) << asking.titles.back();
    bool named = false;
    for (const std::string& title : asking.titles) {
        const auto name = SessionTitles::nameFromAgentTitle(SessionKind::codex, title);
        if (ApprovalWait::titleAsks(SessionKind::codex, title)) {
            EXPECT_EQ(name, std::nullopt) << title;
        } else if (name) {
            EXPECT_EQ(*name, "clean the build") << title;
            named = true;
        }
    }
    EXPECT_TRUE(named);

    const Shown after = feed(screen, recorded("codex/after-deny.bytes"));
    EXPECT_FALSE(ApprovalWait::promptOnScreen(SessionKind::codex, after.rows));
    ASSERT_FALSE(after.titles.empty());
    EXPECT_FALSE(ApprovalWait::titleAsks(SessionKind::codex, after.titles.back())) << after.titles.back();
}

}  // namespace
}  // namespace orvane
