/*
 * Builds the shell scripts that look for the agent tools and turns their "OV::" lines into changes
 * of a Detection. A probe calls start, passes the complete lines from LineSplitter to applyLine,
 * and closes with finish, or with fail when the shell could not run. An install goes through
 * beginInstall, then its output through parseReadBack and applyReadBack. The probe steps return a
 * Change that says which fields they wrote.
 */
#include "core/agents/tool_probe.hpp"

#include "core/foundation/text.hpp"

namespace orvane::ToolProbe {
namespace {

// Yields at least one field, since the text after the last "::" is added even when empty:
// "OV::x::version::" gives four fields. The views point into line, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find("::", from);
        if (at == std::string_view::npos) break;
        fields.push_back(line.substr(from, at - from));
        from = at + 2;
    }
    fields.push_back(line.substr(from));
    return fields;
}

std::optional<std::string> versionText(std::string_view raw) {
    const std::string_view trimmed = text::trimAscii(raw, " \t\r\n");
    // An empty or blank version becomes no version rather than an empty string.
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Stores a state and tells whether anything changed, which becomes Change::states in applyLine.
// Writing the same state and version again returns false.
bool set(Detection& detection, std::string_view id, ToolState state) {
    auto it = detection.states.find(id);
    if (it == detection.states.end()) {
        detection.states.emplace(std::string(id), std::move(state));
        return true;
    }
    if (it->second == state && it->second.version == state.version) return false;
    it->second = std::move(state);
    return true;
}

}  // namespace

std::string nameList() {
    std::string list;
    for (const auto& tool : AgentTool::all()) {
        list += tool.binary;
        list += ' ';
    }
    list += "npm";
    return list;
}

std::string script() {
    const std::string list = nameList();
    // The first loop runs in sequence, so every presence line is printed before any version line.
    // The version calls then run in background subshells, so a slow tool does not hold up the
    // others, and their lines come in no fixed order. The final wait keeps the shell alive until
    // all of them have printed.
    return "for b in " + list +
           "; do\n"
           "  if command -v \"$b\" >/dev/null 2>&1; then echo \"OV::$b::present\"; else echo \"OV::$b::missing\"; fi\n"
           "done\n"
           "for b in " +
           list +
           "; do\n"
           "  ( command -v \"$b\" >/dev/null 2>&1 && [ \"$b\" != npm ]     && echo \"OV::$b::version::$(\"$b\" --version "
           "2>/dev/null | head -1)\" ) &\n"
           "done\n"
           "wait";
}

std::vector<std::string> LineSplitter::feed(std::string_view chunk) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = chunk.find('\n', from);
        if (at == std::string_view::npos) break;
        // rest_ still holds the start of the line from earlier chunks: after "OV::a", the chunk
        // "b\nOV" completes "OV::ab" and leaves "OV" waiting.
        rest_.append(chunk.substr(from, at - from));
        // UTF-8 is checked only on the whole line, when no character can still be cut in half. The
        // clear afterwards drops a refused line and empties the string that was moved from.
        if (text::isValidUtf8(rest_)) lines.push_back(std::move(rest_));
        rest_.clear();
        from = at + 1;
    }
    rest_.append(chunk.substr(from));
    return lines;
}

std::string readBackScript(const AgentTool& tool) {
    const std::string b(tool.binary);
    return "if command -v " + b + " >/dev/null 2>&1; then echo OV::" + b + "::present; echo \"OV::" + b + "::version::$(" + b +
           " --version 2>/dev/null | head -1)\"; else echo \"OV::" + b + "::missing\"; fi";
}

ReadBack parseReadBack(const AgentTool& tool, std::string_view output) {
    ReadBack result;
    LineSplitter splitter;
    // Only text ended by a line break is examined, because the splitter keeps an unfinished last
    // piece to itself.
    for (const auto& line : splitter.feed(output)) {
        const auto fields = splitFields(line);
        if (fields.size() < 3 || fields[0] != "OV" || fields[1] != tool.binary) continue;
        if (fields[2] == "missing") {
            result = {};
        } else if (fields[2] == "present") {
            // Starts afresh, so a version from an earlier line does not carry over to a later
            // presence line.
            result = {.found = true};
        } else if (fields[2] == "version") {
            result.found = true;
            result.version.clear();
            // Puts back the separators that splitFields removed: the fields "1" and "2" become
            // "1::2" again.
            for (std::size_t i = 3; i < fields.size(); ++i) {
                if (i > 3) result.version += "::";
                result.version += fields[i];
            }
        }
    }
    return result;
}

Change start(Detection& detection) {
    Change change;
    // Tests whether a value is known, not whether it is true, so a known false is reset and
    // reported too.
    if (detection.npmAvailable) {
        detection.npmAvailable.reset();
        change.npm = true;
    }
    for (const auto& tool : AgentTool::all()) {
        if (!detection.states.contains(tool.id)) {
            detection.states.emplace(std::string(tool.id), ToolState::checking());
            change.states = true;
        }
    }
    return change;
}

Change applyLine(Detection& detection, std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() < 3 || fields[0] != "OV") return {};
    if (fields[1] == "npm") {
        const bool present = fields[2] == "present";
        // An empty optional equals neither true nor false, so the first npm line of a probe is
        // reported even when it says missing.
        if (detection.npmAvailable == present) return {};
        detection.npmAvailable = present;
        return {.npm = true};
    }
    // Lines for binaries outside the tool table are ignored.
    const AgentTool* tool = AgentTool::withBinary(fields[1]);
    if (tool == nullptr) return {};
    if (fields[2] == "present") {
        auto it = detection.states.find(tool->id);
        // A version read earlier survives a later presence line.
        if (it != detection.states.end() && it->second.state == ToolState::Case::installed) return {};
        return {.states = set(detection, tool->id, ToolState::installed())};
    }
    if (fields[2] == "missing") return {.states = set(detection, tool->id, ToolState::missing())};
    if (fields[2] == "version") {
        // A version that holds "::" itself stays whole.
        std::string joined;
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (i > 3) joined += "::";
            joined += fields[i];
        }
        // Replaces whatever state the tool had. An empty version still means installed, only
        // without a version.
        return {.states = set(detection, tool->id, ToolState::installed(versionText(joined)))};
    }
    return {};
}

Change finish(Detection& detection) {
    Change change;
    for (auto& [id, state] : detection.states) {
        // Only checking is resolved here; an install in progress and results already read stay as
        // they are.
        if (state.state == ToolState::Case::checking) {
            state = ToolState::missing();
            change.states = true;
        }
    }
    if (!detection.npmAvailable) {
        detection.npmAvailable = false;
        change.npm = true;
    }
    return change;
}

Change fail(Detection& detection) {
    Change change = finish(detection);
    // finish has given npm a value by now, so this acts only when a line had already reported it
    // present.
    if (detection.npmAvailable != false) {
        detection.npmAvailable = false;
        change.npm = true;
    }
    return change;
}

bool beginInstall(Detection& detection, std::string_view toolID) {
    auto it = detection.states.find(toolID);
    // Every other state, or none at all, is replaced by installing.
    if (it != detection.states.end() && it->second.state == ToolState::Case::installing) return false;
    set(detection, toolID, ToolState::installing());
    return true;
}

void applyReadBack(Detection& detection, std::string_view toolID, bool found, std::string_view versionOutput) {
    // Output that does not decode counts as no version.
    const std::string_view version = text::isValidUtf8(versionOutput) ? versionOutput : std::string_view{};
    set(detection, toolID, found ? ToolState::installed(versionText(version)) : ToolState::missing());
}

}  // namespace orvane::ToolProbe
