#include "core/activity/transcripts/codex_transcript.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CodexTranscriptRawStringValue, ReadsTheFirstOccurrence) {
    struct Case { const char* name; std::string line; std::optional<std::string> value; };
    const Case cases[] = {
        {"plain", R"({"cwd":"/a/b"})", "/a/b"},
        {"spaces around the colon", R"({"cwd" : "x"})", "x"},
        {"escaped quote", R"({"cwd":"a\"b"})", "a\"b"},
        {"escaped backslash", R"({"cwd":"a\\b"})", "a\\b"},
        {"escape kept as the letter", R"({"cwd":"a\nb"})", "anb"},
        {"multi-byte text", "{\"cwd\":\"/h\xC3\xA9/\xE6\xBC\xA2\"}", "/h\xC3\xA9/\xE6\xBC\xA2"},
        {"empty", R"({"cwd":""})", ""},
        {"nested", R"({"payload":{"cwd":"/deep"}})", "/deep"},
        {"not a string", R"({"cwd":5})", std::nullopt},
        {"first occurrence is a value", R"({"type":"cwd","cwd":"/x"})", std::nullopt},
        {"tab before the colon", "{\"cwd\"\t:\"x\"}", std::nullopt},
        {"absent", R"({"dir":"/x"})", std::nullopt},
        {"cut inside the value", R"({"cwd":"/a/b)", std::nullopt},
        {"cut after a backslash", R"({"cwd":"a\)", std::nullopt},
        {"cut after the colon", R"({"cwd": )", std::nullopt},
        {"cut after the key", R"({"cwd")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CodexTranscript::rawStringValue("cwd", c.line), c.value) << c.name;
}

}  // namespace
}  // namespace orvane
