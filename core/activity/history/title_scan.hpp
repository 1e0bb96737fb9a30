// A transcript's short title for the cost view, gathered line by line as the
// cost scan reads the file and stored with the file's entry in the cost
// index, so that a later scan of appended lines carries on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/history/history_provider.hpp"
#include "core/foundation/json_fwd.hpp"

namespace orvane::SessionHistory {

struct TitleScan {
    // The latest title the agent wrote itself.
    std::optional<std::string> summary;
    std::optional<std::string> firstPrompt;
    // Claude only: the first prompt of a sub-agent conversation.
    std::optional<std::string> sidechainPrompt;
    // Lines other than title lines looked at while no first prompt was known;
    // the search for one ends at titleProbeLimit.
    std::int64_t probes = 0;

    [[nodiscard]] std::optional<std::string> resolved() const;

    // Unset candidates are left out.
    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing without an integer "probes" or with a candidate that is not a
    // string (null counts as unset).
    [[nodiscard]] static std::optional<TitleScan> fromJson(const json::Element& element);

    bool operator==(const TitleScan&) const = default;
};

void absorbTitle(std::string_view line, Provider provider, TitleScan& scan);

// The cleaned prompt of a Claude sub-agent user line.
[[nodiscard]] std::optional<std::string> claudeSidechainPrompt(std::string_view line);

}  // namespace orvane::SessionHistory
