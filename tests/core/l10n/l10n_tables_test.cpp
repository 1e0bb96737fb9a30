// Checks the tables as they are built into the library: every language has
// exactly the English keys, each text keeps the English placeholders in
// order, and the English texts name Linux where they name a platform.
#include "core/l10n/embedded_tables.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/json.hpp"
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
    if (!object) {
        problems.push_back("not a JSON object");
        return pairs;
    }
    for (auto field : *object) {
        const auto text = json::asString(field.value);
        if (!text) problems.push_back("not a text: " + std::string(field.key));
        pairs.emplace_back(std::string(field.key), std::string(text.value_or("")));
    }
    return pairs;
}

// "%@" and "%d" in order; "%%" and a "%" before anything else are literal.
std::string placeholders(std::string_view text) {
    std::string found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char next = text[i + 1];
        if (next == '@' || next == 'd') found += text.substr(i, 2);
        if (next == '@' || next == 'd' || next == '%') ++i;
    }
    return found;
}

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
    EXPECT_EQ(pairs.size(), 612u);

    std::set<std::string> keys;
    for (const auto& [key, text] : pairs) {
        EXPECT_TRUE(keys.insert(key).second) << "repeated key " << key;
        // Only "%@", "%d", "%%" or a literal "%" before a non-letter.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%' || i + 1 == text.size()) continue;
            const char next = text[i + 1];
            const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(next)) != 0;
            EXPECT_TRUE(next == '@' || next == 'd' || next == '%' || !letterOrDigit) << key << ": " << text;
            if (next == '%' || next == '@' || next == 'd') ++i;
        }
    }
    // Every counted text has both forms; these two only end in the same word.
    for (const auto& key : keys) {
        const std::string_view k = key;
        if (k.ends_with(".one")) {
            EXPECT_TRUE(keys.contains(key.substr(0, k.size() - 4) + ".other")) << key;
        } else if (k.ends_with(".other") && key != "servers.group.other" && key != "trace.category.other") {
            EXPECT_TRUE(keys.contains(key.substr(0, k.size() - 6) + ".one")) << key;
        }
    }

    // The library's lookup table holds the same pairs.
    const auto& table = L10n::table(AppLanguage::en);
    EXPECT_EQ(table.size(), pairs.size());
    for (const auto& [key, text] : pairs) EXPECT_EQ(L10n::t(AppLanguage::en, key), text) << key;
}

TEST(L10nTables, EveryTableHasTheEnglishKeysAndPlaceholders) {
    const auto* english = embedded("en");
    ASSERT_NE(english, nullptr);
    std::vector<std::string> ignored;
    std::map<std::string, std::string> englishPlaceholders;
    for (const auto& [key, text] : rawPairs(english->json, ignored)) englishPlaceholders[key] = placeholders(text);

    for (const auto& t : detail::embeddedL10nTables()) {
        SCOPED_TRACE(std::string(t.code));
        EXPECT_TRUE(fromRawValue<AppLanguage>(t.code).has_value()) << "a table for no language";
        std::vector<std::string> problems;
        const auto pairs = rawPairs(t.json, problems);
        EXPECT_EQ(problems, std::vector<std::string>{});
        std::map<std::string, std::string> seen;
        for (const auto& [key, text] : pairs) {
            EXPECT_TRUE(seen.emplace(key, placeholders(text)).second) << "repeated key " << key;
        }
        for (const auto& [key, expected] : englishPlaceholders) {
            const auto found = seen.find(key);
            if (found == seen.end()) {
                ADD_FAILURE() << "missing " << key;
            } else {
                EXPECT_EQ(found->second, expected) << "placeholders of " << key;
            }
        }
        for (const auto& [key, _] : seen) EXPECT_TRUE(englishPlaceholders.contains(key)) << "extra " << key;
    }
}

TEST(L10nTables, EnglishNamesTheLinuxDesktop) {
    // Marks of the other platform: its key symbols, programs and names.
    const char* marks[] = {"⌘", "⌥", "↩", "⎋", "Cmd+", "Finder", "macOS", "Mac ", "Mac.", "Mac,", "Mac:",
                           "brew ", "menu bar", "System Settings", "SF Mono"};
    for (const auto& [key, text] : L10n::table(AppLanguage::en)) {
        for (const char* mark : marks) EXPECT_EQ(text.find(mark), std::string::npos) << key << ": " << text;
    }
    EXPECT_EQ(L10n::t("close.dontAskAgainHelp"), "You can re-enable confirmation in Settings (Ctrl+,)");
    EXPECT_EQ(L10n::t("sidebar.newSession"), "New session (Ctrl+Shift+N)");
    EXPECT_EQ(L10n::t("onboarding.npmWarning"),
              "npm is required to install these tools. Install Node first: `sudo apt install nodejs npm`");
}

}  // namespace
}  // namespace orvane
