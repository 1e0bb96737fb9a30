/*
 * Checks how a project is made from a folder path, how its colour is chosen, which paths are
 * refused, and how it is written to and read from JSON. The colour and JSON tests share one sample
 * project with a fixed id, so a decoded project can be compared as a whole. Reading goes through a
 * helper that turns both malformed text and an unacceptable object into an empty result.
 */
#include "core/model/project.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "core/foundation/json.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

// Upper case, because the written JSON is compared with this text letter for letter.
const std::string idText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

Project sample(std::optional<std::string> hex = std::nullopt) {
    return {*Uuid::fromString(idText), "shop", "/Users/me/code/shop", 3, std::move(hex)};
}

// The name is the last non-empty part of the path, so "/a//b//" gives "b". A path of slashes alone
// is named "/", and an empty one stays empty. The path itself is kept as given, trailing slash
// included.
TEST(Project, MakeNamesTheFolder) {
    struct Case { std::string path, name; };
    const Case cases[] = {
        {"/Users/me/code/shop/", "shop"}, {"/Users/me/code/shop", "shop"}, {"/", "/"}, {"///", "/"},
        {"shop", "shop"},                 {"/a//b//", "b"},                {"", ""},
    };
    for (const auto& c : cases) {
        auto p = Project::make(c.path, 4);
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.colorIndex, 4);
        EXPECT_EQ(p.customColorHex, std::nullopt);
    }
    EXPECT_NE(Project::make("/a", 0).id, Project::make("/a", 0).id);
}

// A path the state file cannot keep byte for byte is refused, with a message
// every language has.
TEST(Project, PathsThatAreNotUtf8AreRefused) {
    EXPECT_EQ(projectPathProblem("/home/u/caf\xC3\xA9 shop"), std::nullopt);
    EXPECT_EQ(projectPathProblem("/"), std::nullopt);
    // Four ways to break UTF-8: a lead byte with nothing after it, a byte that UTF-8 never uses, a
    // three-byte sequence cut after two, and an overlong form of the slash.
    for (const char* path : {"/home/u/caf\xE9", "/srv/\xFF", "/a/\xE2\x82", "/a/\xC0\xAF"})
        EXPECT_EQ(projectPathProblem(path), ProjectPathProblem::notUtf8) << path;
    // Comparing with both the key and the English text shows up a missing German entry that falls
    // back to either.
    const std::string message = L10n::t(AppLanguage::de, messageKey(ProjectPathProblem::notUtf8));
    EXPECT_NE(message, messageKey(ProjectPathProblem::notUtf8));
    EXPECT_NE(message, L10n::t(AppLanguage::en, messageKey(ProjectPathProblem::notUtf8)));
}

// A usable custom colour wins over the index; an unusable one falls back to it. The index wraps
// over ten entries, negative ones included: -1 gives 9, and the most negative value, which ends in
// 8, gives 2. That value has no positive counterpart in 64 bits, so taking its absolute value
// would overflow.
TEST(Project, Color) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Case { const char* name; std::int64_t index; std::optional<std::string> hex; Color color; };
    const Case cases[] = {
        {"palette entry", 2, std::nullopt, projectPalette[2]},
        {"index wraps", 13, std::nullopt, {1.0, 0.73, 0.28}},
        // A hand-edited file can hold a negative index; it must still name an entry.
        {"negative index", -1, std::nullopt, projectPalette[9]},
        {"negative multiple", -20, std::nullopt, projectPalette[0]},
        {"most negative", min, std::nullopt, projectPalette[2]},
        {"largest", max, std::nullopt, projectPalette[7]},
        {"custom colour with #", 0, "#FF8800", {1.0, 136 / 255.0, 0}},
        {"custom colour lower case, trimmed", 0, "  ff8800;", {1.0, 136 / 255.0, 0}},
        {"five digits fall back", 1, "FF880", projectPalette[1]},
        {"not hexadecimal", 1, "GG0000", projectPalette[1]},
        {"seven digits", 1, "FF88001", projectPalette[1]},
        {"inner separator", 1, "FF-8800", projectPalette[1]},
        {"empty", 1, "", projectPalette[1]},
    };
    for (const auto& c : cases) {
        Project p = sample(c.hex);
        p.colorIndex = c.index;
        EXPECT_EQ(color(p), c.color) << c.name;
    }
}

