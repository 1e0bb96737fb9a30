// The hooks a session gets from the application's services: the user's
// "resume.auto" from the settings, and the notifier's closing of a
// session's notification and its "resumed" post. The services are borrowed;
// once one is gone its hooks do nothing (and the resume counts as on).
#pragma once

#include "app/sessions/session_hooks.hpp"

namespace orvane {

class Notifier;
class SettingsStore;

// The resume's setting key.
inline constexpr const char* autoResumeKey = "resume.auto";

// Keeps the hooks' other members as they are.
[[nodiscard]] SessionHooks withServices(SessionHooks hooks, SettingsStore& settings, Notifier& notifier);

}  // namespace orvane
