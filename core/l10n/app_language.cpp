/*
 * Answers every question about an interface language from one constant table, scanned row by row.
 * Three lookups go from the enum value through info to a code, name or locale; the fourth goes
 * back from a code to the enum value. The views handed out point at string literals, so they stay
 * valid for the life of the process.
 */
#include "core/l10n/app_language.hpp"

namespace orvane {
namespace {

struct LanguageInfo {
    AppLanguage language;
    std::string_view code;
    std::string_view nativeName;
    std::string_view locale;
};

constexpr std::array<LanguageInfo, 7> languages = {{
    {AppLanguage::en, "en", "English", "en_US"},
    {AppLanguage::fr, "fr", "Français", "fr_FR"},
    {AppLanguage::es, "es", "Español", "es_ES"},
    {AppLanguage::pt, "pt", "Português", "pt_BR"},
    {AppLanguage::zhHans, "zh-Hans", "简体中文", "zh_CN"},
    {AppLanguage::ja, "ja", "日本語", "ja_JP"},
    {AppLanguage::de, "de", "Deutsch", "de_DE"},
}};

const LanguageInfo& info(AppLanguage language) {
    for (const auto& l : languages) {
        if (l.language == language) return l;
    }
    // Reached only by a value without a row, such as one cast from an out-of-range integer; the
    // first row, English, then answers.
    return languages.front();
}

}  // namespace

std::string_view rawValue(AppLanguage language) { return info(language).code; }

template <>
std::optional<AppLanguage> fromRawValue<AppLanguage>(std::string_view raw) {
    for (const auto& l : languages) {
        if (l.code == raw) return l.language;
    }
    return std::nullopt;
}

std::string_view nativeName(AppLanguage language) { return info(language).nativeName; }

std::string_view localeIdentifier(AppLanguage language) { return info(language).locale; }

}  // namespace orvane
