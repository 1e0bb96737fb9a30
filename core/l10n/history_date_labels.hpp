// The history list's date texts in the interface language's locale: a day
// heading ("TODAY", "YESTERDAY", "MAR 5, 2024") and a time of day ("3:04 PM").
// The current moment and zone are arguments, so the words for today and
// yesterday follow the caller's clock rather than the process's.
#pragma once

#include <string>

#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

// The medium date of `day`, or the language's word for it when it lies up to
// two days from `now` and the language has one, in upper case.
[[nodiscard]] std::string historyDayHeading(Date day, Date now, const TimeZone& zone, AppLanguage language);

// The short time of day.
[[nodiscard]] std::string historyTimeLabel(Date at, const TimeZone& zone, AppLanguage language);

}  // namespace orvane
