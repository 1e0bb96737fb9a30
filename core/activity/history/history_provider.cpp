/*
 * Turns a provider into its stored name and back. Parsing compares against rawValue over
 * kProviderAllCases, so a new provider must join that array as well as the switch.
 */
#include "core/activity/history/history_provider.hpp"

namespace orvane {
namespace SessionHistory {

std::string_view rawValue(Provider provider) {
    switch (provider) {
        case Provider::claude: return "claude";
        case Provider::codex: return "codex";
        case Provider::gemini: return "gemini";
    }
    return "claude";
}

}  // namespace SessionHistory

template <>
std::optional<SessionHistory::Provider> fromRawValue<SessionHistory::Provider>(std::string_view raw) {
    for (auto p : SessionHistory::kProviderAllCases)
        if (SessionHistory::rawValue(p) == raw) return p;
    return std::nullopt;
}

}  // namespace orvane
