// Fills the placeholders of a table text: "%@" takes a text, "%d" a whole
// number (plain digits, no grouping, no locale), "%%" is one percent sign.
// Arguments fill placeholders in order; their texts are copied as they are
// and never read as a format. A placeholder left without an argument stays
// as written, surplus arguments are ignored, and a "%" before anything else
// is literal, so no pattern can make the formatter read past its arguments.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvane {

// One value for a placeholder. A text argument only views its characters: it
// must outlive the call (a temporary in the call's own expression does).
class FormatArgument {
public:
    FormatArgument(std::string_view text) : value_(text) {}
    FormatArgument(const std::string& text) : value_(std::string_view(text)) {}
    FormatArgument(const char* text) : value_(std::string_view(text != nullptr ? text : "")) {}

    // Characters and booleans are not numbers here; pass them as text.
    template <std::integral I>
        requires(!std::same_as<std::remove_cv_t<I>, bool> && !std::same_as<std::remove_cv_t<I>, char> &&
                 !std::same_as<std::remove_cv_t<I>, char8_t> && !std::same_as<std::remove_cv_t<I>, char16_t> &&
                 !std::same_as<std::remove_cv_t<I>, char32_t> && !std::same_as<std::remove_cv_t<I>, wchar_t>)
    FormatArgument(I number) : value_(clamped(number)) {}

    [[nodiscard]] const std::variant<std::string_view, std::int64_t>& value() const { return value_; }

private:
    template <class I>
    static std::int64_t clamped(I number) {
        if constexpr (std::is_unsigned_v<I>) {
            constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            return static_cast<std::uint64_t>(number) > max ? std::numeric_limits<std::int64_t>::max()
                                                            : static_cast<std::int64_t>(number);
        } else {
            return static_cast<std::int64_t>(number);
        }
    }

    std::variant<std::string_view, std::int64_t> value_;
};

// Either placeholder writes its argument in the argument's own form: a text
// as text, a number as digits.
[[nodiscard]] std::string formatText(std::string_view pattern, std::initializer_list<FormatArgument> arguments = {});

}  // namespace orvane
