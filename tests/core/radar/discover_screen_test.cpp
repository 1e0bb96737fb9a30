/*
 * Checks the decisions behind the Discover screen without drawing anything: tab names, page keys,
 * ranks, header text and which form a result area takes. Typed text decides first whether a search
 * is on, and that picks between a search key and a key made from filters or view. Page, loading
 * and error flags then decide what an area shows. The functions get all their input as arguments,
 * including the current time.
 */
#include "core/radar/discover_screen.hpp"

#include <gtest/gtest.h>

#include "core/radar/radar_date.hpp"

namespace orvane::DiscoverScreen {
namespace {

Date at(std::string_view text) { return *Radar::parseDate(text); }

TEST(DiscoverScreen, TabsKeepTheirOrderNamesAndSymbols) {
    ASSERT_EQ(allDiscoverTabs.size(), 3u);
    EXPECT_EQ(title(DiscoverTab::ecosystem), "Ecosystem");
    EXPECT_EQ(title(DiscoverTab::skills), "Skills");
    EXPECT_EQ(symbol(DiscoverTab::skills), "puzzlepiece.extension");
    // Raw values must survive a round trip, and they are not the titles: the capitalised title
    // below is refused.
    for (DiscoverTab tab : allDiscoverTabs) EXPECT_EQ(fromRawValue<DiscoverTab>(rawValue(tab)), tab);
    EXPECT_EQ(fromRawValue<DiscoverTab>("Ecosystem"), std::nullopt);
    EXPECT_EQ(searchPlaceholder(DiscoverTab::ecosystem), "Search GitHub…");
    EXPECT_EQ(searchPlaceholder(DiscoverTab::news), "Search GitHub…");
    EXPECT_EQ(searchPlaceholder(DiscoverTab::skills), "Search skills…");
}

TEST(DiscoverScreen, SearchingAndThePageKeysFollowTheTrimmedText) {
    const Filters filters{RepoCategory::mcp, TimeRange::day, SortMode::new_, ModelFilter::local};
    struct Case {
        const char* typed;
        bool searching;
        const char* repoKey;
        const char* skillsKey;
    };
    // One character left after trimming is not yet a search, so the key falls back to the filters
    // or the skills view. From two characters on, both pages use the same lowercased search key.
    const Case cases[] = {
        {"", false, "mcp|day|new|local", "view|hot"},
        {"a", false, "mcp|day|new|local", "view|hot"},
        {"  a\t", false, "mcp|day|new|local", "view|hot"},
        {"\nab", true, "search|\nab", "search|\nab"},  // a line break is no blank
        {" Ab ", true, "search|ab", "search|ab"},
        {"abc", true, "search|abc", "search|abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSearching(c.typed), c.searching) << c.typed;
        EXPECT_EQ(repoPageKey(c.typed, filters), c.repoKey) << c.typed;
        EXPECT_EQ(skillsPageKey(c.typed, SkillsHubView::hot), c.skillsKey) << c.typed;
    }
}

TEST(DiscoverScreen, OnlyTheFirstThreeTrendingByStarsAreRanked) {
    // Default filters are the ranked case here. The checks below change the index, the flag, the
    // category or the sort in turn, and each change is enough to lose the rank.
    const Filters trending;
    // The index counts from zero and the rank from one.
    EXPECT_EQ(repoRank(0, false, trending), 1);
    EXPECT_EQ(repoRank(2, false, trending), 3);
    EXPECT_EQ(repoRank(3, false, trending), std::nullopt);
    EXPECT_EQ(repoRank(0, true, trending), std::nullopt);
    EXPECT_EQ(repoRank(0, false, Filters{RepoCategory::agents}), std::nullopt);
    EXPECT_EQ(repoRank(0, false, Filters{RepoCategory::trending, TimeRange::week, SortMode::active}), std::nullopt);
    // The flag works the other way round from repoRank: here true allows a rank and false removes
    // it.
    EXPECT_EQ(skillRank(1, true), 2);
    EXPECT_EQ(skillRank(1, false), std::nullopt);
    EXPECT_EQ(skillRank(3, true), std::nullopt);
}

TEST(DiscoverScreen, HeaderSaysRefreshingThenTheAgeThenTheTagline) {
    const Date now = at("2025-06-08T12:00:00Z");
    const Date fiveMinutesAgo = at("2025-06-08T11:55:00Z");
    struct Case {
        DiscoverTab tab;
        bool loading;
        std::optional<Date> refreshedAt;
        AppLanguage language;
        const char* out;
    };
    // Loading wins even when an age is known, and the tagline appears only when there is neither.
    // The age follows the language passed in, and each tab has its own tagline.
    const Case cases[] = {
        {DiscoverTab::ecosystem, true, fiveMinutesAgo, AppLanguage::en, "Refreshing…"},
        {DiscoverTab::ecosystem, false, fiveMinutesAgo, AppLanguage::en, "Updated 5 minutes ago"},
        {DiscoverTab::ecosystem, false, fiveMinutesAgo, AppLanguage::de, "Aktualisiert vor 5 Minuten"},
        {DiscoverTab::ecosystem, false, std::nullopt, AppLanguage::en, "The pulse of the AI ecosystem on GitHub"},
        {DiscoverTab::news, false, std::nullopt, AppLanguage::en,
         "Fresh videos and Hacker News buzz, refreshed daily"},
        {DiscoverTab::skills, false, std::nullopt, AppLanguage::en,
         "The live skills leaderboard: real installs, security-audited"},
    };
    for (const Case& c : cases) EXPECT_EQ(headerSubtitle(c.tab, c.loading, c.refreshedAt, c.language, now), c.out);

    const Date publishers = at("2025-06-08T10:00:00Z");
    const Date page = at("2025-06-08T11:00:00Z");
    // The verified view takes the publishers' date as long as the flag is false. With the flag
    // set, the page's date counts instead.
    EXPECT_EQ(skillsHeaderDate(false, SkillsHubView::verified, publishers, page), publishers);
    EXPECT_EQ(skillsHeaderDate(true, SkillsHubView::verified, publishers, page), page);
    // A missing page date stays missing and is not replaced by the publishers' date, which belongs
    // to other data.
    EXPECT_EQ(skillsHeaderDate(false, SkillsHubView::top, publishers, std::nullopt), std::nullopt);
}

TEST(DiscoverScreen, ResultAreasShowAStoredPageBeforeAnError) {
    struct Case {
        bool hasPage, pageIsEmpty, loading, hasError;
        ResultForm repos, skills;
    };
    using F = ResultForm;
    // A stored page wins over loading and error, even when it is empty. Without one, loading hides
    // an error. The two areas differ in one row only: with no page, no load and no error, repos
    // show nothing and skills show the skeleton.
    const Case cases[] = {
        {false, false, false, true, F::error, F::error},
        {false, false, true, true, F::skeleton, F::skeleton},
        {false, false, true, false, F::skeleton, F::skeleton},
        {false, false, false, false, F::nothing, F::skeleton},
        {true, true, false, true, F::empty, F::empty},
        {true, false, true, true, F::page, F::page},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repoResultForm(c.hasPage, c.pageIsEmpty, c.loading, c.hasError), c.repos);
        EXPECT_EQ(skillsResultForm(c.hasPage, c.pageIsEmpty, c.loading, c.hasError), c.skills);
    }
    // The first flag says there is nothing to show. While it is false the sections stay, whatever
    // the other two say.
    EXPECT_EQ(newsForm(false, true, true), NewsForm::sections);
    EXPECT_EQ(newsForm(true, true, true), NewsForm::skeleton);  // an old error waits behind a first load
    EXPECT_EQ(newsForm(true, false, true), NewsForm::error);
    EXPECT_EQ(newsForm(true, false, false), NewsForm::empty);
}

}  // namespace
}  // namespace orvane::DiscoverScreen
