// The session's Secret Service (org.freedesktop.secrets) through libsecret:
// one secret per key of the application. Used only while a service runs on
// the session bus; none is started for the asking, so a session without
// one answers at once and the caller keeps its own file. Secrets are never
// logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::SecretService {

// Whether the session bus has a secret service now.
[[nodiscard]] bool available();
// The secret stored under `key`; none when there is no such item or no service.
[[nodiscard]] std::optional<std::string> lookup(std::string_view key);
// Stores `secret` under `key` in the default collection, replacing an older
// one; false when no service took it.
[[nodiscard]] bool store(std::string_view key, std::string_view label, std::string_view secret);

}  // namespace orvane::SecretService
