// What a session is doing, as the user is shown it. Only `failed` carries a
// value (the process's exit code). Never stored; which status a session is in
// is decided by the session itself.
#pragma once

#include <cstdint>
#include <optional>

#include "core/model/color.hpp"
#include "core/model/display_text.hpp"

namespace orvane {

class SessionStatus {
public:
    enum class Case { ready, working, waiting, idle, done, failed };

    static const SessionStatus ready;
    static const SessionStatus working;
    static const SessionStatus waiting;
    static const SessionStatus idle;
    static const SessionStatus done;
    [[nodiscard]] static constexpr SessionStatus failed(std::int32_t exitCode) { return {Case::failed, exitCode}; }

    [[nodiscard]] constexpr Case which() const { return case_; }
    // The exit code of `failed`; none for every other case.
    [[nodiscard]] constexpr std::optional<std::int32_t> exitCode() const {
        return case_ == Case::failed ? std::optional(exitCode_) : std::nullopt;
    }

    // failed(0) is not done, and failed(2) is not failed(3).
    bool operator==(const SessionStatus&) const = default;

private:
    constexpr SessionStatus(Case c, std::int32_t exitCode) : case_(c), exitCode_(exitCode) {}

    Case case_;
    std::int32_t exitCode_;  // 0 unless case_ is failed, so equality can compare it
};

inline constexpr SessionStatus SessionStatus::ready{Case::ready, 0};
inline constexpr SessionStatus SessionStatus::working{Case::working, 0};
inline constexpr SessionStatus SessionStatus::waiting{Case::waiting, 0};
inline constexpr SessionStatus SessionStatus::idle{Case::idle, 0};
inline constexpr SessionStatus SessionStatus::done{Case::done, 0};

// The key of the status's label; for `failed` a format whose "%d" takes the
// exit code (the argument), printed as plain decimal digits.
[[nodiscard]] DisplayText label(SessionStatus status);
// `idle` and `done` share the finished colour.
[[nodiscard]] Color color(SessionStatus status);

}  // namespace orvane
