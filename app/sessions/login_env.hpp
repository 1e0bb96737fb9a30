// The user's login environment: captured once in the background from the
// login shell, then merged into the environment of every session that
// starts after it. Until then, and after a failed capture, sessions start
// their command through a login shell themselves.
#pragma once

#include <QFuture>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/sessions/login_env.hpp"

namespace orvane::LoginEnv {

// A start-up file that never returns, or a background job that keeps the
// output open, must not keep the capture alive for good.
inline constexpr std::chrono::milliseconds defaultTimeLimit{20000};

// Blocking: runs `shell` (/bin/sh for a csh-family shell) as a login and
// interactive shell, reads what it prints up to the end or the time limit,
// and reaps it (its whole process group when the limit is hit). Nothing for a shell that cannot start,
// exits with another status than 0, prints no marker, or runs too long.
[[nodiscard]] std::optional<std::vector<std::string>> capture(const std::string& shell,
                                                              std::chrono::milliseconds timeLimit = defaultTimeLimit);

// Starts the capture from the user's login shell off the main thread; the
// result is stored on the main thread. Called once, at start-up.
QFuture<void> warmUp();

// Main thread only. Absent while the capture runs and after it failed.
[[nodiscard]] const std::optional<std::vector<std::string>>& captured();
void setCaptured(std::optional<std::vector<std::string>> environment);

}  // namespace orvane::LoginEnv
