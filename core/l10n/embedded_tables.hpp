// The language tables as built into the library: the JSON text of every
// resources/l10n/<code>.json, embedded by the build (the definition is a
// generated source). L10n turns one into a lookup table on first use.
#pragma once

#include <span>
#include <string_view>

namespace orvane::detail {

struct EmbeddedL10nTable {
    std::string_view code;  // the file name without ".json"
    std::string_view json;  // an object of key to text, in table order
};

// Sorted by code.
[[nodiscard]] std::span<const EmbeddedL10nTable> embeddedL10nTables();

}  // namespace orvane::detail
