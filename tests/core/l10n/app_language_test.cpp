/*
 * Checks the fixed table of interface languages in both directions: from a language to its code,
 * native name and locale, and from a code back to the language. Codes are matched exactly, with no
 * trimming, case folding or fallback from a regional code.
 */
#include "core/l10n/app_language.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AppLanguage, CodesNamesAndLocalesInPickerOrder) {
    struct Case { AppLanguage language; const char* code; const char* name; const char* locale; };
    const Case cases[] = {
        {AppLanguage::en, "en", "English", "en_US"},
        {AppLanguage::fr, "fr", "Français", "fr_FR"},
        {AppLanguage::es, "es", "Español", "es_ES"},
        {AppLanguage::pt, "pt", "Português", "pt_BR"},
        {AppLanguage::zhHans, "zh-Hans", "简体中文", "zh_CN"},
        {AppLanguage::ja, "ja", "日本語", "ja_JP"},
        {AppLanguage::de, "de", "Deutsch", "de_DE"},
    };
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(allAppLanguages.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allAppLanguages[i], c.language) << c.code;
        EXPECT_EQ(rawValue(c.language), c.code);
        EXPECT_EQ(nativeName(c.language), c.name) << c.code;
        EXPECT_EQ(localeIdentifier(c.language), c.locale) << c.code;
        EXPECT_EQ(fromRawValue<AppLanguage>(c.code), c.language) << c.code;
    }
}

TEST(AppLanguage, OnlyExactCodesAreLanguages) {
    // "system" is refused too, so a stored choice of that name has to be handled before this
    // conversion.
    for (const char* raw : {"EN", "zh-hans", "zh", "zh_Hans", "en-US", " en", "en ", "", "system", "it"}) {
        EXPECT_FALSE(fromRawValue<AppLanguage>(raw).has_value()) << '"' << raw << '"';
    }
}

}  // namespace
}  // namespace orvane
