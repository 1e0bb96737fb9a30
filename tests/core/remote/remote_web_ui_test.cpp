/*
 * Checks that the remote web page holds its English texts word for word and that localized() swaps
 * them for translations by key. The list from localizable() links the page and the language
 * tables: each entry has a key and the English source that stands in the page. Counting
 * occurrences shows both a text that was missed and one replaced in the wrong place.
 */
#include "core/remote/remote_web_ui.hpp"

#include <gtest/gtest.h>

#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

// Counts matches that do not overlap, as the search resumes behind each match. The part must not
// be empty, or the search would find the same place forever.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::map<std::string, std::string, std::less<>> texts(AppLanguage language) {
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& text : RemoteWebUI::localizable()) out[std::string(text.key)] = L10n::t(language, text.key);
    return out;
}

TEST(RemoteWebUI, EachTextStandsInThePageAsTheEnglishTableHasIt) {
    const std::string_view page = RemoteWebUI::html();
    // A text added to or taken from the page's list has to change this number too.
    ASSERT_EQ(RemoteWebUI::localizable().size(), 22u);
    for (const auto& text : RemoteWebUI::localizable()) {
        // These four sources stand in the page twice, so a translation has to reach both places.
        const bool twice = text.source == "Loading…" || text.source == "Model" || text.source == "Effort" ||
                           text.source == "Permissions";
        EXPECT_EQ(occurrences(page, text.source), twice ? 2u : 1u) << text.source;
        EXPECT_EQ(L10n::t(AppLanguage::en, text.key), text.source) << text.key;
    }
    EXPECT_EQ(RemoteWebUI::localized(texts(AppLanguage::en)), page);
    // A key without a translation keeps its English source, so an empty map gives back the page
    // unchanged.
    EXPECT_EQ(RemoteWebUI::localized({}), page);
}

TEST(RemoteWebUI, LocalizedInOnePassAndEscapedForWhereItLands) {
    const std::string german = RemoteWebUI::localized(texts(AppLanguage::de));
    EXPECT_EQ(occurrences(german, "'Approve'"), 0u);
    EXPECT_EQ(occurrences(german, "'" + L10n::t(AppLanguage::de, "remote.page.approve") + "'"), 1u);
    EXPECT_NE(german.find("lang=\"en\""), std::string::npos);

    // A translation that holds another source stays whole, and each text is
    // escaped for its place: a script string or HTML.
    const std::string page = RemoteWebUI::localized({
        {"remote.page.approve", "Terminal Model"},
        {"remote.page.deny", "it's </script> \\ \"x\"\nnext"},
        {"remote.page.pair", "<b>Pair</b> & 'go'"},
    });
    EXPECT_EQ(occurrences(page, "'Terminal Model'"), 1u);
    // The quotes belong to the search, so 'Terminal Model' does not count here and the page's own
    // 'Terminal' must still be there.
    EXPECT_EQ(occurrences(page, "'Terminal'"), 1u);
    // In a script string the backslash is doubled, the double quote gets a backslash, the line
    // break becomes \n and the opening angle bracket \x3c. The apostrophe turns into a typographic
    // one, which cannot end a string in single quotes.
    EXPECT_EQ(occurrences(page, "'it\u2019s \\x3c/script> \\\\ \\\"x\\\"\\nnext'"), 1u) << page.substr(0, 0);
    EXPECT_EQ(occurrences(page, "<h1>&lt;b&gt;Pair&lt;/b&gt; &amp; \u2019go\u2019</h1>"), 1u);
    // The one match is the page's own closing tag. An HTML parser ends a script at this text even
    // inside a string, so a translation must not bring in a second one.
    EXPECT_EQ(occurrences(page, "</script>"), 1u);
}

}  // namespace
}  // namespace orvane
