// Checks the tables as they are built into the library: every language has
// exactly the English keys, each text keeps the English placeholders, spaces
// and line breaks, the translations are not English copies, and the English
// texts name Linux where they name a platform.
#include "core/l10n/embedded_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/json.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The raw pairs, so that a repeated key or a value that is not text shows.
Pairs rawPairs(std::string_view jsonText, std::vector<std::string>& problems) {
    Pairs pairs;
    json::Parser parser;
    const auto root = parser.parse(jsonText);
    const auto object = root ? json::asObject(*root) : std::nullopt;
    // Without an object there are no pairs to return. The entry in problems is what tells this
    // apart from an empty table.
    if (!object) {
        problems.push_back("not a JSON object");
        return pairs;
    }
    for (auto field : *object) {
        const auto text = json::asString(field.value);
        if (!text) problems.push_back("not a text: " + std::string(field.key));
        // A value that is not text is reported but keeps its key, with empty text, so the key
        // checks do not also call it missing.
        pairs.emplace_back(std::string(field.key), std::string(text.value_or("")));
    }
    return pairs;
}

// "%@" and "%d" in order; "%%" and a "%" before anything else are literal.
std::string placeholders(std::string_view text) {
    std::string found;
    // Stopping one short of the end keeps text[i + 1] in range; a final "%" cannot begin a
    // placeholder anyway.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char next = text[i + 1];
        if (next == '@' || next == 'd') found += text.substr(i, 2);
        // Steps over the second character so that it is not read again. In "%%d" the pair is
        // consumed and the "d" stays plain text; without the step, the second "%" would wrongly be
        // found as "%d".
        if (next == '@' || next == 'd' || next == '%') ++i;
    }
    return found;
}

// Gives null for a code without a table, so callers assert before using the result. The pointer
// refers to the element in the embedded list itself, not to a copy.
const detail::EmbeddedL10nTable* embedded(std::string_view code) {
    for (const auto& t : detail::embeddedL10nTables()) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

TEST(L10nTables, EnglishHoldsEveryKeyOnceAsText) {
    const auto* english = embedded("en");
    ASSERT_NE(english, nullptr);
    std::vector<std::string> problems;
    const auto pairs = rawPairs(english->json, problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    // The exact count catches keys dropped or added by accident. It has to be changed together
    // with the English table.
    EXPECT_EQ(pairs.size(), 661u);

    std::set<std::string> keys;
    for (const auto& [key, text] : pairs) {
        // The insertion fails for a key already in the set, which is how a repeat shows. A map
        // built straight from the JSON would hide it.
        EXPECT_TRUE(keys.insert(key).second) << "repeated key " << key;
        // Only "%@", "%d", "%%" or a literal "%" before a non-letter.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A "%" as the last character is literal and has nothing after it to check.
            if (text[i] != '%' || i + 1 == text.size()) continue;
            const char next = text[i + 1];
            // The cast matters because the texts are UTF-8: bytes from 0x80 up may be negative as
            // char, and std::isalnum is undefined for such values.
            const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(next)) != 0;
            EXPECT_TRUE(next == '@' || next == 'd' || next == '%' || !letterOrDigit) << key << ": " << text;
            // Skips the second character of a pair; otherwise the last "%" of "%%d" would be
            // examined as the start of another one.
            if (next == '%' || next == '@' || next == 'd') ++i;
        }
    }
    // Every counted text has both forms; these two only end in the same word.
    for (const auto& key : keys) {
        const std::string_view k = key;
        if (k.ends_with(".one")) {
            // Four is the length of ".one", so "quit.subtitle.one" leads to "quit.subtitle.other".
            // The branch below cuts six for ".other" and looks the opposite way.
            EXPECT_TRUE(keys.contains(key.substr(0, k.size() - 4) + ".other")) << key;
        } else if (k.ends_with(".other") && key != "servers.group.other" && key != "trace.category.other") {
            EXPECT_TRUE(keys.contains(key.substr(0, k.size() - 6) + ".one")) << key;
        }
    }

    // The library's lookup table holds the same pairs.
    const auto& table = L10n::table(AppLanguage::en);
    // The keys were shown to be unique above, so equal sizes plus a matching lookup for each pair
    // mean that the two tables hold the same content.
    EXPECT_EQ(table.size(), pairs.size());
    for (const auto& [key, text] : pairs) EXPECT_EQ(L10n::t(AppLanguage::en, key), text) << key;
}

