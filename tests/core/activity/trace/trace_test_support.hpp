// Times and event printing shared by the trace reader tests.
#pragma once

#include <ostream>
#include <string>

#include "core/activity/trace/tool_trace.hpp"
#include "core/activity/transcripts/timestamp.hpp"

namespace orvane {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ToolEvent. Missing values print as "-" or -1.
inline void PrintTo(const ToolEvent& e, std::ostream* os) {
    *os << "{" << e.id << ", " << e.name << ", " << rawValue(e.category) << ", target " << e.target.value_or("-")
        << ", at " << e.timestamp.value_or(-1) << ", sidechain " << e.isSidechain << ", succeeded "
        << (e.succeeded ? (*e.succeeded ? "true" : "false") : "-") << ", duration " << e.durationSeconds.value_or(-1)
        << ", error " << e.error.value_or("-") << "}";
}

namespace tracetest {

inline const std::string kEllipsis = "\xE2\x80\xA6";

// Pads to two digits, so at(5) gives "2025-06-01T10:00:05.250Z"; the second should lie in 0 to 59.
inline std::string at(int second) {
    return "2025-06-01T10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ".250Z";
}
// Dereferences the parsed value directly, so at must keep yielding a stamp that parseTimestamp
// accepts.
inline double secondsAt(int second) { return *SessionHistory::parseTimestamp(at(second)); }

}  // namespace tracetest
}  // namespace orvane
