// Decodes UTF-8 that arrives in chunks: a character split across two chunks
// is held back until its last byte arrives instead of being lost or turned
// into a replacement at each end. Invalid bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

class Utf8StreamDecoder {
public:
    // Valid UTF-8 for every complete character of the input so far.
    [[nodiscard]] std::string feed(std::string_view chunk);
    // The input ended: an incomplete last character becomes U+FFFD.
    [[nodiscard]] std::string finish();

private:
    std::string pending_;  // at most 3 bytes: the start of an unfinished sequence
};

}  // namespace orvane
