#include "core/activity/transcripts/timestamp.hpp"

#include <gtest/gtest.h>

namespace orvane::SessionHistory {
namespace {

TEST(ParseTimestamp, Readable) {
    struct Case { const char* text; double seconds; };
    const Case cases[] = {
        {"2025-06-01T14:03:27.512Z", 1748786607},
        {"2025-06-01T14:03:27+02:00", 1748786607},
        {"1970-01-01T00:00:00", 0},
        {"1969-12-31T23:59:59", -1},
        {"2024-02-29T00:00:00", 1709164800},
        {"2025/06/01 14:03:27", 1748786607},
        {"2025-06-01T14:03:60", 1748786640},
        // Full-width digits have whole-number values too.
        {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x95-06-01T14:03:27", 1748786607},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTimestamp(c.text), c.seconds) << c.text;
    EXPECT_EQ(parseTimestamp("2023-02-29T00:00:00"), parseTimestamp("2023-03-01T00:00:00"));
}

TEST(ParseTimestamp, Unreadable) {
    const char* cases[] = {
        "2025-06-01T14:03", "2025-13-01T00:00:00", "2025-06-00T00:00:00", "2025-06-01T24:00:00",
        "2025-06-01T14:60:00", "\"2025-06-01T14:03:27Z", " 2025-06-01T14:03:27Z", "2025-06-0xT14:03:27", "",
        // A combining mark on the last digit makes it a two-scalar character.
        "2025-06-01T14:03:2\xCC\x81" "7",
    };
    for (const char* c : cases) EXPECT_FALSE(parseTimestamp(c)) << c;
}

TEST(ParseTimestamp, CrLfCountsAsOneCharacter) {
    // CR LF in a separator's place is one character, so the digits after it
    // still sit at their positions; a lone CR there is one character too.
    EXPECT_EQ(parseTimestamp("2025\r\n06-01T14:03:27"), 1748786607);
    EXPECT_EQ(parseTimestamp("2025\r06-01T14:03:27"), 1748786607);
    EXPECT_FALSE(parseTimestamp("2025-0\r\n6-01T14:03:27"));
    EXPECT_EQ(parseTimestamp("2025-06-01T14:03:27\r\n"), 1748786607);
}

}  // namespace
}  // namespace orvane::SessionHistory
