// Decimal integers as protocols and tools write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// One optional "+" or "-", then decimal digits and nothing else, within 64
// bits; nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> parseSignedDecimal(std::string_view s);

}  // namespace orvane