// One measure of a text that a translation must share with the English text.
struct ShapeCheck {
    // Printed when a check fails, so it is worded to follow the key and a colon.
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each measure
    // returns a string, even for counts, so that one comparison serves them all and a failure
    // shows both values.
    std::string (*measure)(std::string_view text);
};

// Counts matches that do not overlap, so "%%%%" holds two "%%". The part must not be empty, since
// the search moves forward by its length.
std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Each row is applied to the translation and to the English text, and the two results must be
// equal. The order of placeholders counts as well as their number, because formatText fills them
// from left to right.
const ShapeCheck shapeChecks[] = {
    {"the %@ and %d in order", [](std::string_view text) { return placeholders(text); }},
    {"the number of %%", [](std::string_view text) { return std::to_string(countOf(text, "%%")); }},
    {"the number of lone %",
     [](std::string_view text) {
         // Counts each "%" that begins neither a pair nor a placeholder. "75% of %d%%" gives 1:
         // the first is followed by a space, and the others are skipped as "%d" and "%%". A "%" at
         // the very end counts too.
         std::size_t lone = 0;
         for (std::size_t i = 0; i < text.size(); ++i) {
             if (text[i] != '%') continue;
             const char next = i + 1 < text.size() ? text[i + 1] : '\0';
             if (next == '%' || next == '@' || next == 'd') ++i;
             else ++lone;
         }
         return std::to_string(lone);
     }},
    // English holds none: a "%" before another letter or digit would be
    // read as a format by a printf-style call, and formatText keeps it.
    {"a % before a letter other than @ or d",
     [](std::string_view text) {
         // Collects the two characters themselves, so "%s" in a translation appears in the failure
         // message. A "%" before a space or punctuation is left to the count of lone ones.
         std::string found;
         for (std::size_t i = 0; i + 1 < text.size(); ++i) {
             if (text[i] != '%') continue;
             const char next = text[i + 1];
             if (next == '%' || next == '@' || next == 'd') {
                 ++i;
             } else if (std::isalnum(static_cast<unsigned char>(next)) != 0) {
                 found += text.substr(i, 2);
             }
         }
         return found;
     }},
    {"the leading spaces",
     [](std::string_view text) { return std::to_string(std::min(text.find_first_not_of(' '), text.size())); }},
    {"the trailing spaces",
     [](std::string_view text) {
         // For "ab  " the last other character is at 1, so 4 - 1 - 1 gives 2. A text of spaces
         // alone has no such character and counts in full, as it does for the leading spaces.
         const auto last = text.find_last_not_of(' ');
         return std::to_string(last == std::string_view::npos ? text.size() : text.size() - 1 - last);
     }},
    {"the line breaks", [](std::string_view text) { return std::to_string(countOf(text, "\n")); }},
};

// English is left out because it is the reference. A new language must be added here by hand, or
// the tests that loop over this list will not look at its table.
const AppLanguage translatedLanguages[] = {AppLanguage::de, AppLanguage::es, AppLanguage::fr,
                                           AppLanguage::pt, AppLanguage::ja, AppLanguage::zhHans};

TEST(L10nTables, EveryTableHasTheEnglishKeysAndPlaceholders) {
    const auto* english = embedded("en");
    ASSERT_NE(english, nullptr);
    // Problems in the English table are already reported by the test above, so they are collected
    // here and not checked.
    std::vector<std::string> ignored;
    const auto englishPairs = rawPairs(english->json, ignored);
    std::map<std::string, std::string> englishTexts(englishPairs.begin(), englishPairs.end());
    // The map above is sorted by key, so the order in which the table lists its keys has to be
    // kept separately for the comparison at the end.
    std::vector<std::string> englishKeys;
    for (const auto& [key, _] : englishPairs) englishKeys.push_back(key);

    // Catches a table whose code matches no language, which the loop below would never reach, as
    // it starts from the languages.
    for (const auto& t : detail::embeddedL10nTables()) {
        EXPECT_TRUE(fromRawValue<AppLanguage>(t.code).has_value()) << "a table for no language: " << t.code;
    }
    for (const auto language : translatedLanguages) {
        // Adds the language to each failure in this round, since the messages below name only the
        // key.
        SCOPED_TRACE(std::string(rawValue(language)));
        const auto* table = embedded(rawValue(language));
        // A missing table ends the whole test, so the languages after it are not checked in that
        // run.
        ASSERT_NE(table, nullptr) << "no table";
        std::vector<std::string> problems;
        const auto pairs = rawPairs(table->json, problems);
        EXPECT_EQ(problems, std::vector<std::string>{});

        // The map serves lookups and exposes repeats, while the vector keeps each key in table
        // order.
        std::map<std::string, std::string> seen;
        std::vector<std::string> keys;
        for (const auto& [key, text] : pairs) {
            EXPECT_TRUE(seen.emplace(key, text).second) << "repeated key " << key;
            keys.push_back(key);
        }
        for (const auto& [key, englishText] : englishTexts) {
            const auto found = seen.find(key);
            // A missing key is reported and skipped, so one run lists them all and the end
            // iterator is never read.
            if (found == seen.end()) {
                ADD_FAILURE() << "missing " << key;
                continue;
            }
            for (const auto& check : shapeChecks) {
                EXPECT_EQ(check.measure(found->second), check.measure(englishText))
                    << key << ": " << check.name << " in \"" << found->second << "\"";
            }
        }
        // The loop above finds only missing keys; this one goes the other way and finds keys that
        // English lacks.
        for (const auto& [key, _] : seen) EXPECT_TRUE(englishTexts.contains(key)) << "extra " << key;
        // Same order as English, so the tables read side by side.
        if (seen.size() == englishTexts.size()) {
            // Compared only when the counts agree. A missing or extra key is already reported
            // above and would make the two lists differ as a whole.
            EXPECT_EQ(keys, englishKeys);
        }
    }
}

