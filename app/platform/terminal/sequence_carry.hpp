// libvterm 0.1.4 loses the start of an OSC or DCS string that arrives split
// across two writes (a title or a folder report cut by a pty read), and
// misreads a terminator whose ESC ends one write and whose backslash starts
// the next. The carry holds an unfinished string or control sequence back at
// the end of a chunk and hands it on, whole, with the next chunk, so that
// what is fed never ends inside a sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::terminal {

class SequenceCarry {
public:
    // A string sequence longer than this is dropped whole rather than held.
    static constexpr std::size_t kLimit = 64 * 1024;
    // A control sequence longer than this is no sequence a program sends.
    static constexpr std::size_t kControlLimit = 256;

    // The bytes of `chunk` (after what was held) that may be fed now. The
    // view stays valid until the next call.
    [[nodiscard]] std::string_view take(std::string_view chunk);

private:
    std::string_view skipDropped(std::string_view chunk);

    std::string held_;
    std::string ready_;
    bool dropping_ = false;
    bool droppingSawEsc_ = false;
};

}  // namespace orvane::terminal
