/*
 * Builds the pickers' item lists, finds the item for a stored value, and turns a site name into
 * the privacy page's address. Both lists start with the item tagged systemValue, and selectedIndex
 * compares those tags exactly with the stored text.
 */
#include "core/settings/settings_pickers.hpp"

#include "core/l10n/l10n.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane::SettingsPickers {

std::vector<Item> languageItems(AppLanguage language) {
    std::vector<Item> items{{std::string(StoredSettings::systemValue), L10n::t(language, "settings.language.system")}};
    for (AppLanguage each : allAppLanguages) {
        // The size is read before the push: it is 1 only for the first language, which puts a
        // single separator after the system item.
        items.push_back({std::string(rawValue(each)), std::string(nativeName(each)), items.size() == 1});
    }
    return items;
}

std::vector<Item> fontItems(AppLanguage language, const std::vector<std::string>& installedFonts) {
    std::vector<Item> items{{std::string(StoredSettings::systemValue), L10n::t(language, "settings.font.system")}};
    for (const auto& name : installedFonts) items.push_back({name, name});
    return items;
}

// The first match wins if a tag occurs twice.
std::optional<std::size_t> selectedIndex(const std::vector<Item>& items, std::string_view stored) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].tag == stored) return i;
    }
    return std::nullopt;
}

std::optional<std::string> privacyPolicyUrl(std::string_view productSite) {
    std::string_view host = productSite;
    constexpr std::string_view https = "https://";
    if (host.starts_with(https)) {
        host.remove_prefix(https.size());
    } else if (host.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    host = host.substr(0, host.find('/'));
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) return std::nullopt;
    }
    return std::string(https) + std::string(host) + "/privacy/";
}

}  // namespace orvane::SettingsPickers
