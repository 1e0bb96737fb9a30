/*
 * Follows model data from a downloaded JSON document to the lists offered per session kind.
 * recentModelIDs picks and orders ids, buildCatalog and contextLimits condense the document, and
 * reduce joins both results or reports an unusable document. models then chooses between a cache,
 * the catalog and built-in names, while isStale judges age. The codec stores the condensed form
 * with its fetch time.
 */
#include "core/agents/model_catalog.hpp"

#include <gtest/gtest.h>

#include "core/agents/cached_catalog.hpp"

namespace orvane::ModelCatalog {
namespace {

using Ids = std::vector<std::string>;

TEST(ModelCatalog, RecentModelIDs) {
    // An id ending in an eight-digit date is dropped, but the four digits of claude-short-2025 are
    // not. Ids without the claude prefix, with a space, or whose entry is no object go too. The
    // numeric date 20260101 counts as no date. claude-x sits under openai and so is not
    // considered.
    const char* document = R"({
      "anthropic": {"models": {
        "claude-opus-4": {"release_date": "2025-05-22"},
        "claude-opus-4-20250514": {"release_date": "2025-05-14"},
        "claude-sonnet-latest": {"release_date": "2025-06-01"},
        "claude-short-2025": {"release_date": "2024-01-01"},
        "claude-nodate": {},
        "claude-weird-date": {"release_date": 20260101},
        "claude-not-object": "x",
        "gpt-4o": {"release_date": "2030-01-01"},
        "claude-bad id": {"release_date": "2030-01-01"}
      }},
      "openai": {"models": {"claude-x": {"release_date": "2040-01-01"}}}
    })";
    const Ids got = recentModelIDs("anthropic", 8, document);
    // The assertion ends the test on a wrong size, as the lines below index up to got[4].
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ((Ids{got[0], got[1], got[2]}), (Ids{"claude-sonnet-latest", "claude-opus-4", "claude-short-2025"}));
    // The undated ones come last, in either order.
    EXPECT_EQ((std::set<std::string>{got[3], got[4]}), (std::set<std::string>{"claude-nodate", "claude-weird-date"}));
    // The limit applies after sorting, so it keeps the two newest and not the first two in the
    // document.
    EXPECT_EQ(recentModelIDs("anthropic", 2, document), (Ids{"claude-sonnet-latest", "claude-opus-4"}));
    EXPECT_EQ(recentModelIDs("mistral", 8, document), Ids{});
    EXPECT_EQ(recentModelIDs("anthropic", 8, R"({"anthropic":{"models":[]}})"), Ids{});
    EXPECT_EQ(recentModelIDs("anthropic", 8, "[]"), Ids{});
}

TEST(ModelCatalog, BuildCatalogKeepsTheEightNewest) {
    std::string document = R"({"anthropic":{"models":{)";
    // Model i gets the date 2025-01-0i, so m9 is the newest and m1 and m0 fall outside the eight.
    for (int i = 0; i < 10; ++i)
        document += (i ? "," : "") + std::string("\"claude-m") + std::to_string(i) + "\":{\"release_date\":\"2025-01-0" +
                    std::to_string(i) + "\"}";
    document += "}}}";
    EXPECT_EQ(buildCatalog(document),
              (Catalog{{"claude", {"claude-m9", "claude-m8", "claude-m7", "claude-m6", "claude-m5", "claude-m4",
                                   "claude-m3", "claude-m2"}}}));
    // No usable id: no "claude" key at all.
    EXPECT_EQ(buildCatalog(R"({"anthropic":{"models":{"claude-a-20250101":{}}}})"), Catalog{});
}

TEST(ModelCatalog, ContextLimitsOfBothProvidersOpenaiWins) {
    const char* document = R"({
      "anthropic": {"models": {
        "claude-opus-4-20250514": {"limit": {"context": 200000}},
        "shared": {"limit": {"context": 1}},
        "float": {"limit": {"context": 1.5}},
        "whole": {"limit": {"context": 3.0}},
        "no-limit": {}
      }},
      "openai": {"models": {"shared": {"limit": {"context": 2}}, "gpt-5": {"limit": {"context": 400000}},
                            "bad\nid": {"limit": {"context": 9}}}},
      "google": {"models": {"gemini": {"limit": {"context": 1000000}}}}
    })";
    // Dated ids are kept here, unlike in the model list. 3.0 counts as the whole number 3 while
    // 1.5 is dropped, as are the id with a line feed and the google entry. shared is 2, from
    // openai, not 1.
    EXPECT_EQ(contextLimits(document),
              (ContextLimits{{"claude-opus-4-20250514", 200000}, {"shared", 2}, {"whole", 3}, {"gpt-5", 400000}}));
    const auto reduced = reduce(document);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->limits, contextLimits(document));
    // nullopt separates a document that could not be used from one that merely holds no models.
    EXPECT_EQ(reduce("not json"), std::nullopt);
    EXPECT_EQ(reduce("[1]"), std::nullopt);
}

