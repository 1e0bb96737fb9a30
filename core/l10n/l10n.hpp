// Looks up the interface's texts by dotted key ("common.cancel") in the
// current language, falling back to English and then to the key itself, and
// picks the counted form of a text (".one" for exactly 1, ".other" else).
//
// The current language is the one piece of state here: the application sets
// it from the user's preference (resolve) and every thread may read it. The
// tables are built into the library and turned into lookup tables once per
// language, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/l10n/app_language.hpp"

namespace orvane {

class L10n {
public:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    // The preference that follows the operating system's languages, and the
    // settings key the preference is stored under.
    static constexpr std::string_view systemPreference = "system";
    static constexpr std::string_view preferenceKey = "appLanguage";

    // English until the application sets another.
    [[nodiscard]] static AppLanguage language();
    static void setLanguage(AppLanguage language);

    // The text for `key` in the current (or the given) language, else the
    // English text, else the key unchanged. Never formatted.
    [[nodiscard]] static std::string t(std::string_view key);
    [[nodiscard]] static std::string t(AppLanguage language, std::string_view key);

    // The counted form of `key` filled with `count` as its one number.
    [[nodiscard]] static std::string plural(std::string_view key, std::int64_t count);
    [[nodiscard]] static std::string plural(AppLanguage language, std::string_view key, std::int64_t count);

    // The first language of `preferredLanguages` (the system's list, in the
    // user's order, "de-CH" or "en_GB.UTF-8" alike) that the interface
    // speaks, by the start of the lower-cased identifier; English when none.
    [[nodiscard]] static AppLanguage systemLanguage(std::span<const std::string> preferredLanguages);

    // "system" or an unknown code gives the system language, a code its language.
    [[nodiscard]] static AppLanguage resolve(std::string_view preference,
                                             std::span<const std::string> preferredLanguages);

    // The language's table, empty when the library holds none for it. Built
    // on first use and kept for the life of the process.
    [[nodiscard]] static const Table& table(AppLanguage language);
};

namespace detail {
// The text for `key` in `own`, else in `english`, else the key.
[[nodiscard]] std::string lookupText(const L10n::Table& own, const L10n::Table& english, std::string_view key);
}  // namespace detail

}  // namespace orvane
