#include "core/activity/trace/tool_trace.hpp"

#include "core/activity/trace/claude_trace_reader.hpp"
#include "core/activity/trace/trace_reader.hpp"

namespace orvane::ToolTrace {

std::vector<ToolEvent> events(std::span<const std::string> lines, Provider provider) {
    LineReader reader = nullptr;
    switch (provider) {
        case Provider::claude: reader = readClaudeLine; break;
        case Provider::codex:
        case Provider::gemini: return {};
    }
    if (!reader) return {};

    EventStore store;
    json::Parser parser;
    for (const std::string& line : lines) {
        // No trimming: a line that starts with a blank is no JSON line.
        if (line.empty() || line.front() != '{') continue;
        reader(line, store, parser);
    }
    return std::move(store.events);
}

}  // namespace orvane::ToolTrace
