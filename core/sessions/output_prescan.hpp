// Cheap byte searches over each chunk of a session's terminal output: only
// a chunk holding one of these byte strings is decoded and read further (for
// a local server's port, a usage-limit message or a model switch). Exact and
// case-sensitive; a string cut between two chunks is not found.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::OutputPrescan {

inline constexpr std::array<std::string_view, 3> portNeedles{"localhost:", "127.0.0.1:", "0.0.0.0:"};
inline constexpr std::array<std::string_view, 4> limitNeedles{"hit your", "usage limit", "exhausted your",
                                                              "out of usage"};
inline constexpr std::array<std::string_view, 1> modelNeedles{"model to "};

// Needles must not be empty.
[[nodiscard]] bool containsNeedle(std::span<const std::string_view> needles, std::string_view chunk);

// The text of a chunk that needs reading (whole characters, as
// CharacterCarry hands them on): nothing unless it holds one of `needles`.
// A chunk with an invalid byte is no text.
[[nodiscard]] std::optional<std::string_view> candidateText(std::span<const std::string_view> needles,
                                                            std::string_view chunk);

// A read may end a chunk inside a character. The carry hands on each chunk
// up to its last whole character and puts the cut one, held back, in front
// of the next chunk; continuation bytes that begin a chunk with nothing held
// are left out. Held bytes the next chunk does not continue are dropped.
class CharacterCarry {
public:
    // The text to search; valid until the next call.
    [[nodiscard]] std::string_view take(std::string_view chunk);

private:
    std::string held_;    // an unfinished character, at most three bytes
    std::string joined_;  // held bytes and the chunk, when there were any
};

// The first local port of 1024 or above in the text: the first address of
// each of localhost, 127.0.0.1 and 0.0.0.0 in that order, with two to five
// digits after its colon.
[[nodiscard]] std::optional<int> detectPort(std::string_view text);

}  // namespace orvane::OutputPrescan
