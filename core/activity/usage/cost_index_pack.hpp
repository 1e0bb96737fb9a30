// The cost index file's compact form, made to be read fast by a program that
// has just started: a header (the format's name and number, the length and a
// checksum of what follows), a table of the strings many entries share
// (folders, kinds, working folders, model names), then the entries with their
// fields by position and whole numbers as variable-length integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/usage/cost_index.hpp"

namespace orvane::CostService {

[[nodiscard]] std::string packIndex(const Index& index);

// Nothing for bytes that are not a whole index of this form: cut short, with
// anything after the end, any byte changed, a count larger than the bytes
// could hold, a reference outside the table or a path given twice. The index
// is rebuilt from the logs then.
[[nodiscard]] std::optional<Index> unpackIndex(std::string_view bytes);

// The checksum the header holds of the bytes after it.
[[nodiscard]] std::uint64_t packedChecksum(std::string_view bytes);

}  // namespace orvane::CostService
