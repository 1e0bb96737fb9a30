/*
 * Round-trips ids between text and Uuid and checks the ids that Uuid::random makes. Parsing takes
 * hex of either case in the hyphenated 8-4-4-4-12 layout and refuses other shapes, while text()
 * writes upper case. Random ids are tested twice, from the default source for format and
 * freshness, and from seeded engines for repeatability.
 */
#include "core/foundation/uuid.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace orvane {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpper) {
    struct Case { const char* name; std::string text; std::optional<std::string> written; };
    const Case cases[] = {
        {"upper", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"lower", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"mixed", "e621E1f8-c36c-495A-93fc-0c247a3e6e5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"nil", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"braces", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", std::nullopt},
        {"no hyphens", "E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt},
        {"hyphen moved", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
        {"not hex", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
        {"trailing space", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ", std::nullopt},
        {"one short", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto u = Uuid::fromString(c.text);
        // Folds both outcomes into one comparison: nullopt means the text must be refused, and a
        // string is what text() must write for the parsed id.
        EXPECT_EQ(u ? std::optional(u->text()) : std::nullopt, c.written) << c.name;
    }
}

TEST(Uuid, RandomIsVersion4AndFresh) {
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        auto u = Uuid::random();
        // The high half of byte 6 holds the version and the top two bits of byte 8 the variant,
        // binary 10, so byte 8 lies between 0x80 and 0xBF.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] >> 6, 2);
        EXPECT_EQ(Uuid::fromString(u.text()), u);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 64u);

    // A seeded source repeats its ids.
    std::mt19937_64 a(7), b(7);
    // The order of draws matters: b's first id must equal a's first, and a's second must differ
    // because its engine has moved on.
    auto first = Uuid::random(a);
    EXPECT_EQ(first, Uuid::random(b));
    EXPECT_NE(first, Uuid::random(a));
    EXPECT_EQ(first.bytes()[6] >> 4, 4);
}

}  // namespace
}  // namespace orvane
