/*
 * Exercises the route a JSON settings text takes: parseObject turns it into an object, the readers
 * query that object, the setters change it in place and serialise writes it out again. The first
 * tests take these steps one at a time. The last two run edit, which covers the whole route from
 * optional file text to new text and gives back either the text or a problem. Its last argument
 * lists the settings the change may touch.
 */
#include "core/agents/claude_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::ClaudeSettings {
namespace {

// value() throws when parseObject refuses the text, so a mistyped JSON literal in a table fails
// its test instead of being compared as empty settings.
nlohmann::json object(const char* text) { return parseObject(text).value(); }

TEST(ClaudeSettings, ParseObjectTakesOnlyAnObject) {
    // A repeated name is accepted and its last value wins, so a reads as 2.
    EXPECT_EQ(parseObject(R"({"a":1,"a":2})"), nlohmann::json({{"a", 2}}));
    // Valid JSON of another type is refused like broken text, and so is a complete object with
    // more text after it.
    for (const char* text : {"", "[1,2]", "\"model\"", "{\"a\":", "null", "{} trailing"})
        EXPECT_EQ(parseObject(text), std::nullopt) << text;
}

TEST(ClaudeSettings, Readers) {
    struct Case {
        const char* text;
        // nullopt stands both for a missing setting and for one of the wrong type; the readers do
        // not tell them apart.
        std::optional<std::string> model, effort, mode;
    };
    // effortLevel goes before effort when it is a string: max beats low. With effortLevel 3 the
    // number is passed over and low is read. The mode is found only inside a permissions object,
    // so permissions holding the string plan gives none.
    const Case cases[] = {
        {R"({"effort":"high"})", std::nullopt, "high", std::nullopt},
        {R"({"effortLevel":3,"effort":"low"})", std::nullopt, "low", std::nullopt},
        {R"({"effortLevel":"max","effort":"low"})", std::nullopt, "max", std::nullopt},
        {R"({"model":5,"permissions":"plan"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"model":"opus","permissions":{"defaultMode":"plan"}})", "opus", std::nullopt, "plan"},
        {R"({"permissions":{"defaultMode":false}})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto settings = object(c.text);
        EXPECT_EQ(model(settings), c.model) << c.text;
        EXPECT_EQ(effort(settings), c.effort) << c.text;
        EXPECT_EQ(permissionMode(settings), c.mode) << c.text;
    }
}

TEST(ClaudeSettings, EditsKeepEveryOtherKey) {
    using Edit = void (*)(nlohmann::json&);
    struct Case {
        const char* name;
        const char* before;
        // A lambda without captures converts to this function pointer. Inside this test Edit names
        // that pointer type and hides the result type Edit that later tests use.
        Edit edit;
        const char* after;
    };
    // Setting an effort also removes the old effort key, and clearing must drop both, since the
    // reader would otherwise fall back to the one left. Clearing the mode removes permissions only
    // if nothing else is in it: with an allow list the object stays. The null under z is a setting
    // like the others and survives.
    const Case cases[] = {
        {"effort medium over the old key", R"({"effort":"high","hooks":{"x":[1]}})",
         [](nlohmann::json& s) { setEffort(s, "medium"); }, R"({"effortLevel":"medium","hooks":{"x":[1]}})"},
        {"no effort drops both keys", R"({"effort":"high","effortLevel":"x"})",
         [](nlohmann::json& s) { setEffort(s, std::nullopt); }, "{}"},
        {"mode cleared keeps the rules",
         R"j({"permissions":{"defaultMode":"plan","allow":["Bash(ls)"]}})j",
         [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); }, R"j({"permissions":{"allow":["Bash(ls)"]}})j"},
        {"a lone mode cleared drops permissions", R"({"permissions":{"defaultMode":"plan"},"env":{"A":"1"}})",
         [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); }, R"({"env":{"A":"1"}})"},
        {"mode replaces a non-object permissions", R"({"permissions":7})",
         [](nlohmann::json& s) { setPermissionMode(s, "plan"); }, R"({"permissions":{"defaultMode":"plan"}})"},
        {"model over a number", R"({"model":4,"z":null})", [](nlohmann::json& s) { setString(s, "model", "opus"); },
         R"({"model":"opus","z":null})"},
        {"model removed", R"({"model":"opus"})", [](nlohmann::json& s) { setString(s, "model", std::nullopt); },
         "{}"},
    };
    for (const auto& c : cases) {
        auto settings = object(c.before);
        c.edit(settings);
        // Both sides are parsed, so key order and spacing play no part here.
        EXPECT_EQ(settings, object(c.after)) << c.name;
    }
}

