// The model catalogue's cache file: one compact JSON object with "models"
// (ids by agent kind), "fetchedAt" (seconds since 2001-01-01 UTC) and, in
// files written since limits were kept, "limits" (context sizes by model id).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/agents/model_catalog.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct CachedCatalog {
    ModelCatalog::Catalog models;
    Date fetchedAt;
    std::optional<ModelCatalog::ContextLimits> limits;

    bool operator==(const CachedCatalog&) const = default;
};

namespace CachedCatalogCodec {

// Nothing unless "models" (lists of strings) and "fetchedAt" (a number) are
// there; a "limits" that is there must map ids to integers.
[[nodiscard]] std::optional<CachedCatalog> decode(std::string_view text);
[[nodiscard]] std::string encode(const CachedCatalog& catalog);

}  // namespace CachedCatalogCodec
}  // namespace orvane
