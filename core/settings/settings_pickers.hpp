// The items of the settings' pickers and the address of the privacy page.
// Each item carries the value it stores (its tag) and its text; a stored
// value that matches no tag selects nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/l10n/app_language.hpp"

namespace orvane::SettingsPickers {

struct Item {
    std::string tag;
    std::string text;
    // A separator before this item.
    bool separatorBefore = false;

    bool operator==(const Item&) const = default;
};

// "System (automatic)" in `language`, then each language under its own
// name, never translated.
[[nodiscard]] std::vector<Item> languageItems(AppLanguage language);
// The system's fixed font, then each installed candidate under its name.
[[nodiscard]] std::vector<Item> fontItems(AppLanguage language, const std::vector<std::string>& installedFonts);
[[nodiscard]] std::optional<std::size_t> selectedIndex(const std::vector<Item>& items, std::string_view stored);

// "https://<site>/privacy/" for a site given as "orvane.dev" or as an
// https address (a trailing slash or path is dropped); none when the build
// names no site or an address that is not https.
[[nodiscard]] std::optional<std::string> privacyPolicyUrl(std::string_view productSite);

}  // namespace orvane::SettingsPickers
