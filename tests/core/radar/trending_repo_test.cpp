/*
 * Pins the JSON form of repository search answers and of the discover cache, plus the value rules
 * around a repository: name and owner login, equality, language colours and filter labels. item()
 * builds one repository object and answer() wraps it as a search result, so a decode test can
 * spoil one field and leave the rest valid. sampleRepo() plays the same part in memory for the
 * encoding and equality tests. The filter test changes the shared interface language and has to
 * put it back before it ends.
 */
#include "core/radar/trending_repo.hpp"

#include <gtest/gtest.h>

#include "core/l10n/l10n.hpp"
#include "core/radar/radar_date.hpp"
#include "core/radar/repo_filters.hpp"

namespace orvane {
namespace {

// Leaves out the field whose key equals drop and appends extra verbatim. Passing both replaces a
// field: dropping stargazers_count and adding it again as "12" turns the number into a string
// without producing a duplicate key.
std::string item(std::string_view extra = "", std::string_view drop = "") {
    struct Field {
        std::string_view key, text;
    };
    const Field fields[] = {
        {"id", R"("id":42)"},
        {"full_name", R"("full_name":"alice/tool")"},
        {"stargazers_count", R"("stargazers_count":1200)"},
        {"forks_count", R"("forks_count":30)"},
        {"html_url", R"("html_url":"https://github.com/alice/tool")"},
        {"topics", R"("topics":["mcp","ai"])"},
        {"created_at", R"("created_at":"2025-06-01T08:30:00Z")"},
    };
    std::string out = "{";
    for (const Field& f : fields) {
        if (f.key == drop) continue;
        // A length above 1 means a field already follows the brace. Testing the length rather than
        // the loop index keeps the JSON valid when the first field, id, is the dropped one.
        if (out.size() > 1) out += ",";
        out += f.text;
    }
    // This comma needs no check, because the keys are distinct and drop can remove one field at
    // most.
    if (!extra.empty()) out += std::string(",") + std::string(extra);
    return out + "}";
}

std::string answer(const std::string& items) { return R"({"total_count":1,"incomplete_results":false,"items":[)" + items + "]}"; }

TEST(TrendingRepoCodec, DecodesRequiredAndOptionalFields) {
    // The owner's id and the private flag are keys the decoder has to tolerate, since real answers
    // carry more than the repository keeps.
    const auto repos = DiscoverService::decodeSearchResult(answer(item(
        R"("description":"A tool","language":"Rust","pushed_at":"2025-06-07T10:00:00Z","owner":{"login":"Alice","avatar_url":"https://a/1","id":7},"private":false)")));
    // ASSERT leaves the test here, so the dereferences below never touch an empty result.
    ASSERT_TRUE(repos);
    ASSERT_EQ(repos->size(), 1u);
    const TrendingRepo& r = repos->front();
    EXPECT_EQ(r.id, 42);
    EXPECT_EQ(r.fullName, "alice/tool");
    EXPECT_EQ(r.descriptionText, "A tool");
    EXPECT_EQ(r.stars, 1200);
    EXPECT_EQ(r.forks, 30);
    EXPECT_EQ(r.language, "Rust");
    EXPECT_EQ(r.url, "https://github.com/alice/tool");
    EXPECT_EQ(r.topics, (std::vector<std::string>{"mcp", "ai"}));
    EXPECT_EQ(r.createdAt, Radar::parseDate("2025-06-01T08:30:00Z"));
    EXPECT_EQ(r.pushedAt, Radar::parseDate("2025-06-07T10:00:00Z"));
    // The login comes from the owner record with its own spelling, "Alice", and not from the
    // "alice" in full_name.
    EXPECT_EQ(r.owner, (TrendingRepo::Owner{"Alice", "https://a/1"}));
}

TEST(TrendingRepoCodec, NullAndAbsentOptionalsDecodeEmpty) {
    // description, pushed_at and owner are null while language is absent altogether; both forms
    // have to end as an unset optional.
    const auto repos = DiscoverService::decodeSearchResult(
        answer(item(R"("description":null,"pushed_at":null,"owner":null)")));
    ASSERT_TRUE(repos);
    const TrendingRepo& r = repos->front();
    EXPECT_FALSE(r.descriptionText);
    EXPECT_FALSE(r.language);
    EXPECT_FALSE(r.pushedAt);
    EXPECT_FALSE(r.owner);
}

TEST(TrendingRepoCodec, OneBadItemFailsTheWholeAnswer) {
    const std::string good = item();
    // The first case puts a valid item before a broken one, so a decoder that returned the good
    // part would fail here. Required fields may be neither missing nor of another type, and
    // optional ones may be null but not malformed: an owner without avatar_url or a numeric
    // description refuses the answer. Dates need a time and whole seconds, so both "2025-06-01"
    // and "08:30:00.5Z" are rejected.
    const std::string cases[] = {
        answer(good + "," + item("", "topics")),
        answer(item("", "id")),
        answer(item("", "full_name")),
        answer(item("", "stargazers_count")),
        answer(item("", "forks_count")),
        answer(item("", "html_url")),
        answer(item("", "created_at")),
        answer(item(R"("stargazers_count":"12")", "stargazers_count")),
        answer(item(R"("topics":["a",3])", "topics")),
        answer(item(R"("created_at":"2025-06-01")", "created_at")),
        answer(item(R"("created_at":"2025-06-01T08:30:00.5Z")", "created_at")),
        answer(item(R"("description":5)")),
        answer(item(R"("owner":{"login":"alice"})")),
        answer(item(R"("pushed_at":"yesterday")")),
        R"({"total_count":0})",
        "[]",
        "",
    };
    for (const std::string& body : cases) EXPECT_FALSE(DiscoverService::decodeSearchResult(body)) << body;
}

// Sets the required fields and leaves description, language, pushedAt and owner unset, which gives
// tests a sparse repository to extend.
TrendingRepo sampleRepo() {
    TrendingRepo r;
    r.id = 9;
    r.fullName = "octo/tool";
    r.stars = 5;
    r.forks = 1;
    r.url = "https://github.com/octo/tool";
    r.topics = {"x"};
    r.createdAt = *Radar::parseDate("2025-06-01T08:30:00Z");
    return r;
}

TEST(DiscoverCacheCodec, RoundTripsCompactlyInTableOrderWithoutNulls) {
    TrendingRepo full = sampleRepo();
    full.descriptionText = "d";
    full.language = "Go";
    full.pushedAt = *Radar::parseDate("2025-06-07T10:00:00Z");
    full.owner = TrendingRepo::Owner{"octo", "https://a/2"};
    DiscoverService::Pages pages;
    // The full repository exercises each optional key, and the sparse one beside it gives the
    // search for "null" something to catch: its unset fields must be left out, not written as
    // null.
    pages["trending|week|stars|all"] = {{full, sampleRepo()}, *Radar::parseDate("2025-06-08T09:15:00Z")};
    // A page without repositories is a valid cache entry and has to survive the round trip with
    // its date.
    pages["search|mcp server"] = {{}, *Radar::parseDate("2025-06-08T09:16:00Z")};

    const std::string text = DiscoverService::encodePages(pages);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    // Matching one unbroken fragment fixes the key order as well as the values; description, for
    // example, stands between full_name and stargazers_count.
    EXPECT_NE(text.find(R"({"id":9,"full_name":"octo/tool","description":"d","stargazers_count":5,"forks_count":1,)"
                        R"("language":"Go","html_url":"https://github.com/octo/tool","topics":["x"],)"
                        R"("created_at":"2025-06-01T08:30:00Z","pushed_at":"2025-06-07T10:00:00Z",)"
                        R"("owner":{"login":"octo","avatar_url":"https://a/2"}})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("refreshedAt":"2025-06-08T09:15:00Z")"), std::string::npos);
    // decodePages returns an optional, so a failed decode compares unequal to pages and fails here
    // as well.
    EXPECT_EQ(DiscoverService::decodePages(text), pages);
}

TEST(DiscoverCacheCodec, DatesAreWrittenAsWholeSecondsInUtc) {
    DiscoverService::Pages pages;
    // The fraction must be cut, not rounded: 1749374100.75 comes back as 1749374100, where
    // rounding would give 1749374101.
    pages["k"] = {{}, dateFromSeconds(1749374100.75)};
    const auto back = DiscoverService::decodePages(DiscoverService::encodePages(pages));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("k").refreshedAt, dateFromSeconds(1749374100));
    // One second before the epoch has to borrow from the day, month and year instead of printing a
    // negative part.
    EXPECT_EQ(Radar::formatDate(dateFromSeconds(-1)), "1969-12-31T23:59:59Z");
}

TEST(DiscoverCacheCodec, OneBadPageDiscardsTheCache) {
    const std::string good = R"("a":{"repos":[],"refreshedAt":"2025-06-08T09:15:00Z"})";
    // Each broken page follows a valid one, so keeping just the readable pages would fail the
    // test. The date must be a string, which is why the plain number 770000000 is refused.
    const std::string cases[] = {
        "{" + good + R"(,"b":{"repos":[{"id":1}],"refreshedAt":"2025-06-08T09:15:00Z"}})",
        "{" + good + R"(,"b":{"repos":[]}})",
        "{" + good + R"(,"b":{"refreshedAt":"2025-06-08T09:15:00Z"}})",
        "{" + good + R"(,"b":{"repos":[],"refreshedAt":770000000}})",
        "{" + good + R"(,"b":[]})",
        "[]",
        "",
        "{" + good,
    };
    for (const std::string& text : cases) EXPECT_FALSE(DiscoverService::decodePages(text)) << text;
    // Control case: the good page decodes by itself, so the refusals above come from what was
    // added to it or cut from it.
    EXPECT_TRUE(DiscoverService::decodePages("{" + good + "}"));
}

TEST(TrendingRepo, NameAndOwnerLogin) {
    struct Case {
        std::string fullName;
        std::optional<std::string> ownerRecord;
        std::string name, login;
    };
    // An owner record takes precedence over the first part of the full name. Without one, empty
    // parts are skipped, so "/alice//tool/" gives alice and tool, and a single part serves as
    // both. "//" has no parts at all: the name falls back to the whole text while the login is
    // empty.
    const Case cases[] = {
        {"alice/tool", std::nullopt, "tool", "alice"},
        {"alice/tool", "Alice", "tool", "Alice"},
        {"tool", std::nullopt, "tool", "tool"},
        {"", std::nullopt, "", ""},
        {"/alice//tool/", std::nullopt, "tool", "alice"},
        {"//", std::nullopt, "//", ""},
    };
    for (const Case& c : cases) {
        TrendingRepo r = sampleRepo();
        r.fullName = c.fullName;
        if (c.ownerRecord) r.owner = TrendingRepo::Owner{*c.ownerRecord, ""};
        EXPECT_EQ(r.name(), c.name) << c.fullName;
        EXPECT_EQ(r.ownerLogin(), c.login) << c.fullName;
    }
}

TEST(TrendingRepo, EqualityCoversEveryField) {
    const TrendingRepo base = sampleRepo();
    // Five equal copies, each altered in one field, so an inequality can come from that field
    // alone.
    std::vector<TrendingRepo> changed(5, base);
    changed[0].pushedAt = base.createdAt;
    changed[1].owner = TrendingRepo::Owner{"octo", ""};
    changed[2].createdAt = dateFromSeconds(0);
    changed[3].topics.clear();
    // An empty description is present, and must differ from the unset one in base.
    changed[4].descriptionText = "";
    for (const TrendingRepo& other : changed) EXPECT_NE(other, base);
    EXPECT_EQ(sampleRepo(), base);
}

TEST(LanguageColor, MatchesWholeNamesWithCase) {
    EXPECT_EQ(languageColor("JavaScript"), (LanguageColor{0.95, 0.87, 0.35, 1}));
    EXPECT_EQ(languageColor("Jupyter Notebook"), (LanguageColor{0.85, 0.35, 0.1, 1}));
    EXPECT_EQ(languageColor("C"), (LanguageColor{0.33, 0.33, 0.33, 1}));
    // The shared fallback for names without a colour of their own.
    const LanguageColor other{1, 1, 1, 0.35};
    // Near misses of known names: wrong case, a prefix and a trailing blank all have to reach the
    // fallback.
    for (const char* name : {"javascript", "Jupyter", "Jupyter Notebook ", "", "c"}) {
        EXPECT_EQ(languageColor(name), other) << name;
    }
}

TEST(RepoFilters, RawValuesRoundTripAndLabelsFollowTheLanguage) {
    for (RepoCategory c : allRepoCategories) EXPECT_EQ(fromRawValue<RepoCategory>(rawValue(c)), c);
    for (TimeRange r : allTimeRanges) EXPECT_EQ(fromRawValue<TimeRange>(rawValue(r)), r);
    for (SortMode s : allSortModes) EXPECT_EQ(fromRawValue<SortMode>(rawValue(s)), s);
    for (ModelFilter m : allModelFilters) EXPECT_EQ(fromRawValue<ModelFilter>(rawValue(m)), m);
    // new is a C++ keyword, hence the underscore in the enumerator; the raw value is the plain
    // word.
    EXPECT_EQ(rawValue(SortMode::new_), "new");
    EXPECT_FALSE(fromRawValue<RepoCategory>("Trending"));
    EXPECT_FALSE(fromRawValue<SortMode>(""));

    // The language outlives this test, so it is saved here and restored in the last line. EXPECT
    // does not end the test on failure, so that line is still reached.
    const AppLanguage before = L10n::language();
    L10n::setLanguage(AppLanguage::de);
    EXPECT_EQ(label(RepoCategory::mcp), "MCP");
    EXPECT_NE(label(ModelFilter::all), "All");
    // "Local" is spelled alike in both languages, so the check that German really is active rests
    // on the "All" label above.
    EXPECT_EQ(label(ModelFilter::local), "Local");
    L10n::setLanguage(AppLanguage::en);
    EXPECT_EQ(label(ModelFilter::all), "All");
    EXPECT_EQ(label(RepoCategory::llm), "LLM & Models");
    EXPECT_EQ(label(TimeRange::day), "24 h");
    EXPECT_EQ(label(SortMode::new_), "New");
    L10n::setLanguage(before);
}

}  // namespace
}  // namespace orvane
