/*
 * Keeps what is fixed about each session kind in one table, from which the raw value, name,
 * symbol, colour and default command are read. The JSON form is the raw value alone, and reading
 * it searches the same table, so both directions agree.
 */
#include "core/model/session_kind.hpp"

#include "core/foundation/json.hpp"

namespace orvane {

namespace {

struct KindInfo {
    std::string_view raw;
    DisplayText name;
    std::string_view symbol;
    Color color;
    std::optional<std::string_view> command;
};

// Rows must stand in the order of the SessionKind enumerators, since info() uses the enumerator's
// number as the index: shell is 3 and takes the fourth row.
constexpr std::array<KindInfo, 5> kinds{{
    {"claude", DisplayText::fixed("Claude Code"), "sparkle", {0.85, 0.55, 0.35}, "claude"},
    {"codex", DisplayText::fixed("Codex"), "sparkles", {0.55, 0.75, 0.95}, "codex"},
    {"gemini", DisplayText::fixed("Gemini"), "diamond", {0.62, 0.58, 0.95}, "gemini"},
    {"shell", DisplayText::key("kind.shell"), "terminal", {0.60, 0.85, 0.65}, std::nullopt},
    {"service", DisplayText::key("kind.service"), "server.rack", {0.95, 0.75, 0.45}, std::nullopt},
}};

const KindInfo& info(SessionKind kind) { return kinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view rawValue(SessionKind kind) { return info(kind).raw; }

template <>
std::optional<SessionKind> fromRawValue<SessionKind>(std::string_view raw) {
    // Only kinds listed in allSessionKinds can be found, so a new kind needs an entry there as
    // well as a row above.
    for (auto kind : allSessionKinds) {
        if (info(kind).raw == raw) return kind;
    }
    return std::nullopt;
}

DisplayText displayName(SessionKind kind) { return info(kind).name; }
std::string_view symbolName(SessionKind kind) { return info(kind).symbol; }
Color color(SessionKind kind) { return info(kind).color; }
std::optional<std::string_view> defaultCommand(SessionKind kind) { return info(kind).command; }

bool isAgent(SessionKind kind) {
    return kind == SessionKind::claude || kind == SessionKind::codex || kind == SessionKind::gemini;
}

void to_json(nlohmann::json& j, SessionKind kind) { j = rawValue(kind); }

std::optional<SessionKind> sessionKindFromJson(const json::Element& e) {
    auto s = json::asString(e);
    return s ? fromRawValue<SessionKind>(*s) : std::nullopt;
}

}  // namespace orvane
