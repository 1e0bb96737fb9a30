/*
 * Filters and orders palette rows by index, leaving the rows themselves untouched. `folded` brings
 * text and query to one comparable form, and both `containsIgnoringCase` and `visibleSessions`
 * search in that form. Sorting comes before filtering, so the kept indexes are already in display
 * order.
 */
#include "core/workspace/palette_filter.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>

namespace orvane::PaletteFilter {
namespace {

// Full case folding, then NFC, so "É" typed as E + U+0301 still meets "é".
icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Full folding can change the length: "ß" becomes "ss", so "STRASSE" finds "straße".
    s.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return s;
    icu::UnicodeString normal = nfc->normalize(s, status);
    return U_SUCCESS(status) ? normal : s;
}

}  // namespace

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    // ICU's indexOf finds no match for an empty needle, so the empty query is answered here.
    if (query.empty()) return true;
    return folded(text).indexOf(folded(query)) >= 0;
}

std::vector<std::size_t> visibleSessions(std::span<const Row> rows, std::string_view query) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int rankA = rows[a].needsAttention ? 0 : 1;
        const int rankB = rows[b].needsAttention ? 0 : 1;
        if (rankA != rankB) return rankA < rankB;
        return rows[a].startedAt < rows[b].startedAt;
    });
    if (query.empty()) return order;
    const icu::UnicodeString needle = folded(query);
    std::vector<std::size_t> kept;
    for (std::size_t i : order) {
        const Row& r = rows[i];
        // The fields are searched one by one, so a query that runs from the title into the project
        // name does not match.
        if (folded(r.title).indexOf(needle) >= 0 || folded(r.projectName).indexOf(needle) >= 0 ||
            folded(r.kindName).indexOf(needle) >= 0) {
            kept.push_back(i);
        }
    }
    return kept;
}

}  // namespace orvane::PaletteFilter
