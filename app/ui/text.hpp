// Our UTF-8 text as Qt's, and the interface's words in the user's language.
#pragma once

#include <QString>

#include <string_view>

#include "core/l10n/l10n.hpp"

namespace orvane {

[[nodiscard]] inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline QString localized(std::string_view key) { return qs(L10n::t(key)); }

}  // namespace orvane
