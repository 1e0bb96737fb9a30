// The user's login environment: captured once in the background from the
// login shell, then merged into the environment of every session that
// starts after it. Until then, and after a failed capture, sessions start
// their command through a login shell themselves.
#pragma once

#include <QFuture>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sessions/login_env.hpp"

namespace orvane::LoginEnv {

// A start-up file that never returns, or a background job that keeps the
// output open, must not keep the capture alive for good.
inline constexpr std::chrono::milliseconds defaultTimeLimit{20000};

// Blocking: runs `shell` (/bin/sh for a csh-family shell) as a login and
// interactive shell over what a session inherits of `environment` (this
// process's, "KEY=value"), reads what it prints up to the end or the time
// limit, and reaps it (its whole process group when the limit is hit).
// Nothing for a shell that cannot start, exits with another status than 0,
// prints no marker, or runs too long.
[[nodiscard]] std::optional<std::vector<std::string>> capture(const std::string& shell,
                                                              std::span<const std::string> environment,
                                                              std::chrono::milliseconds timeLimit = defaultTimeLimit);

}  // namespace orvane::LoginEnv

namespace orvane {

// The login environment as the application holds it: one for the whole
// program, made by whoever builds it and handed to those that read it.
// Main thread only.
class LoginEnvironment {
public:
    LoginEnvironment();

    // Starts the capture from `shell` over `environment` off the main
    // thread; the result is kept on the main thread, unless this object is
    // gone by then. Called once, at start-up.
    QFuture<void> warmUp(const std::string& shell, std::vector<std::string> environment);

    // Absent while the capture runs and after it failed.
    [[nodiscard]] const std::optional<std::vector<std::string>>& captured() const;
    void setCaptured(std::optional<std::vector<std::string>> environment);

private:
    // Shared with a running capture: one that ends after this object went
    // keeps nothing.
    struct State {
        std::optional<std::vector<std::string>> captured;
    };
    std::shared_ptr<State> state_;
};

}  // namespace orvane
