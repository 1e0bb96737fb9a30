/*
 * Checks the JSON form of pane trees and of the templates that hold one. Trees are written to
 * exact text and read back, then hand-written texts show what reading accepts, repairs or refuses.
 * Fractions that are numbers but do not fit are repaired, while a broken id, axis or child makes
 * the whole result empty, however deep it sits.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/foundation/json.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/pane_template.hpp"
#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

// The ids spell out the numbers given to the tree helpers, in hexadecimal: 10 ends in 0A and 100
// in 64. Letters are upper case because that is how ids are written out.
const std::string id1 = "00000000-0000-0000-0000-000000000001";
const std::string id2 = "00000000-0000-0000-0000-000000000002";
const std::string id3 = "00000000-0000-0000-0000-000000000003";
const std::string id10 = "00000000-0000-0000-0000-00000000000A";
const std::string session = "00000000-0000-0000-0000-000000000064";  // 100

// The tree is built while the parser is still alive. Text that does not parse and a tree that is
// refused both give nullopt, so a failing case does not tell which it was.
std::optional<PaneNode> decode(const std::string& text) {
    json::Parser parser;
    auto e = parser.parse(text);
    return e ? paneNodeFromJson(*e) : std::nullopt;
}

std::string leafJson(const std::string& id) { return R"({"leaf":{"id":")" + id + R"("}})"; }

TEST(PaneJson, Encodes) {
    // The texts are compared character by character, so key order counts: axis, children,
    // fractions, id. A leaf without a session leaves the key out instead of writing null.
    struct Case { const char* name; PaneNode tree; std::string text; };
    const Case cases[] = {
        {"empty leaf has no sessionID", L(1), leafJson(id1)},
        {"leaf with a session", L(1, 100), R"({"leaf":{"id":")" + id1 + R"(","sessionID":")" + session + R"("}})"},
        {"split", H(10, {L(1), L(2)}, {0.25, 0.75}),
         R"({"split":{"axis":"horizontal","children":[)" + leafJson(id1) + "," + leafJson(id2) +
             R"(],"fractions":[0.25,0.75],"id":")" + id10 + R"("}})"},
        {"childless split still writes fractions", V(10, {}, {}),
         R"({"split":{"axis":"vertical","children":[],"fractions":[],"id":")" + id10 + R"("}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::dump(nlohmann::json(c.tree)), c.text) << c.name;
        EXPECT_EQ(decode(c.text), c.tree) << c.name << ": round trip";
    }
}

TEST(PaneJson, Decodes) {
    const double third = 1.0 / 3;
    // The extra text goes straight after the children's closing bracket, so it has to bring its
    // own leading comma; an empty one leaves the fractions out.
    auto splitJson = [](const std::string& extra, const std::string& children) {
        return R"({"split":{"id":")" + id10 + R"(","axis":"vertical","children":[)" + children + "]" + extra + "}}";
    };
    const std::string two = leafJson(id1) + "," + leafJson(id2);
    const std::string three = two + "," + leafJson(id3);
    struct Case { const char* name; std::string text; std::optional<PaneNode> tree; };
    // Fractions that are missing, null, negative or of the wrong count become equal shares: [0.2,
    // 0.8] for three children gives a third each. [2, 6] fits two children and is kept as it is. A
    // fraction that is a string, or an object in place of the list, fails the tree instead. Null
    // counts as absent for the leaf and its sessionID too, and a leaf wins even when the split
    // comes first in the text.
    const Case cases[] = {
        {"lower-case ids", R"({"leaf":{"id":"0000000a-0000-0000-0000-0000000000ff"}})",
         PaneNode::Leaf{*Uuid::fromString("0000000A-0000-0000-0000-0000000000FF"), std::nullopt}},
        {"null sessionID is an empty leaf", R"({"leaf":{"id":")" + id1 + R"(","sessionID":null}})", L(1)},
        {"other keys ignored", R"({"x":1,"leaf":{"id":")" + id1 + R"(","extra":[1]}})", L(1)},
        {"fractions of the right length kept unnormalised", splitJson(R"(,"fractions":[2,6])", two),
         V(10, {L(1), L(2)}, {2, 6})},
        {"wrong length repaired", splitJson(R"(,"fractions":[0.2,0.8])", three),
         V(10, {L(1), L(2), L(3)}, {third, third, third})},
        {"missing fractions", splitJson("", two), V(10, {L(1), L(2)}, {0.5, 0.5})},
        {"null fractions", splitJson(R"(,"fractions":null)", two), V(10, {L(1), L(2)}, {0.5, 0.5})},
        {"no children, no fractions", splitJson(R"(,"fractions":[0.5])", ""), V(10, {}, {})},
        // A hand-edited file must not give a pane a negative size.
        {"negative fraction repaired", splitJson(R"(,"fractions":[1.5,-0.5])", two), V(10, {L(1), L(2)}, {0.5, 0.5})},
        {"leaf wins over split", R"({"split":{"id":")" + id10 + R"(","axis":"vertical","children":[]},"leaf":{"id":")" +
             id1 + R"("}})", L(1)},
        {"null leaf falls through to split", R"({"leaf":null,"split":{"id":")" + id10 +
             R"(","axis":"horizontal","children":[]}})", H(10, {}, {})},
        {"neither key", R"({"node":{}})", std::nullopt},
        {"not an object", "[]", std::nullopt},
        {"leaf without id", R"({"leaf":{"sessionID":")" + session + R"("}})", std::nullopt},
        {"leaf with a malformed id", R"({"leaf":{"id":"{)" + id1 + R"(}"}})", std::nullopt},
        {"leaf payload of the wrong type", R"({"leaf":"x"})", std::nullopt},
        {"sessionID of the wrong type", R"({"leaf":{"id":")" + id1 + R"(","sessionID":5}})", std::nullopt},
        {"unknown axis", R"({"split":{"id":")" + id10 + R"(","axis":"Vertical","children":[]}})", std::nullopt},
        {"missing children", R"({"split":{"id":")" + id10 + R"(","axis":"vertical"}})", std::nullopt},
        {"bad child fails the whole tree", splitJson("", leafJson(id1) + R"(,{"leaf":{}})"), std::nullopt},
        {"fraction that is no number", splitJson(R"(,"fractions":[0.5,"0.5"])", two), std::nullopt},
        {"fractions of the wrong type", splitJson(R"(,"fractions":{})", two), std::nullopt},
        {"null split", R"({"split":null})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.tree) << c.name;
}

TEST(PaneJson, Template) {
    const PaneTemplate t{id(7), "Review", H(10, {L(1), L(2)}, {0.5, 0.5})};
    auto text = json::dump(nlohmann::json(t));
    json::Parser parser;
    // One parser serves all the calls; each result is converted before the next text is parsed.
    auto decodeTemplate = [&](const std::string& s) {
        auto e = parser.parse(s);
        return e ? paneTemplateFromJson(*e) : std::nullopt;
    };
    EXPECT_EQ(decodeTemplate(text), t);
    // Exactly three members are written: id, name and node.
    EXPECT_EQ(nlohmann::json::parse(text).size(), 3u);
    // All three members are required. A null id is refused, unlike a null sessionID in a leaf, and
    // a broken node fails the template with it.
    EXPECT_EQ(decodeTemplate(R"({"id":")" + id1 + R"(","name":"x"})"), std::nullopt);
    EXPECT_EQ(decodeTemplate(R"({"id":")" + id1 + R"(","node":)" + leafJson(id2) + "}"), std::nullopt);
    EXPECT_EQ(decodeTemplate(R"({"id":null,"name":"x","node":)" + leafJson(id2) + "}"), std::nullopt);
    EXPECT_EQ(decodeTemplate(R"({"id":")" + id1 + R"(","name":"x","node":{"leaf":{}}})"), std::nullopt);
}

}  // namespace
}  // namespace orvane
