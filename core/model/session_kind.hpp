// What a session runs: one of the three agent command-line tools, a plain
// login shell or a service command. Each kind carries its presentation (name,
// symbol, colour) so every view shows it the same way. The raw value is the
// stored form and a kind's identity in lists.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/model/color.hpp"
#include "core/model/display_text.hpp"

namespace orvane {

enum class SessionKind { claude, codex, gemini, shell, service };

// In menu and list order.
inline constexpr std::array<SessionKind, 5> allSessionKinds{
    SessionKind::claude, SessionKind::codex, SessionKind::gemini, SessionKind::shell, SessionKind::service};

[[nodiscard]] std::string_view rawValue(SessionKind kind);
// Exact, case-sensitive: "Claude" and "claude " name no kind.
template <>
[[nodiscard]] std::optional<SessionKind> fromRawValue<SessionKind>(std::string_view raw);

// The agents' product names are fixed; shell and service are localised.
[[nodiscard]] DisplayText displayName(SessionKind kind);
// A symbol image name ("sparkle", "sparkles", "diamond", "terminal", "server.rack").
[[nodiscard]] std::string_view symbolName(SessionKind kind);
[[nodiscard]] Color color(SessionKind kind);
// The command a session of the kind runs when started without one; none for
// shell and service.
[[nodiscard]] std::optional<std::string_view> defaultCommand(SessionKind kind);
// Agent-only behaviour (status from output and transcript, the bell, usage
// limits) tests this rather than listing kinds.
[[nodiscard]] bool isAgent(SessionKind kind);

void to_json(nlohmann::json& j, SessionKind kind);
// A JSON string holding a raw value; nothing for anything else.
[[nodiscard]] std::optional<SessionKind> sessionKindFromJson(const json::Element& e);

}  // namespace orvane
