// Conversion of enumerations from their raw (string) values. Each enumeration
// with raw values specialises fromRawValue beside its own rawValue overload.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

template <typename E>
[[nodiscard]] std::optional<E> fromRawValue(std::string_view raw);

}  // namespace orvane
