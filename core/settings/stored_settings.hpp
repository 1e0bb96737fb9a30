// The preferences the settings screen shows and writes, each under a fixed
// key that its reader looks up itself when it acts. Every Boolean is on
// unless it holds the Boolean false: a missing key, or one another program
// wrote with a number or a text, reads as on everywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::StoredSettings {

inline constexpr std::string_view notificationsEnabled = "notif.enabled";
inline constexpr std::string_view confirmSessionClose = "confirmSessionClose";
inline constexpr std::string_view telemetryEnabled = "telemetry.enabled";
inline constexpr std::string_view autoResume = "resume.auto";
inline constexpr std::string_view restoreSessions = "restore.enabled";
inline constexpr std::string_view terminalFont = "terminal.font";
inline constexpr std::string_view appLanguage = "appLanguage";

// The font and language value that follows the system.
inline constexpr std::string_view systemValue = "system";

enum class Type { boolean, text };

struct Entry {
    std::string_view key;
    Type type = Type::boolean;
    // Text settings only; every Boolean defaults to true.
    std::string_view textDefault;

    bool operator==(const Entry&) const = default;
};

// The screen's settings: the notification master and its five kinds, the
// three session switches, the font, the language and the usage statistics.
[[nodiscard]] std::span<const Entry> all();
[[nodiscard]] const Entry* entry(std::string_view key);

// What a Boolean reader acts on, given the typed read (none for a missing or
// mistyped value).
[[nodiscard]] constexpr bool isOn(std::optional<bool> stored) { return stored.value_or(true); }

// A text setting as its reader sees it: the stored text, else the default.
// Unknown keys give an empty text.
[[nodiscard]] std::string text(std::string_view key, const std::optional<std::string>& stored);

}  // namespace orvane::StoredSettings
