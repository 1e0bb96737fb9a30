// What the session palette lists for a query: sessions that call for
// attention first, then by start time, kept to those whose title, project
// name or kind name holds the query without regard to case (accents count).
// Pure, so the widget only reads the store and draws the rows.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"

namespace orvane::PaletteFilter {

// One session as the palette matches it; `projectName` is empty for a
// session whose project is gone.
struct Row {
    std::string title;
    std::string projectName;
    std::string kindName;
    bool needsAttention = false;
    Date startedAt;
};

// True when `query` occurs in `text` once both are case-folded and in the
// same normal form; "é" still differs from "e".
[[nodiscard]] bool containsIgnoringCase(std::string_view text, std::string_view query);

// Indexes into `rows`, in the order shown. Equal ranks and start times keep
// the rows' order. A query of spaces is a query, not the empty one.
[[nodiscard]] std::vector<std::size_t> visibleSessions(std::span<const Row> rows, std::string_view query);

}  // namespace orvane::PaletteFilter
