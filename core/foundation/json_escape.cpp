/*
 * Copies UTF-8 text into a JSON string body: runs of bytes that need no change go over in one
 * append, and each byte that must be escaped ends the current run.
 */
#include "core/foundation/json_escape.hpp"

namespace orvane::json {

void appendEscaped(std::string& out, std::string_view utf8, bool escapeSlash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t from = 0;  // start of the bytes that need no escape
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto c = static_cast<unsigned char>(utf8[at]);
        if (c >= 0x20 && c != '"' && c != '\\' && (c != '/' || !escapeSlash)) continue;
        out.append(utf8, from, at - from);
        from = at + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(utf8, from, utf8.size() - from);
}

}  // namespace orvane::json
