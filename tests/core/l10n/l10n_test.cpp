/*
 * Checks how a language is picked, how a key becomes a text and how a count picks its wording. A
 * preference goes through resolve, which takes an exact code or falls back to the system's list
 * and then to English; lookups fall back in a similar way, from the language to English to the key
 * itself. The current language is static state that language, t and plural read when no language
 * is passed, so tests that change it use the fixture. The last tests compare whole texts, so a
 * change of wording in the language tables has to be made here too.
 */
#include "core/l10n/l10n.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/l10n/format_text.hpp"

namespace orvane {
namespace {

// Tests that set the current language put English back.
class L10nTest : public ::testing::Test {
protected:
    // The language outlives the fixture object, and gtest runs TearDown even after a failed
    // assertion, so a failure under Japanese does not spread to tests that expect English.
    void TearDown() override { L10n::setLanguage(AppLanguage::en); }
};

TEST(L10nSystemLanguage, FirstSupportedLanguageOfTheListWins) {
    struct Case { std::vector<std::string> preferred; AppLanguage expected; };
    // The first entry with a supported language wins: it-IT is passed over and de-CH matches by
    // its language part. Case and suffixes such as _JP.UTF-8 do not matter, and zh-Hant-TW still
    // gives zhHans. Entries that name no supported language, such as "", "e" or "C", are skipped;
    // when none is left the result is English.
    const Case cases[] = {
        {{"it-IT", "de-CH", "en-US"}, AppLanguage::de},
        {{"en-GB", "fr-FR"}, AppLanguage::en},
        {{"zh-Hant-TW"}, AppLanguage::zhHans},
        {{"pt-PT"}, AppLanguage::pt},
        {{"EN-us"}, AppLanguage::en},
        {{"ja_JP.UTF-8"}, AppLanguage::ja},
        {{"", "e", "it", "es-419"}, AppLanguage::es},
        {{"C", "POSIX"}, AppLanguage::en},
        {{}, AppLanguage::en},
    };
    for (const auto& c : cases) {
        // front() needs a non-empty list, so the empty case gets its own label.
        EXPECT_EQ(L10n::systemLanguage(c.preferred), c.expected)
            << (c.preferred.empty() ? std::string("(empty)") : c.preferred.front());
    }
}

TEST(L10nSystemLanguage, PreferenceResolvesToACodeOrTheSystem) {
    // German tells a fall back to the system apart from both the English default and the French
    // code.
    const std::vector<std::string> system = {"de-DE"};
    struct Case { const char* preference; AppLanguage expected; };
    // Codes are matched exactly, unlike the system's list above: "FR" and "zh-hans" are no codes
    // here and give the system's German.
    const Case cases[] = {
        {"system", AppLanguage::de}, {"fr", AppLanguage::fr},      {"zh-Hans", AppLanguage::zhHans},
        {"FR", AppLanguage::de},     {"zh-hans", AppLanguage::de}, {"", AppLanguage::de},
        {"System", AppLanguage::de},
    };
    for (const auto& c : cases) EXPECT_EQ(L10n::resolve(c.preference, system), c.expected) << c.preference;
    EXPECT_EQ(L10n::resolve("system", {}), AppLanguage::en);
}

TEST(L10nLookup, LanguageThenEnglishThenTheKey) {
    // French lacks common.close on purpose, so that the lookup has to go on to the English table.
    const L10n::Table french = {{"common.cancel", "Annuler"}};
    const L10n::Table english = {{"common.cancel", "Cancel"}, {"common.close", "Close"}};
    EXPECT_EQ(detail::lookupText(french, english, "common.cancel"), "Annuler");
    EXPECT_EQ(detail::lookupText(french, english, "common.close"), "Close");
    EXPECT_EQ(detail::lookupText(french, english, "common.missing"), "common.missing");
    EXPECT_EQ(detail::lookupText({}, {}, ""), "");
}

TEST_F(L10nTest, LooksUpInTheCurrentLanguage) {
    EXPECT_EQ(L10n::language(), AppLanguage::en);
    EXPECT_EQ(L10n::t("common.cancel"), "Cancel");
    EXPECT_EQ(L10n::t("no.such.key"), "no.such.key");

    L10n::setLanguage(AppLanguage::ja);
    EXPECT_EQ(L10n::language(), AppLanguage::ja);
    EXPECT_EQ(L10n::t("palette.placeholder"), L10n::t(AppLanguage::ja, "palette.placeholder"));
    // plural adds ".other" to the key for 2 and puts the count into the text found there.
    EXPECT_EQ(L10n::plural("worktrees.count", 2), formatText(L10n::t(AppLanguage::ja, "worktrees.count.other"), {2}));
    EXPECT_EQ(L10n::t("no.such.key"), "no.such.key");
}

TEST_F(L10nTest, PluralPicksOneOnlyForExactlyOne) {
    struct Case { std::int64_t count; std::string expected; };
    // The test is for the value 1, not for its size, so -1 takes the plural. Digits are not
    // grouped: 1234567 stays as it is.
    const Case cases[] = {
        {1, "1 worktree"},   {0, "0 worktrees"},   {2, "2 worktrees"},
        {-1, "-1 worktrees"}, {1234567, "1234567 worktrees"},
    };
    for (const auto& c : cases) EXPECT_EQ(L10n::plural("worktrees.count", c.count), c.expected) << c.count;

    // A form without a placeholder ignores the count; a missing pair gives the full key.
    EXPECT_EQ(L10n::plural("shipped.git.commits", 5), "commits");
    // The suffix is added before the lookup, so the fallback shows which form was wanted.
    EXPECT_EQ(L10n::plural("no.such.count", 1), "no.such.count.one");
    EXPECT_EQ(L10n::plural("no.such.count", 3), "no.such.count.other");
    // Keys that end in "other" are ordinary texts.
    EXPECT_EQ(L10n::t("servers.group.other"), "Outside your projects");
}

// The counts the panels show read "1 call", not "1 calls", in every
// language that has a singular; Japanese and Chinese have one wording.
TEST(L10nPlural, ShownCountsHaveTheirSingular) {
    // The language is passed to plural directly, so these cases leave out setLanguage and the
    // fixture.
    struct Case { AppLanguage language; const char* key; const char* one; const char* two; };
    const Case cases[] = {
        {AppLanguage::en, "history.subtitle", "1 past conversation, indexed locally", "2 past conversations, indexed locally"},
        {AppLanguage::en, "trace.summary.calls", "1 call", "2 calls"},
        {AppLanguage::en, "trace.summary.files", "1 file", "2 files"},
        {AppLanguage::en, "trace.summary.subagents", "1 subagent", "2 subagents"},
        {AppLanguage::en, "history.messages", "1 message", "2 messages"},
        {AppLanguage::en, "diff.stats.files", "1 file", "2 files"},
        {AppLanguage::en, "cost.sessions.more", "+1 more session", "+2 more sessions"},
        {AppLanguage::de, "trace.summary.calls", "1 Aufruf", "2 Aufrufe"},
        {AppLanguage::de, "trace.summary.running", "1 läuft", "2 laufen"},
        {AppLanguage::es, "history.messages", "1 mensaje", "2 mensajes"},
        {AppLanguage::fr, "diff.stats.files", "1 fichier", "2 fichiers"},
        {AppLanguage::pt, "history.subtitle", "1 conversa anterior, indexada localmente", "2 conversas anteriores, indexadas localmente"},
        {AppLanguage::ja, "trace.summary.calls", "1 回の呼び出し", "2 回の呼び出し"},
        {AppLanguage::zhHans, "diff.stats.files", "1 个文件", "2 个文件"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::plural(c.language, c.key, 1), c.one) << rawValue(c.language) << " " << c.key;
        EXPECT_EQ(L10n::plural(c.language, c.key, 2), c.two) << rawValue(c.language) << " " << c.key;
    }
}

TEST_F(L10nTest, TextsComposeAndFormatAsShown) {
    // The two texts are joined with nothing between them; the space after "stopped." has to come
    // from the texts themselves.
    EXPECT_EQ(L10n::plural("quit.subtitle", 1) + L10n::plural("quit.working", 1),
              "1 active session will be stopped. One of them is still working.");
    EXPECT_EQ(L10n::plural("quit.subtitle", 3) + L10n::plural("quit.working", 2),
              "3 active sessions will be stopped. 2 are still working.");
    EXPECT_EQ(formatText(L10n::t("notif.quotaBody"), {82}), "82% used");
    // Arguments of different types, here a string and an integer, fill the placeholders in order.
    EXPECT_EQ(formatText(L10n::t("notif.failed"), {"api", 137}), "api crashed (code 137)");
    EXPECT_EQ(L10n::t("settings.notif.quotaDesc"), "75% then 90% of a Claude or Codex window.");
    EXPECT_EQ(L10n::t("empty.firstDesc"),
              "A project is a code folder.\nYour agents, servers and shells run inside it.");
}

}  // namespace
}  // namespace orvane