TEST(ClaudeSettings, SerialiseIsIndentedWithSortedKeys) {
    // The input has zeta before alpha and b before a, so the order in the result comes from
    // sorting. The escaped é is written as its two UTF-8 bytes, and no line feed follows the last
    // brace.
    const auto text = serialise(object(R"({"zeta":1,"alpha":{"b":true,"a":[1.5,"\u00e9"]}})"));
    EXPECT_EQ(text, "{\n  \"alpha\": {\n    \"a\": [\n      1.5,\n      \"\xC3\xA9\"\n    ],\n    \"b\": true\n  },\n"
                    "  \"zeta\": 1\n}");
    EXPECT_EQ(parseObject(text), object(R"({"zeta":1,"alpha":{"b":true,"a":[1.5,"\u00e9"]}})"));
}

}  // namespace
}  // namespace orvane::ClaudeSettings

namespace orvane::ClaudeSettings {
namespace {

// A checked edit writes the file only when every other setting reads back as
// it was: numbers keep their exact form, and a file that is no JSON object,
// or holds what would come back rounded, is left alone.
TEST(ClaudeSettings, CheckedEditKeepsNumbersAndRefusesWhatItCannotKeep) {
    const auto setModel = [](nlohmann::json& s) { setString(s, "model", std::string("opus")); };
    using P = Edit::Problem;
    struct Case {
        const char* name;
        // nullopt is a file that does not exist; the edit then still succeeds and its text holds
        // the new model.
        std::optional<std::string_view> before;
        std::optional<P> problem;
        std::vector<std::string> written;  // parts of the new text
    };
    // 9007199254740993 is 2^53 + 1, which a double would round to an even neighbour; the next two
    // values are the lowest signed and the highest unsigned 64-bit integers. The 30-digit number
    // fits no 64-bit integer, so it is refused. 1e300 comes back as 1e+300, the same value in
    // another spelling.
    const Case cases[] = {
        {"missing file", std::nullopt, std::nullopt, {"\"model\": \"opus\""}},
        {"integers stay integers",
         R"({"cleanupPeriodDays": 30, "big": 9007199254740993, "min": -9223372036854775808, "u": 18446744073709551615})",
         std::nullopt,
         {"\"cleanupPeriodDays\": 30,", "9007199254740993", "-9223372036854775808", "18446744073709551615"}},
        {"fractions and negative zero", R"({"a": 0.1, "b": -0.0, "c": 1e300, "d": 2.5})", std::nullopt,
         {"0.1", "-0.0", "1e+300", "2.5"}},
        {"an integer past 64 bits", R"({"n": 123456789012345678901234567890})", P::inexactNumber, {}},
        {"a comment", "{\"model\": \"a\" // mine\n}", P::notParsed, {}},
        {"a trailing comma", R"({"model": "a",})", P::notParsed, {}},
        {"not an object", "[1]", P::notParsed, {}},
    };
    for (const auto& c : cases) {
        const Edit got = edit(c.before, setModel, {"/model"});
        EXPECT_EQ(got.problem, c.problem) << c.name;
        // Text and problem exclude each other: a refused edit offers nothing to write.
        EXPECT_EQ(got.text.has_value(), !c.problem.has_value()) << c.name;
        // value_or lets a missing text fail the search with the case's name instead of throwing.
        for (const auto& part : c.written) EXPECT_NE(got.text.value_or("").find(part), std::string::npos) << c.name << ": " << part;
    }
    EXPECT_NE(edit(std::string_view("{\"a\":,}"), setModel, {"/model"}).detail.find("line 1"), std::string::npos);
}

TEST(ClaudeSettings, CheckedEditAllowsOnlyTheNamedSettingsToChange) {
    const std::string_view before = R"({"permissions": {"allow": ["Bash"], "defaultMode": "plan"}, "x": 1})";
    const Edit cleared = edit(before, [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); },
                              {"/permissions/defaultMode"});
    ASSERT_TRUE(cleared.text.has_value());
    EXPECT_EQ(parseObject(*cleared.text), object(R"({"permissions": {"allow": ["Bash"]}, "x": 1})"));
    // An object the edit empties counts as gone.
    const Edit emptied = edit(std::string_view(R"({"permissions": {"defaultMode": "plan"}})"),
                              [](nlohmann::json& s) { setPermissionMode(s, std::nullopt); }, {"/permissions/defaultMode"});
    // Only the mode inside permissions was named, yet dropping the whole object is accepted
    // because it held nothing else.
    EXPECT_EQ(emptied.text, std::optional<std::string>("{}"));
    // A change past the named settings is refused.
    const Edit stray = edit(before,
                            [](nlohmann::json& s) {
                                setString(s, "model", std::string("opus"));
                                s["x"] = 2;
                            },
                            {"/model"});
    // The model was allowed to change, but x going from 1 to 2 was not. One stray difference
    // refuses the whole edit, so the model is not written either.
    EXPECT_EQ(stray.problem, Edit::Problem::changesOthers);
    EXPECT_EQ(stray.text, std::nullopt);
}

}  // namespace
}  // namespace orvane::ClaudeSettings
