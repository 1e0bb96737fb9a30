// What the quit confirmation says: which live sessions it lists, in which
// order (working ones first, otherwise the store's order), and the summary
// line under its title; the alert's title when the window is hidden.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/l10n/app_language.hpp"
#include "core/model/session_status.hpp"

namespace orvane {

// Indexes into `statuses` (the store's order) of the live ones, working
// first; each group keeps the store's order.
[[nodiscard]] std::vector<std::size_t> quitListOrder(std::span<const SessionStatus> statuses);

// "3 active sessions will be stopped. One of them is still working." for
// `listed` sessions of which `working` are working.
[[nodiscard]] std::string quitSummary(std::size_t listed, std::size_t working, AppLanguage language);

// "1 session still active".
[[nodiscard]] std::string quitAlertTitle(std::size_t live, AppLanguage language);

}  // namespace orvane
