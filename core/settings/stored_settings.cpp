/*
 * Holds the constant table of settings and answers lookups from it: text uses entry to find the
 * default when nothing is stored.
 */
#include "core/settings/stored_settings.hpp"

#include <array>

#include "core/sessions/notification_content.hpp"

namespace orvane::StoredSettings {
namespace {

constexpr std::array<Entry, 12> kEntries{{
    {notificationsEnabled, Type::boolean, {}},
    {"notif.type.waiting", Type::boolean, {}},
    {"notif.type.idle", Type::boolean, {}},
    {"notif.type.done", Type::boolean, {}},
    {"notif.type.failed", Type::boolean, {}},
    {"notif.type.quota", Type::boolean, {}},
    {confirmSessionClose, Type::boolean, {}},
    {telemetryEnabled, Type::boolean, {}},
    {autoResume, Type::boolean, {}},
    {restoreSessions, Type::boolean, {}},
    {terminalFont, Type::text, systemValue},
    {appLanguage, Type::text, systemValue},
}};

// Stops the build if the two constants differ, so the master switch has one key in both places.
static_assert(notificationsEnabled == NotificationContent::masterSwitchKey);

}  // namespace

std::span<const Entry> all() { return kEntries; }

// The pointer goes into the constant table, so it stays valid and the caller must not free it;
// null for an unknown key.
const Entry* entry(std::string_view key) {
    for (const Entry& e : kEntries) {
        if (e.key == key) return &e;
    }
    return nullptr;
}

// A stored text is returned unchecked, even when empty or under an unknown key.
std::string text(std::string_view key, const std::optional<std::string>& stored) {
    if (stored) return *stored;
    const Entry* e = entry(key);
    if (e == nullptr || e->type != Type::text) return {};
    return std::string(e->textDefault);
}

}  // namespace orvane::StoredSettings
