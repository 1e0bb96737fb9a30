// The nine kinds of tool call, and the sorting of every agent's tool names
// into them. The three agents name their tools differently, and MCP-style
// names carry a prefix ending in "__"; everything maps onto one vocabulary
// so that the trace can be counted and filtered by kind.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/foundation/raw_value.hpp"

namespace orvane {

// Declaration order is display order. The raw values name the label keys
// ("trace.category." + raw value), so they are part of the interface.
enum class ToolCategory { read, edit, write, execute, search, web, task, todo, other };

inline constexpr std::array<ToolCategory, 9> allToolCategories{
    ToolCategory::read, ToolCategory::edit, ToolCategory::write, ToolCategory::execute, ToolCategory::search,
    ToolCategory::web,  ToolCategory::task, ToolCategory::todo,  ToolCategory::other,
};

[[nodiscard]] std::string_view rawValue(ToolCategory category);
template <>
[[nodiscard]] std::optional<ToolCategory> fromRawValue<ToolCategory>(std::string_view raw);

namespace ToolTrace {

// The category of a tool name; every name gets one.
[[nodiscard]] ToolCategory category(std::string_view toolName);

}  // namespace ToolTrace
}  // namespace orvane
