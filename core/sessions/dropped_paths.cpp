/*
 * Turns a list of paths into one line of shell words, checking each path before quoting it.
 */
#include "core/sessions/dropped_paths.hpp"

#include "core/foundation/text.hpp"

namespace orvane::DroppedPaths {
namespace {

bool typeable(const std::string& path) {
    if (!text::isValidUtf8(path)) return false;
    for (std::size_t pos = 0; pos < path.size();) {
        const auto d = text::decodeScalar(path, pos);
        const char32_t c = d.scalar;
        // Tests decoded scalars, not bytes: 0x80 to 0x9F also occur as continuation bytes of
        // ordinary letters.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        pos += d.length;
    }
    return true;
}

}  // namespace

std::optional<std::string> typedText(std::span<const std::string> paths) {
    if (paths.empty()) return std::nullopt;
    std::string out;
    for (const std::string& path : paths) {
        if (!typeable(path)) return std::nullopt;
        if (!out.empty()) out += ' ';
        out += '\'';
        for (char c : path) {
            if (c == '\'') {
                // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
                out += "'\\''";
            } else {
                out += c;
            }
        }
        out += '\'';
    }
    out += ' ';
    return out;
}

}  // namespace orvane::DroppedPaths
