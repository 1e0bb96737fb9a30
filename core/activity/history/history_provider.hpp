// The agent that wrote a transcript, as the history records, the history
// index and the cost scan name it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/foundation/raw_value.hpp"

namespace orvane {
namespace SessionHistory {

enum class Provider { claude, codex, gemini };

inline constexpr std::array<Provider, 3> kProviderAllCases = {Provider::claude, Provider::codex, Provider::gemini};

// "claude", "codex", "gemini".
[[nodiscard]] std::string_view rawValue(Provider provider);

}  // namespace SessionHistory

// Exactly the three raw values, case-sensitive.
template <>
std::optional<SessionHistory::Provider> fromRawValue<SessionHistory::Provider>(std::string_view raw);

}  // namespace orvane
