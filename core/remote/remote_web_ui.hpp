// The phone's page: one self-contained HTML text (resources/remote/phone.html,
// built into the library), and its localisation into the desktop's language.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace orvane::RemoteWebUI {

// The page, in English.
[[nodiscard]] std::string_view html();

struct Localizable {
    std::string_view source;  // the English text exactly as the page holds it
    std::string_view key;     // the localisation key whose text replaces it
};
// The 22 texts of the page, in their order.
[[nodiscard]] std::span<const Localizable> localizable();

// The page with each source replaced by the text of its key in `texts`
// (key → text): a straight apostrophe becomes ’, and each text is escaped for
// where it lands, as a string of the script or as HTML. All occurrences are
// found in the English page first, so an inserted text is never searched
// again. A key without a text, or with the source's own text, stays English.
[[nodiscard]] std::string localized(const std::map<std::string, std::string, std::less<>>& texts);

namespace detail {
std::string_view embeddedPage();
}

}  // namespace orvane::RemoteWebUI
