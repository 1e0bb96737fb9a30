// Rules for answering an agent's permission prompt from outside its terminal
// (a notification action or the phone): how long a request stays
// answerable, and how a request reads in one line. The keys that answer it
// are each agent's own (ApprovalWait).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"

namespace orvane::ApprovalPolicy {

enum class Decision { approve, deny };

struct Request {
    std::string toolName;
    std::string detail;  // one line, at most detailLimit characters
    bool operator==(const Request&) const = default;
};

inline constexpr double staleAfter = 900.0;  // seconds
inline constexpr std::size_t detailLimit = 120;  // characters

// True only while the session still waits, the request is unanswered and it
// was raised between 0 and staleAfter seconds ago (both ends included).
[[nodiscard]] bool canAct(Date emittedAt, Date now, bool stillWaiting, bool alreadyAnswered);

// The tool name unchanged; the detail folded to one line and shortened.
[[nodiscard]] Request summarize(std::string_view toolName, std::string_view detail);

// How a request reads: "Edit: src/a.c", the tool alone without a detail.
[[nodiscard]] std::string line(const Request& request);

}  // namespace orvane::ApprovalPolicy

namespace orvane {

[[nodiscard]] std::string_view rawValue(ApprovalPolicy::Decision decision);
template <>
[[nodiscard]] std::optional<ApprovalPolicy::Decision> fromRawValue<ApprovalPolicy::Decision>(std::string_view raw);

}  // namespace orvane
