/*
 * Covers the table of stored settings and how a missing value is read, then the item lists of the
 * language and font pickers and the privacy link. The pickers meet the table in the value
 * "system": it is the default text of both settings and the id of the first item in each list, so
 * an unset setting selects that item.
 */
#include "core/settings/stored_settings.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/sessions/notification_content.hpp"
#include "core/settings/settings_pickers.hpp"

namespace orvane {
namespace {

// Comparing addresses requires entry to return the table's own element, not a copy, and all to
// refer to storage that stays put between calls.
TEST(StoredSettings, TableHoldsTheReadersKeys) {
    std::set<std::string_view> keys;
    for (const auto& e : StoredSettings::all()) {
        EXPECT_TRUE(keys.insert(e.key).second) << e.key;
        EXPECT_EQ(StoredSettings::entry(e.key), &e);
    }
    EXPECT_EQ(keys.size(), 12U);
    using NotificationContent::Kind;
    for (Kind kind : {Kind::waiting, Kind::idle, Kind::done, Kind::failed, Kind::quota}) {
        const auto* e = StoredSettings::entry(NotificationContent::settingKey(kind));
        ASSERT_NE(e, nullptr) << NotificationContent::settingKey(kind);
        EXPECT_EQ(e->type, StoredSettings::Type::boolean);
    }
    EXPECT_EQ(StoredSettings::entry("notif.type.resumed"), nullptr);
}

// Only an explicit false is off.
TEST(StoredSettings, MissingOrMistypedBooleansAreOn) {
    EXPECT_TRUE(StoredSettings::isOn(std::nullopt));
    EXPECT_TRUE(StoredSettings::isOn(true));
    EXPECT_FALSE(StoredSettings::isOn(false));
}

// An unknown key and a key without a text default both give an empty string, so the result can't
// tell the two apart.
TEST(StoredSettings, TextDefaults) {
    EXPECT_EQ(StoredSettings::text("terminal.font", std::nullopt), "system");
    EXPECT_EQ(StoredSettings::text("appLanguage", std::nullopt), "system");
    EXPECT_EQ(StoredSettings::text("terminal.font", std::string("Hack")), "Hack");
    EXPECT_EQ(StoredSettings::text("notif.enabled", std::nullopt), "");
    EXPECT_EQ(StoredSettings::text("nope", std::nullopt), "");
}

// The eight items are the system entry and seven languages. The items after the first compare
// equal as a whole, so the flag on English stays set under Japanese and does not mark the current
// language.
TEST(SettingsPickers, LanguageItems) {
    const auto en = SettingsPickers::languageItems(AppLanguage::en);
    ASSERT_EQ(en.size(), 8U);
    EXPECT_EQ(en[0], (SettingsPickers::Item{"system", "System (automatic)", false}));
    EXPECT_EQ(en[1], (SettingsPickers::Item{"en", "English", true}));
    EXPECT_EQ(en[5], (SettingsPickers::Item{"zh-Hans", "简体中文", false}));
    const auto ja = SettingsPickers::languageItems(AppLanguage::ja);
    EXPECT_NE(ja[0].text, en[0].text);
    for (std::size_t i = 1; i < en.size(); ++i) EXPECT_EQ(ja[i], en[i]);  // native names stay

    EXPECT_EQ(SettingsPickers::selectedIndex(en, "system"), 0U);
    EXPECT_EQ(SettingsPickers::selectedIndex(en, "ja"), 6U);
    EXPECT_EQ(SettingsPickers::selectedIndex(en, "JA"), std::nullopt);
    EXPECT_EQ(SettingsPickers::selectedIndex(en, "klingon"), std::nullopt);
}

// A font's name is both its id and its text. Fonts follow the system entry, so Hack, second in the
// given list, has index 2.
TEST(SettingsPickers, FontItems) {
    const auto items = SettingsPickers::fontItems(AppLanguage::en, {"DejaVu Sans Mono", "Hack"});
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0], (SettingsPickers::Item{"system", "System monospace (default)", false}));
    EXPECT_EQ(items[2], (SettingsPickers::Item{"Hack", "Hack", false}));
    EXPECT_EQ(SettingsPickers::selectedIndex(items, "Hack"), 2U);
    EXPECT_EQ(SettingsPickers::selectedIndex(items, "Menlo"), std::nullopt);  // no longer installed
}

// Host and port are kept, a path such as /en/ gives way to /privacy/, and https is added when no
// scheme is given. Another scheme, a query or an empty host gives no link.
TEST(SettingsPickers, PrivacyPolicyUrl) {
    struct Case {
        const char* site;
        std::optional<std::string> expected;
    };
    const Case cases[]{
        {"orvane.dev", "https://orvane.dev/privacy/"},
        {"https://orvane.dev", "https://orvane.dev/privacy/"},
        {"https://orvane.dev/", "https://orvane.dev/privacy/"},
        {"https://orvane.dev/en/", "https://orvane.dev/privacy/"},
        {"localhost:8080", "https://localhost:8080/privacy/"},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"http://orvane.dev", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"orvane.dev?x=1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsPickers::privacyPolicyUrl(c.site), c.expected) << c.site;
}

}  // namespace
}  // namespace orvane
