// One usage-limit window of an agent account (a five-hour window, a weekly
// window, a weekly window of one model), shared by the Claude and Codex
// readers so that the application ranks and alerts on both alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct QuotaWindow {
    enum class Provider { claude, codex };
    enum class Kind { session, weekly, weeklyOpus, weeklySonnet, weeklyModel };

    Provider provider;
    Kind kind;
    // Percent used as the source reports it: neither rounded nor clamped.
    double percent;
    std::optional<Date> resetsAt;
    // Set only on weeklyModel windows from Claude's per-model limits.
    std::optional<std::string> modelName;

    // "provider.kind", then ".modelName" when a model name is present (even
    // an empty one). The application keys its alert state by it.
    [[nodiscard]] std::string id() const;

    bool operator==(const QuotaWindow&) const = default;
};

[[nodiscard]] std::string_view rawValue(QuotaWindow::Provider p);
[[nodiscard]] std::string_view rawValue(QuotaWindow::Kind k);
template <>
[[nodiscard]] std::optional<QuotaWindow::Provider> fromRawValue<QuotaWindow::Provider>(std::string_view raw);
template <>
[[nodiscard]] std::optional<QuotaWindow::Kind> fromRawValue<QuotaWindow::Kind>(std::string_view raw);

}  // namespace orvane
