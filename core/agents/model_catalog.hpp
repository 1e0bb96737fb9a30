// The model catalogue: which model ids each agent offers and how large each
// model's context window is. The web catalogue's document (one member per
// provider, each with a "models" object) is reduced to a few recent Claude
// ids and a table of context limits; built-in lists stand in for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::ModelCatalog {

// Model ids by agent kind raw value, in display order.
using Catalog = std::map<std::string, std::vector<std::string>, std::less<>>;
// Context windows by model id: the very type of AgentStatus::ContextWindows,
// which sessions read them as.
using ContextLimits = std::map<std::string, std::int64_t, std::less<>>;

inline constexpr std::size_t claudeModelCount = 8;
// A fetched catalogue is kept this long before the next fetch.
inline constexpr double refreshIntervalSeconds = 86400;

// An id from the network is kept only when it is plain and short enough to
// show and to compare safely.
[[nodiscard]] bool isNetworkModelID(std::string_view id);

// The provider's "claude-" ids that carry no date suffix ("-20" and six
// digits), newest "release_date" first (compared as text), undated last;
// at most `limit`.
[[nodiscard]] std::vector<std::string> recentModelIDs(std::string_view provider, std::size_t limit,
                                                      std::string_view document);
// "claude" mapped to the eight most recent Anthropic ids; empty lists left out.
[[nodiscard]] Catalog buildCatalog(std::string_view document);
// Every integer limit.context of "anthropic" and "openai" (openai's wins).
[[nodiscard]] ContextLimits contextLimits(std::string_view document);

struct Reduction {
    Catalog models;
    ContextLimits limits;
    bool operator==(const Reduction&) const = default;
};
// Both of the above from one parse; nothing when the body is not a JSON object.
[[nodiscard]] std::optional<Reduction> reduce(std::string_view document);

// The built-in lists of claude and codex.
[[nodiscard]] const Catalog& fallbackModels();

// The ids a kind offers: for codex the visible slugs of its own model cache
// first, then the catalogue's list, then the built-in one; possibly empty.
[[nodiscard]] std::vector<std::string> models(SessionKind kind, std::span<const std::string> codexCacheSlugs,
                                              const Catalog& catalog);

// Whether a catalogue of that time wants a fetch: none, at least a day old,
// or from the future (a clock set back must not keep it forever).
[[nodiscard]] bool isStale(std::optional<Date> fetchedAt, Date now);

}  // namespace orvane::ModelCatalog
