/*
 * Checks the wording, identifiers and buttons of desktop notifications. A status or quota window
 * is turned into a summary and a body, while plainText cleans a text for the notification server
 * and actionList builds the buttons it is offered. Titles, project names and requests come from
 * outside, so several cases make sure that they cannot act as format patterns, hide characters or
 * inject markup. Texts are compared in English; German is tested only for being different and
 * complete.
 */
#include "core/sessions/notification_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane::NotificationContent {
namespace {

using Request = ApprovalPolicy::Request;
constexpr AppLanguage en = AppLanguage::en;

TEST(NotificationContent, StatusTexts) {
    struct Case {
        const char* name;
        SessionStatus status;
        const char* project;
        std::optional<Request> request;
        std::optional<Text> expected;
    };
    // The status picks the summary. While waiting, the body is the request, or just its tool name
    // without a colon if the detail is empty, and the project stands in if there is no request.
    // Ready and working give no notification, even with a request at hand.
    const Case cases[] = {
        {"waiting with a request", SessionStatus::waiting, "app", Request{"Write", "src/a.cpp"},
         Text{"Claude is waiting for your reply", "Write: src/a.cpp"}},
        {"waiting, a request with a bidi override", SessionStatus::waiting, "app",
         ApprovalPolicy::summarize("Bash", "cat notes\u202Etxt.sh"),
         Text{"Claude is waiting for your reply", "Bash: cat notes<U+202E>txt.sh"}},
        {"waiting, empty detail", SessionStatus::waiting, "app", Request{"Bash", ""},
         Text{"Claude is waiting for your reply", "Bash"}},
        {"waiting, no request", SessionStatus::waiting, "app", std::nullopt,
         Text{"Claude is waiting for your reply", "app"}},
        {"waiting, no request, no project", SessionStatus::waiting, "", std::nullopt,
         Text{"Claude is waiting for your reply", ""}},
        {"idle", SessionStatus::idle, "app", std::nullopt, Text{"Claude finished its task", "app"}},
        {"done", SessionStatus::done, "app", std::nullopt, Text{"Claude finished", "app"}},
        {"failed -1", SessionStatus::failed(-1), "app", std::nullopt, Text{"Claude crashed (code -1)", "app"}},
        {"ready", SessionStatus::ready, "app", std::nullopt, std::nullopt},
        {"working", SessionStatus::working, "app", Request{"Write", "x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusText(en, c.status, "Claude", c.project, c.request), c.expected) << c.name;
    }
}

TEST(NotificationContent, HiddenCharactersOfTitlesAndProjectsShow) {
    // U+2067 changes the text direction and U+200B has no width, so both are written out as codes
    // in the title and in the project.
    EXPECT_EQ(statusText(en, SessionStatus::idle, "Fix\u2067 it", "a\u200Bpp", std::nullopt),
              (Text{"Fix<U+2067> it finished its task", "a<U+200B>pp"}));
}

TEST(NotificationContent, TitlesArePlaceholderSafe) {
    // A title holding format directives is copied, never read as a pattern.
    const auto text = statusText(en, SessionStatus::failed(3), "%@ %d %%", "", std::nullopt);
    // Stops the test on nullopt, because the next line dereferences the result.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->summary, "%@ %d %% crashed (code 3)");
}

TEST(NotificationContent, SwitchKeys) {
    EXPECT_EQ(settingKey(Kind::waiting), "notif.type.waiting");
    EXPECT_EQ(settingKey(Kind::quota), "notif.type.quota");
    // The exit code plays no part in the kind: even a failure with code 0 is a failure.
    EXPECT_EQ(kindForStatus(SessionStatus::failed(0)), Kind::failed);
    EXPECT_EQ(kindForStatus(SessionStatus::ready), std::nullopt);
}

QuotaWindow weekly(double percent, std::optional<Date> resetsAt) {
    return {QuotaWindow::Provider::claude, QuotaWindow::Kind::weekly, percent, resetsAt, std::nullopt};
}

TEST(NotificationContent, QuotaTexts) {
    const Date now = dateFromSeconds(1'000'000);
    // Gives a reset time relative to now; a negative value lies in the past.
    const auto in = [&](double s) { return std::optional<Date>(dateFromSeconds(1'000'000 + s)); };
    struct Case {
        const char* name;
        QuotaWindow window;
        int level;
        Text expected;
    };
    // The level picks the summary while the body shows the real percentage, so 80 at level 75
    // reads "75% of quota crossed" and "80% used". Percentages are rounded (75.5 to 76), times cut
    // off: 3 h 5 m 59 s becomes "3h 5m". From a day on minutes are dropped, and a past reset shows
    // the minimum of 1m. A percentage that is not a number is left out.
    const Case cases[] = {
        {"90 with reset", weekly(90.4, in(3 * 3600 + 5 * 60 + 59)), 90,
         {"Claude Code · Week, all models: quota almost exhausted", "90% used · Resets in 3h 5m"}},
        {"75, no reset", weekly(75.5, std::nullopt), 75, {"Claude Code · Week, all models: 75% of quota crossed", "76% used"}},
        {"past reset shows a minute", weekly(80, in(-500)), 75,
         {"Claude Code · Week, all models: 75% of quota crossed", "80% used · Resets in 1m"}},
        {"days and hours from a day on", weekly(99, in(86'400 * 2 + 3600 * 4 + 1800)), 90,
         {"Claude Code · Week, all models: quota almost exhausted", "99% used · Resets in 2d 4h"}},
        {"zero units left out", weekly(95, in(86'400)), 90,
         {"Claude Code · Week, all models: quota almost exhausted", "95% used · Resets in 1d"}},
        {"no finite percentage", weekly(std::nan(""), in(120)), 90,
         {"Claude Code · Week, all models: quota almost exhausted", "Resets in 2m"}},
        {"codex model window",
         {QuotaWindow::Provider::codex, QuotaWindow::Kind::weeklyModel, 91, std::nullopt, "gpt-5"}, 90,
         {"Codex · Week, gpt-5: quota almost exhausted", "91% used"}},
    };
    for (const auto& c : cases) EXPECT_EQ(quotaText(en, c.window, c.level, now), c.expected) << c.name;
    EXPECT_EQ(quotaIdentifier(weekly(90, std::nullopt), 90), "quota-claude.weekly-90");
}

TEST(NotificationContent, ResetPhraseFollowsTheLanguage) {
    const auto english = resetPhrase(AppLanguage::en, 3 * 3600 + 5 * 60);
    const auto german = resetPhrase(AppLanguage::de, 3 * 3600 + 5 * 60);
    ASSERT_TRUE(english && german);
    EXPECT_EQ(*english, "3h 5m");
    EXPECT_NE(*german, *english);
    // Only the digit is fixed here, which leaves the German wording free to change.
    EXPECT_NE(german->find('3'), std::string::npos);
    // A "%@" still present would mean that the phrase was never put into the translated pattern.
    EXPECT_EQ(formatText(L10n::t(AppLanguage::de, "quota.resetIn"), {*german}).find("%@"), std::string::npos);
}

TEST(NotificationContent, OtherTextsAndIdentifiers) {
    const auto id = *Uuid::fromString("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Identifiers write the UUID in upper case whatever the input had. The bare UUID belongs to
    // the status notification; the prefixes keep the others from sharing its identifier.
    EXPECT_EQ(statusIdentifier(id), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(resumedIdentifier(id), "resumed-0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(testIdentifier(id), "settings-test-0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(resumedText(en, "Claude", std::nullopt), (Text{"Claude resumed", ""}));
    EXPECT_EQ(testText(en), (Text{"Everything works", "Orvane notifications are reaching you."}));
}

TEST(NotificationContent, PlainText) {
    struct Case {
        const char* name;
        std::string input;
        bool markup;
        std::string expected;
    };
    // Removing the escape character leaves "[31m" behind as harmless letters. With markup on, "&"
    // is escaped too, so a ready-made entity appears as typed instead of being decoded. The
    // literals are split after \x7f and \xff because the next letter would be read as another hex
    // digit.
    const Case cases[] = {
        {"controls removed", "a\x1b[31mb\r\n\t\x7f" "c\xc2\x9b" "d", false, "a[31mbcd"},
        {"markup kept as text without the capability", "<b>x</b> & y", false, "<b>x</b> & y"},
        {"escaped with body markup", "<b>x</b> & y", true, "&lt;b&gt;x&lt;/b&gt; &amp; y"},
        {"entity not let through", "&amp;", true, "&amp;amp;"},
        {"invalid UTF-8 replaced", "a\xff" "b", false, "a\xef\xbf\xbd" "b"},
        {"other scripts untouched", "café — 👍", true, "café — 👍"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainText(c.input, c.markup), c.expected) << c.name;
}

TEST(NotificationContent, Actions) {
    // Approve and Deny need both the waiting kind and a true flag; otherwise a click is all that
    // is offered.
    EXPECT_EQ(actionsFor(Kind::waiting, true), Actions::decide);
    EXPECT_EQ(actionsFor(Kind::waiting, false), Actions::click);
    EXPECT_EQ(actionsFor(Kind::failed, true), Actions::click);
    EXPECT_EQ(actionsFor(std::nullopt, false), Actions::click);

    using List = std::vector<std::string>;
    // The list alternates action keys and labels, so its length must stay even. The key "default"
    // stands for a click on the notification itself and has an empty label.
    EXPECT_EQ(actionList(Actions::decide, true, en),
              (List{"orvane.action.approve", "Approve", "orvane.action.deny", "Deny", "default", ""}));
    EXPECT_EQ(actionList(Actions::click, true, en), (List{"default", ""}));
    // With the second argument false the list is empty, without even the click entry.
    EXPECT_EQ(actionList(Actions::decide, false, en), List{});
    EXPECT_EQ(actionList(Actions::none, true, en), List{});
}

}  // namespace
}  // namespace orvane::NotificationContent