TEST(L10nTables, TranslationsAreNotCopiesOfEnglish) {
    // Names and loanwords these languages write as English does.
    const std::set<std::string> shared = {"1 + 2", "24 h", "bin", "Radar", "Shell", "Skills", "Terminal", "Web"};
    const auto& english = L10n::table(AppLanguage::en);
    for (const auto language : translatedLanguages) {
        const auto& table = L10n::table(language);
        std::vector<std::string> same;
        for (const auto& [key, text] : english) {
            const auto found = table.find(key);
            // The exemption goes by text, not by key, so a shared word is allowed wherever it
            // appears. A key missing from the table is left to the test above.
            if (found != table.end() && found->second == text && !shared.contains(text)) same.push_back(key);
        }
        // A few words are the same in both languages; a copied table is not.
        EXPECT_LE(same.size() * 16, english.size()) << rawValue(language) << ": " << same.size() << " texts as in English";
    }
}

TEST(L10nTables, TranslationsHoldTheSampleRows) {
    struct Row { AppLanguage language; const char* key; const char* text; };
    // The expected texts are exact, so the space before "%%" matters: German and French have one
    // here, Japanese and Chinese do not. Rewording one of these entries in a table means changing
    // its row too.
    const Row rows[] = {
        {AppLanguage::de, "common.cancel", "Abbrechen"},
        {AppLanguage::de, "status.failed", "Abgestürzt (%d)"},
        {AppLanguage::de, "quit.subtitle.one", "%d aktive Session wird gestoppt."},
        {AppLanguage::de, "quit.subtitle.other", "%d aktive Sessions werden gestoppt."},
        {AppLanguage::de, "notif.quotaBody", "%d %% verbraucht"},
        {AppLanguage::de, "palette.placeholder", "Zu einer Session springen…"},
        {AppLanguage::fr, "common.cancel", "Annuler"},
        {AppLanguage::fr, "status.failed", "Crashé (%d)"},
        {AppLanguage::fr, "quit.subtitle.one", "%d session active sera arrêtée."},
        {AppLanguage::fr, "quit.subtitle.other", "%d sessions actives seront arrêtées."},
        {AppLanguage::fr, "notif.quotaBody", "%d %% utilisés"},
        {AppLanguage::fr, "palette.placeholder", "Aller à une session…"},
        {AppLanguage::ja, "common.cancel", "キャンセル"},
        {AppLanguage::ja, "status.failed", "クラッシュ (%d)"},
        {AppLanguage::ja, "quit.subtitle.one", "%d 件のアクティブなセッションが停止されます。"},
        {AppLanguage::ja, "quit.subtitle.other", "%d 件のアクティブなセッションが停止されます。"},
        {AppLanguage::ja, "notif.quotaBody", "%d%% 使用済み"},
        {AppLanguage::ja, "palette.placeholder", "セッションへ移動…"},
        {AppLanguage::zhHans, "common.cancel", "取消"},
        {AppLanguage::zhHans, "status.failed", "已崩溃 (%d)"},
        {AppLanguage::zhHans, "quit.subtitle.one", "%d 个活跃会话将被停止。"},
        {AppLanguage::zhHans, "quit.subtitle.other", "%d 个活跃会话将被停止。"},
        {AppLanguage::zhHans, "notif.quotaBody", "已使用 %d%%"},
        {AppLanguage::zhHans, "palette.placeholder", "跳转到会话…"},
        {AppLanguage::es, "common.cancel", "Cancelar"},
        {AppLanguage::es, "status.failed", "Falló (%d)"},
        {AppLanguage::es, "notif.quotaBody", "%d %% usado"},
        {AppLanguage::es, "palette.placeholder", "Ir a una sesión…"},
        {AppLanguage::pt, "common.cancel", "Cancelar"},
        {AppLanguage::pt, "status.failed", "Falhou (%d)"},
        {AppLanguage::pt, "notif.quotaBody", "%d%% usados"},
        {AppLanguage::pt, "palette.placeholder", "Ir para uma sessão…"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(L10n::t(row.language, row.key), row.text) << rawValue(row.language) << " " << row.key;
    }

    // The rows above compare raw patterns; here the count is filled in and "%%" becomes a single
    // "%".
    EXPECT_EQ(formatText(L10n::t(AppLanguage::de, "notif.quotaBody"), {82}), "82 % verbraucht");
    EXPECT_EQ(formatText(L10n::t(AppLanguage::zhHans, "notif.quotaBody"), {82}), "已使用 82%");
    // A count of 1 selects the ".one" text, and plural also fills in the number.
    EXPECT_EQ(L10n::plural(AppLanguage::ja, "quit.subtitle", 1), "1 件のアクティブなセッションが停止されます。");
    // The working count is appended to the subtitle as it stands.
    EXPECT_EQ(L10n::plural(AppLanguage::fr, "quit.subtitle", 3) + L10n::plural(AppLanguage::fr, "quit.working", 2),
              "3 sessions actives seront arrêtées. 2 travaillent encore.");
}

TEST(L10nTables, JapaneseAndChineseCountWithOneWording) {
    // English supplies the list of counted keys, since its table is known to hold both forms of
    // each.
    const auto& english = L10n::table(AppLanguage::en);
    for (const auto language : {AppLanguage::ja, AppLanguage::zhHans}) {
        const auto& table = L10n::table(language);
        for (const auto& [key, _] : english) {
            const std::string_view k = key;
            if (!k.ends_with(".one")) continue;
            // Cuts off ".one", leaving the base name that plural takes.
            const std::string base = key.substr(0, k.size() - 4);
            const std::string one = L10n::t(language, key);
            const std::string other = L10n::t(language, base + ".other");
            // Confirms that the text comes from this language's own table; an equal pair would
            // prove nothing about a key it does not hold.
            ASSERT_TRUE(table.contains(key)) << key;
            if (base == "quit.working") {
                // "One of them…": the single form names no number.
                EXPECT_EQ(one.find("%d"), std::string::npos) << rawValue(language) << ": " << one;
                EXPECT_NE(other.find("%d"), std::string::npos) << rawValue(language) << ": " << other;
            } else {
                // These languages do not change the noun with the number, so differing forms would
                // mean that only one of them was edited.
                EXPECT_EQ(one, other) << rawValue(language) << " " << base;
            }
        }
    }
}

TEST(L10nTables, EnglishNamesTheLinuxDesktop) {
    // Marks of the other platform: its key symbols, programs and names.
    const char* marks[] = {"⌘", "⌥", "↩", "⎋", "Cmd+", "Finder", "macOS", "Mac ", "Mac.", "Mac,", "Mac:",
                           "brew ", "menu bar", "System Settings", "SF Mono"};
    for (const auto& [key, text] : L10n::table(AppLanguage::en)) {
        for (const char* mark : marks) EXPECT_EQ(text.find(mark), std::string::npos) << key << ": " << text;
    }
    // These calls name no language and still expect the English text. They show the positive side:
    // shortcuts are written with Ctrl, and the install hint uses apt.
    EXPECT_EQ(L10n::t("close.dontAskAgainHelp"), "You can re-enable confirmation in Settings (Ctrl+,)");
    EXPECT_EQ(L10n::t("sidebar.newSession"), "New session (Ctrl+Shift+N)");
    EXPECT_EQ(L10n::t("onboarding.npmWarning"),
              "npm is required to install these tools. Install Node first: `sudo apt install nodejs npm`");
}

}  // namespace
}  // namespace orvane
