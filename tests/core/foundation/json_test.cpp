/*
 * Checks the line parser, the typed lookups on the objects it returns, and the writer. A lookup on
 * a value of the wrong type comes back empty or false and does not convert it.
 */
#include "core/foundation/json.hpp"

#include <gtest/gtest.h>

namespace orvane::json {
namespace {

TEST(Json, StrictAccessors) {
    Parser p;
    auto o = p.parseObjectLine(
        R"({"s":"x","n":5,"f":5.0,"h":5.5,"t":true,"z":false,"ns":"5","o":{"k":1},"a":[{"i":1},2,{"i":3}],"big":1e30,"neg":-3})");
    ASSERT_TRUE(o);
    EXPECT_EQ(string(*o, "s"), "x");
    EXPECT_FALSE(string(*o, "n"));
    EXPECT_EQ(integer(*o, "n"), 5);
    EXPECT_EQ(integer(*o, "f"), 5);  // 5.0 is whole
    EXPECT_FALSE(integer(*o, "h"));
    EXPECT_EQ(number(*o, "h"), 5.5);
    EXPECT_FALSE(number(*o, "ns"));  // a numeric string is no number
    EXPECT_TRUE(isTrue(*o, "t"));
    EXPECT_FALSE(isTrue(*o, "z"));
    EXPECT_FALSE(isTrue(*o, "n"));
    EXPECT_TRUE(object(*o, "o"));
    EXPECT_FALSE(object(*o, "a"));
    // The bare 2 is skipped, which leaves two of the three elements.
    EXPECT_EQ(arrayOfObjects(*o, "a").size(), 2u);
    // 1e30 is far beyond 64 bits and is held at the maximum, not refused.
    EXPECT_EQ(integer(*o, "big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(integer(*o, "neg"), -3);
    EXPECT_FALSE(member(*o, "missing"));
}

TEST(Json, OnlyObjectsRefusesMixedArrays) {
    Parser p;
    auto o = p.parseObjectLine(R"({"all":[{"i":1},{}],"mixed":[{"i":1},"x"],"none":[],"notArray":{}})");
    ASSERT_TRUE(o);
    // Unlike arrayOfObjects, a single element of another type refuses the whole array. An empty
    // array is still a result, of size 0, and differs from a missing key.
    EXPECT_EQ(onlyObjects(*o, "all")->size(), 2u);
    EXPECT_FALSE(onlyObjects(*o, "mixed"));
    EXPECT_EQ(onlyObjects(*o, "none")->size(), 0u);
    EXPECT_FALSE(onlyObjects(*o, "notArray"));
    EXPECT_FALSE(onlyObjects(*o, "missing"));
}

TEST(Json, LinesCountOnlyAsObjectsStartingWithBrace) {
    Parser p;
    EXPECT_FALSE(p.parseObjectLine(R"( {"a":1})"));
    EXPECT_FALSE(p.parseObjectLine("[1,2]"));
    EXPECT_FALSE(p.parseObjectLine(R"({"a":)"));
    EXPECT_FALSE(p.parseObjectLine(""));
    EXPECT_TRUE(p.parseObjectLine(R"({"a":1})"));
}

TEST(Json, LastDuplicateKeyWins) {
    Parser p;
    auto o = p.parseObjectLine(R"({"k":1,"k":2})");
    ASSERT_TRUE(o);
    EXPECT_EQ(integer(*o, "k"), 2);
}

TEST(Json, WriterReplacesInvalidUtf8) {
    // 0xFF never occurs in UTF-8, and the library's default dump throws on it; here it must become
    // one U+FFFD, the bytes EF BF BD.
    nlohmann::json j = {{"k", std::string("a\xFF")}};
    EXPECT_EQ(dump(j), "{\"k\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace orvane::json
