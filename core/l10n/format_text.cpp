/*
 * Builds the output in one pass from left to right: the stretch before a percent sign is copied,
 * the character after the sign picks the case, and placeholders take arguments from a single
 * forward iterator. Argument text goes straight to the output and is not scanned again.
 */
#include "core/l10n/format_text.hpp"

#include <charconv>

namespace orvane {
namespace {

void append(std::string& out, const FormatArgument& argument) {
    if (const auto* text = std::get_if<std::string_view>(&argument.value())) {
        out += *text;
        return;
    }
    // The longest value, -9223372036854775808, has 20 characters, so the conversion always fits
    // and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(argument.value())).ptr;
    out.append(digits, end);
}

}  // namespace

std::string formatText(std::string_view pattern, std::initializer_list<FormatArgument> arguments) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = arguments.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        const auto percent = pattern.find('%', i);
        if (percent == std::string_view::npos || percent + 1 == pattern.size()) {
            out += pattern.substr(i);
            break;
        }
        out += pattern.substr(i, percent - i);
        const char conversion = pattern[percent + 1];
        if (conversion == '%') {
            out += '%';
            i = percent + 2;
        } else if (conversion == '@' || conversion == 'd') {
            if (next != arguments.end()) {
                append(out, *next++);
            } else {
                out += pattern.substr(percent, 2);
            }
            i = percent + 2;
        } else {
            out += '%';
            // Step past the percent sign alone, so the next character is scanned again: in "%-%d"
            // the "-" is copied and "%d" still takes its argument.
            i = percent + 1;
        }
    }
    return out;
}

}  // namespace orvane