TEST(Project, RgbFromHexTrimsByUnicodeLettersAndDigits) {
    // The literal is split because a hex escape takes in every hex digit that follows it; joined,
    // the zeros and Fs would become part of the escape.
    EXPECT_EQ(rgbFromHex("\xE2\x80\x94" "00FF00" "\xE2\x80\x94"), (Color{0, 1, 0}));  // em dashes trimmed
    EXPECT_EQ(rgbFromHex("\xC3\xA9" "00FF00"), std::nullopt);  // é is a letter, so it stays
    EXPECT_EQ(rgbFromHex("#\xFF" "00FF00"), (Color{0, 1, 0}));  // invalid UTF-8 is no letter
}

std::optional<Project> decode(const std::string& text) {
    json::Parser parser;
    auto e = parser.parse(text);
    return e ? projectFromJson(*e) : std::nullopt;
}

// An absent colour is left out rather than written as null. The colour text is not validated on
// the way, so even "not a colour" comes back unchanged.
TEST(Project, JsonRoundTripLeavesAbsentColourOut) {
    EXPECT_EQ(json::dump(nlohmann::json(sample())),
              R"({"colorIndex":3,"id":")" + idText + R"(","name":"shop","path":"/Users/me/code/shop"})");
    EXPECT_EQ(json::dump(nlohmann::json(sample("#FF8800"))),
              R"({"colorIndex":3,"customColorHex":"#FF8800","id":")" + idText +
                  R"(","name":"shop","path":"/Users/me/code/shop"})");
    for (const auto& p : {sample(), sample("#FF8800"), sample("not a colour")}) {
        EXPECT_EQ(decode(json::dump(nlohmann::json(p))), p);
    }
}

// One missing or mistyped required field rejects the whole project instead of being filled with a
// default. Only the custom colour may be absent or null, yet a number there still rejects. A
// colour index of 3.0 counts as whole, 3.5 does not.
TEST(Project, JsonDecoding) {
    const std::string lower = R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f")";
    const std::string id = R"("id":")" + idText + R"(")";
    const std::string rest = R"("name":"shop","path":"/Users/me/code/shop")";
    struct Case { const char* name; std::string text; std::optional<Project> project; };
    const Case cases[] = {
        {"lower-case id", "{" + lower + "," + rest + R"(,"colorIndex":3})", sample()},
        {"null custom colour", "{" + id + "," + rest + R"(,"colorIndex":3,"customColorHex":null})", sample()},
        {"custom colour", "{" + id + "," + rest + R"(,"colorIndex":3,"customColorHex":"#123456"})", sample("#123456")},
        {"whole number written 3.0", "{" + id + "," + rest + R"(,"colorIndex":3.0})", sample()},
        {"unknown keys ignored", "{" + id + "," + rest + R"(,"colorIndex":3,"pinned":true})", sample()},
        {"missing colorIndex", "{" + id + "," + rest + "}", std::nullopt},
        {"colorIndex not an integer", "{" + id + "," + rest + R"(,"colorIndex":"3"})", std::nullopt},
        {"fractional colorIndex", "{" + id + "," + rest + R"(,"colorIndex":3.5})", std::nullopt},
        {"null name", "{" + id + R"(,"name":null,"path":"/x","colorIndex":3})", std::nullopt},
        {"missing path", "{" + id + R"(,"name":"shop","colorIndex":3})", std::nullopt},
        {"id not a UUID", R"({"id":"shop",)" + rest + R"(,"colorIndex":3})", std::nullopt},
        {"custom colour of the wrong type", "{" + id + "," + rest + R"(,"colorIndex":3,"customColorHex":5})",
         std::nullopt},
        {"not an object", "[]", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.project) << c.name;
}

}  // namespace
}  // namespace orvane
