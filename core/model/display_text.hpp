// A user-visible text as the logic library hands it out: either a
// localisation key that the application looks up in the current language
// (each time it is shown, so a language change follows at once), or a fixed
// text that is never translated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

struct DisplayText {
    std::string_view text;
    // True when `text` is a localisation key rather than the text itself.
    bool isKey = false;
    // The value for the looked-up text's one "%d" directive, when it has one.
    std::optional<std::int32_t> argument;

    bool operator==(const DisplayText&) const = default;

    [[nodiscard]] static constexpr DisplayText fixed(std::string_view text) { return {text, false, std::nullopt}; }
    [[nodiscard]] static constexpr DisplayText key(std::string_view key) { return {key, true, std::nullopt}; }
};

}  // namespace orvane
