/*
 * Holds the fixed tool table and searches it from the top by id, binary or session kind. Text must
 * match exactly, case included, and a miss gives a null pointer. The pointers and the span refer
 * to static storage, so they stay valid for the whole run.
 */
#include "core/agents/agent_tool.hpp"

#include <array>

namespace orvane {
namespace {

constexpr std::array<AgentTool, 3> kTools{{
    {"claude", "Claude Code", "claude", "npm install -g @anthropic-ai/claude-code", SessionKind::claude,
     std::nullopt},
    {"codex", "Codex", "codex", "npm install -g @openai/codex", SessionKind::codex, "codex login"},
    {"gemini", "Gemini CLI", "gemini", "npm install -g @google/gemini-cli", SessionKind::gemini, std::nullopt},
}};

}  // namespace

std::span<const AgentTool> AgentTool::all() { return kTools; }

const AgentTool* AgentTool::withId(std::string_view id) {
    for (const auto& tool : kTools) {
        if (tool.id == id) return &tool;
    }
    return nullptr;
}

const AgentTool* AgentTool::withBinary(std::string_view binary) {
    for (const auto& tool : kTools) {
        if (tool.binary == binary) return &tool;
    }
    return nullptr;
}

const AgentTool* AgentTool::forKind(SessionKind kind) {
    for (const auto& tool : kTools) {
        // An empty optional equals no kind, so a row without one would be passed over.
        if (tool.sessionKind == kind) return &tool;
    }
    return nullptr;
}

}  // namespace orvane
