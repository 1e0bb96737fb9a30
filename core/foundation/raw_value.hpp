// Conversion from a raw value (the text a case is stored or sent as) back to
// an enumeration case. Each enumeration specialises fromRawValue beside its
// own rawValue(E) overload; the primary template is deliberately undefined so
// that a type without a specialisation fails to link.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

template <class E>
[[nodiscard]] std::optional<E> fromRawValue(std::string_view raw);

}  // namespace orvane
