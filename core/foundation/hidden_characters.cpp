/*
 * Rewrites text so that invisible format characters and separators appear as visible codes,
 * copying the other characters scalar by scalar.
 */
#include "core/foundation/hidden_characters.hpp"

#include <unicode/uchar.h>

#include <cstdio>

#include "core/foundation/text.hpp"

namespace orvane::text {

bool isHiddenCharacter(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string showingHiddenCharacters(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t pos = 0; pos < input.size();) {
        const auto [scalar, length] = decodeScalar(input, pos);
        pos += length;
        if (isHiddenCharacter(scalar)) {
            // The longest code, "<U+10FFFF>", takes ten characters and a terminator, so sixteen
            // bytes are enough.
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(scalar));
            out += code;
        } else {
            appendUtf8(out, scalar);
        }
    }
    return out;
}

}  // namespace orvane::text