TEST(ModelCatalog, ModelsFallBackInOrder) {
    const Ids cache = {"gpt-a", "gpt-b"};
    const Catalog catalog = {{"claude", {"claude-x"}}, {"codex", {"gpt-cat"}}, {"gemini", {"g"}}};
    // The cache serves codex alone and goes before the catalog; claude and gemini ignore it below.
    EXPECT_EQ(models(SessionKind::codex, cache, catalog), cache);
    EXPECT_EQ(models(SessionKind::codex, {}, catalog), Ids{"gpt-cat"});
    EXPECT_EQ(models(SessionKind::codex, {}, {}), (Ids{"gpt-5.6-sol", "gpt-5.6-terra", "gpt-5.6-luna", "gpt-5.4-mini"}));
    EXPECT_EQ(models(SessionKind::claude, cache, catalog), Ids{"claude-x"});
    // An empty list in the catalog counts as absent, so the built-in names are used. gemini and
    // shell have none and end up empty.
    EXPECT_EQ(models(SessionKind::claude, {}, {{"claude", {}}}), (Ids{"fable", "opus", "sonnet", "haiku"}));
    EXPECT_EQ(models(SessionKind::gemini, cache, catalog), Ids{"g"});
    EXPECT_EQ(models(SessionKind::gemini, cache, {}), Ids{});
    EXPECT_EQ(models(SessionKind::shell, cache, {}), Ids{});
}

TEST(ModelCatalog, IsStale) {
    const Date now = dateFromSeconds(1'800'000'000);
    const auto ago = [&](double s) { return std::optional<Date>(now - std::chrono::duration<double>(s)); };
    EXPECT_TRUE(isStale(std::nullopt, now));
    EXPECT_FALSE(isStale(ago(3600), now));
    EXPECT_FALSE(isStale(ago(86399.5), now));
    // Exactly 86400 seconds, one day, is already stale; half a second less is not.
    EXPECT_TRUE(isStale(ago(86400), now));
    // A fetch time in the future is stale too. Otherwise a clock set back would keep old data
    // looking fresh.
    EXPECT_TRUE(isStale(ago(-60), now));
}

TEST(CachedCatalogCodec, RoundTripAndRequiredKeys) {
    // The time is stored as seconds since 2001, and the half second checks that fractions survive.
    const CachedCatalog full{{{"claude", {"claude-a", "claude-b"}}}, dateFromSecondsSince2001(788918400.5),
                             ContextLimits{{"claude-a", 200000}}};
    const std::string text = CachedCatalogCodec::encode(full);
    EXPECT_EQ(text, R"({"fetchedAt":788918400.5,"limits":{"claude-a":200000},"models":{"claude":["claude-a","claude-b"]}})");
    EXPECT_EQ(CachedCatalogCodec::decode(text), full);

    // Text without limits still decodes; they stay nullopt, which is distinct from an empty map.
    const auto old = CachedCatalogCodec::decode(R"({"models":{},"fetchedAt":10})");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->models.empty());
    EXPECT_EQ(old->limits, std::nullopt);
    EXPECT_EQ(old->fetchedAt, dateFromSecondsSince2001(10));

    // models and fetchedAt are required, and a wrong type anywhere refuses the whole text: a
    // single limit of 1.5 discards the models with it.
    for (const char* bad : {R"({"models":{}})", R"({"fetchedAt":1})", R"({"models":{"claude":[1]},"fetchedAt":1})",
                            R"({"models":{},"fetchedAt":"1"})", R"({"models":{},"fetchedAt":1,"limits":{"a":1.5}})",
                            R"({"models":{},"fetchedAt":1,"limits":[]})", "[]", ""})
        EXPECT_EQ(CachedCatalogCodec::decode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace orvane::ModelCatalog
