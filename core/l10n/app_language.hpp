// The languages the interface speaks: their codes (stored as the user's
// preference and passed on to the phone page), the names the language picker
// shows, and the locale each formats numbers and dates with.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class AppLanguage { en, fr, es, pt, zhHans, ja, de };

// In the picker's order.
inline constexpr std::array<AppLanguage, 7> allAppLanguages = {
    AppLanguage::en, AppLanguage::fr,     AppLanguage::es, AppLanguage::pt,
    AppLanguage::zhHans, AppLanguage::ja, AppLanguage::de,
};

// "en", "fr", "es", "pt", "zh-Hans", "ja", "de"; also the language's id.
[[nodiscard]] std::string_view rawValue(AppLanguage language);

// Exactly one of the seven codes, compared case-sensitively.
template <>
[[nodiscard]] std::optional<AppLanguage> fromRawValue<AppLanguage>(std::string_view raw);

// The language's name written in that language.
[[nodiscard]] std::string_view nativeName(AppLanguage language);

// The ICU/POSIX-style identifier of the formatting locale ("pt_BR", "zh_CN").
[[nodiscard]] std::string_view localeIdentifier(AppLanguage language);

}  // namespace orvane
