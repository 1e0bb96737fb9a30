/*
 * Checks the incremental scan that finds a session's title by reading transcript lines one at a
 * time. One state object passes through the lines and gathers a generated title, the first main
 * prompt and the first sub-agent prompt; resolving it then picks one in that order. Looking for
 * prompts stops after a limited number of lines, while generated titles are taken at any point.
 * The state also goes to JSON and back, so a scan can be stored with its count.
 */
#include "core/activity/history/title_scan.hpp"

#include <gtest/gtest.h>

#include "core/activity/history/transcript_record.hpp"
#include "core/foundation/json.hpp"

namespace orvane::SessionHistory {
namespace {

// The text goes into the JSON unescaped, so callers write \\n to get a JSON newline escape. Extra
// fields must end with a comma, as they stand before the message key.
std::string claudeUser(const std::string& text, const std::string& extra = "") {
    return R"({"type":"user",)" + extra + R"("message":{"role":"user","content":")" + text + R"("}})";
}
std::string aiTitle(const std::string& t) { return R"({"type":"ai-title","aiTitle":")" + t + R"("})"; }

TitleScan scanOf(const std::vector<std::string>& lines, Provider provider) {
    TitleScan scan;
    for (const auto& l : lines) absorbTitle(l, provider, scan);
    return scan;
}

TEST(TitleScan, ClaudeProbesEndButTitlesStillCount) {
    // The 200 notice lines are no prompts but use up the limit, so the real prompt after them is
    // not taken. The title still counts after 5001 lines.
    std::vector<std::string> lines(200, claudeUser("<command-name>x</command-name>"));
    lines.push_back(claudeUser("too late"));
    for (int i = 0; i < 4800; ++i) lines.push_back("{}");
    lines.push_back(aiTitle("Checkout rework"));
    auto scan = scanOf(lines, Provider::claude);
    EXPECT_EQ(scan.firstPrompt, std::nullopt);
    EXPECT_EQ(scan.probes, titleProbeLimit);
    EXPECT_EQ(scan.summary, "Checkout rework");
    EXPECT_EQ(scan.resolved(), "Checkout rework");

    // Lines that do not begin with "{" are not probes.
    auto skipped = scanOf({"", " {", "plain", claudeUser("first")}, Provider::claude);
    // An indented brace does not count either: only the fourth line is examined.
    EXPECT_EQ(skipped.probes, 1);
    EXPECT_EQ(skipped.firstPrompt, "first");
}

TEST(TitleScan, ClaudeSidechainAndMainPrompt) {
    auto scan = scanOf(
        {
            claudeUser("sub  agent\\ntask", R"("isSidechain":true,)"),
            claudeUser("meta", R"("isSidechain":true,"isMeta":true,)"),
            claudeUser("main prompt"),
            claudeUser("second prompt"),
            aiTitle("   "),
        },
        Provider::claude);
    EXPECT_EQ(scan.sidechainPrompt, "sub agent task");
    EXPECT_EQ(scan.firstPrompt, "main prompt");
    EXPECT_EQ(scan.summary, std::nullopt);
    EXPECT_EQ(scan.resolved(), "main prompt");
    // Five lines give three probes: sub-agent, meta and main prompt. Once the main prompt is known
    // the search ends, so the later prompt neither replaces it nor counts. The blank generated
    // title is ignored and does not block the prompt.
    EXPECT_EQ(scan.probes, 3);

    auto onlySub = scanOf({claudeUser("sub agent", R"("isSidechain":true,)")}, Provider::claude);
    // The sub-agent prompt is the last resort, used when no main prompt was found.
    EXPECT_EQ(onlySub.resolved(), "sub agent");
}

TEST(TitleScan, CodexTitleIsTheFirstPrompt) {
    auto scan = scanOf(
        {
            R"({"type":"session_meta","payload":{"id":"x","summary":"no"}})",
            R"({"type":"event_msg","payload":{"type":"user_message","message":"add a route"}})",
            R"({"type":"event_msg","payload":{"type":"user_message","message":"then tests"}})",
        },
        Provider::codex);
    EXPECT_EQ(scan.summary, std::nullopt);
    EXPECT_EQ(scan.firstPrompt, "add a route");
    // The meta line and the first user message are the two probes. The summary inside the meta
    // payload is not used as a title.
    EXPECT_EQ(scan.probes, 2);
}

TEST(TitleScan, Resolved) {
    TitleScan scan;
    EXPECT_EQ(scan.resolved(), std::nullopt);
    scan.summary = std::string(100, 'x');
    // The limit is 72 characters including the ellipsis, so 71 of the 100 are kept.
    EXPECT_EQ(scan.resolved(), std::string(71, 'x') + "\u2026");
    scan.summary = " \n ";
    scan.firstPrompt = "ignored";
    // A summary that is set but blank still takes precedence, so the prompt is not consulted and
    // there is no title.
    EXPECT_EQ(scan.resolved(), std::nullopt);
}

TEST(TitleScan, Json) {
    // Unset texts are left out rather than written as null; the count is written even when zero.
    EXPECT_EQ(TitleScan{}.toJson().dump(), R"({"probes":0})");
    const TitleScan full{.summary = "s", .firstPrompt = "f", .sidechainPrompt = "c", .probes = 7};
    EXPECT_EQ(full.toJson(), nlohmann::json({{"summary", "s"}, {"firstPrompt", "f"}, {"sidechainPrompt", "c"}, {"probes", 7}}));

    json::Parser parser;
    auto decode = [&](const std::string& text) -> std::optional<TitleScan> {
        auto e = parser.parse(text);
        return e ? TitleScan::fromJson(*e) : std::nullopt;
    };
    EXPECT_EQ(decode(full.toJson().dump()), full);
    // On reading, null equals a missing text. The count is required and must be a number, and a
    // text of another type fails the whole value.
    EXPECT_EQ(decode(R"({"probes":3,"summary":null})"), (TitleScan{.probes = 3}));
    EXPECT_EQ(decode(R"({"summary":"s"})"), std::nullopt);
    EXPECT_EQ(decode(R"({"probes":"3"})"), std::nullopt);
    EXPECT_EQ(decode(R"({"probes":3,"firstPrompt":5})"), std::nullopt);
}

}  // namespace
}  // namespace orvane::SessionHistory
