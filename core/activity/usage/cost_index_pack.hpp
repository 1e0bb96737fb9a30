// The cost index file's compact form, made to be read fast by a program that
// has just started: a header (the format's name and number, the length and a
// checksum of what follows), a table of the strings many entries share
// (folders, kinds, working folders, model names), then the entries in parts
// that can be unpacked apart, on several threads, with their fields by
// position and whole numbers as variable-length integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/cost_index.hpp"

namespace orvane::CostService {

// Entries a part holds: a few milliseconds of unpacking.
inline constexpr std::size_t kPackShare = 2000;

[[nodiscard]] std::string packIndex(const Index& index, std::size_t entriesPerPart = kPackShare);

// The header checked and the parts found; views of the bytes given.
struct PackedIndex {
    std::vector<std::string_view> strings;
    std::vector<std::string_view> parts;
};
[[nodiscard]] std::optional<PackedIndex> openPackedIndex(std::string_view bytes);
// Safe to call for different parts at once.
[[nodiscard]] std::optional<Index> unpackPart(const PackedIndex& packed, std::size_t part);
// False when a path of `part` is in `into` already.
[[nodiscard]] bool mergeParts(Index& into, Index part);

// All parts on the calling thread. Nothing for bytes that are not a whole
// index of this form: cut short, with anything after the end, any byte
// changed, a count larger than the bytes could hold, a reference outside the
// table or a path given twice. The index is rebuilt from the logs then.
[[nodiscard]] std::optional<Index> unpackIndex(std::string_view bytes);

// The checksum the header holds of the bytes after it.
[[nodiscard]] std::uint64_t packedChecksum(std::string_view bytes);

}  // namespace orvane::CostService
