/*
 * Checks the function that appends text to a string with JSON escapes, first against expected
 * output and then by reading a built document back. It adds no quotes, so the second test writes
 * them around the value itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/json.hpp"
#include "core/foundation/json_escape.hpp"

using orvane::json::appendEscaped;

namespace {

std::string escaped(std::string_view text, bool escapeSlash = false) {
    // The bracket must still lead each result, which shows that the function appends and does not
    // clear its target.
    std::string out = "[";
    appendEscaped(out, text, escapeSlash);
    return out;
}

}  // namespace

TEST(JsonEscape, EscapesOnlyWhatJsonNeeds) {
    struct Case {
        std::string text;
        bool slash;
        std::string expected;
    };
    const Case cases[] = {
        {"plain ascii", false, "[plain ascii"},
        {"a\"b\\c", false, "[a\\\"b\\\\c"},
        {"\b\f\n\r\t", false, "[\\b\\f\\n\\r\\t"},
        {std::string("\x01\x1f", 2) + '\0', false, "[\\u0001\\u001f\\u0000"},
        {"</script>", false, "[</script>"},
        {"</script>", true, "[<\\/script>"},
        {"caf\xc3\xa9 \xe2\x9c\x93", false, "[caf\xc3\xa9 \xe2\x9c\x93"},  // UTF-8 passes as it is
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.text, c.slash), c.expected) << c.text;
}

// Whatever goes in comes back out of a JSON reader unchanged.
TEST(JsonEscape, ReadsBackAsTheSameString) {
    // Holds all 128 ASCII values, NUL included, and one four-byte character; escaping the slash
    // must not change what is read back.
    std::string every;
    for (int c = 0; c < 0x80; ++c) every += static_cast<char>(c);
    every += "\xf0\x9f\x98\x80";
    for (const bool slash : {false, true}) {
        std::string document = "{\"k\":\"";
        appendEscaped(document, every, slash);
        document += "\"}";
        const auto parsed = nlohmann::json::parse(document);
        EXPECT_EQ(parsed.at("k").get<std::string>(), every);
    }
}
