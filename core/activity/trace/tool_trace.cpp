/*
 * Picks the line reader for a provider, runs it over the transcript lines and returns the events
 * it gathered in a store that lives for this one call.
 */
#include "core/activity/trace/tool_trace.hpp"

#include "core/activity/trace/claude_trace_reader.hpp"
#include "core/activity/trace/codex_trace_reader.hpp"
#include "core/activity/trace/gemini_trace_reader.hpp"
#include "core/activity/trace/trace_reader.hpp"

namespace orvane::ToolTrace {

std::vector<ToolEvent> events(std::span<const std::string> lines, Provider provider) {
    LineReader reader = nullptr;
    switch (provider) {
        case Provider::claude: reader = readClaudeLine; break;
        case Provider::codex: reader = readCodexLine; break;
        case Provider::gemini: reader = readGeminiLine; break;
    }
    if (!reader) return {};

    EventStore store;
    readObjectLines(lines, reader, store);
    // A member of a local is not moved implicitly, so without std::move the vector would be
    // copied.
    return std::move(store.events);
}

}  // namespace orvane::ToolTrace
