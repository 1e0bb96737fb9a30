/*
 * Sorts tool names into categories and converts categories to and from their raw strings. A name
 * is first looked up in a fixed table, then looked up again without its prefix, and last judged by
 * the words it contains, so a table entry overrides the word rules. Nothing here keeps state, and
 * a name that no rule fits ends as other.
 */
#include "core/activity/trace/tool_category.hpp"

#include <string>

#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// One row of the table below. The name is a view of a string literal, which lives as long as the
// program.
struct NamedTool {
    std::string_view name;
    ToolCategory category;
};

// Exact, case-sensitive names; lower-case forms like "bash" are deliberately
// absent and fall through to the word rules.
constexpr NamedTool kKnownTools[] = {
    {"Read", ToolCategory::read},
    {"NotebookRead", ToolCategory::read},
    {"read_file", ToolCategory::read},
    {"read_many_files", ToolCategory::read},
    {"view_image", ToolCategory::read},
    {"read_thread_terminal", ToolCategory::read},
    {"Edit", ToolCategory::edit},
    {"MultiEdit", ToolCategory::edit},
    {"NotebookEdit", ToolCategory::edit},
    {"apply_patch", ToolCategory::edit},
    {"str_replace_editor", ToolCategory::edit},
    {"replace", ToolCategory::edit},
    {"edit", ToolCategory::edit},
    {"Write", ToolCategory::write},
    {"create_file", ToolCategory::write},
    {"write_file", ToolCategory::write},
    {"Bash", ToolCategory::execute},
    {"BashOutput", ToolCategory::execute},
    {"KillShell", ToolCategory::execute},
    {"Monitor", ToolCategory::execute},
    {"exec_command", ToolCategory::execute},
    {"exec", ToolCategory::execute},
    {"shell", ToolCategory::execute},
    {"local_shell", ToolCategory::execute},
    {"write_stdin", ToolCategory::execute},
    {"wait", ToolCategory::execute},
    {"run_terminal_cmd", ToolCategory::execute},
    {"run_shell_command", ToolCategory::execute},
    {"Grep", ToolCategory::search},
    {"Glob", ToolCategory::search},
    {"LS", ToolCategory::search},
    {"ToolSearch", ToolCategory::search},
    {"codebase_search", ToolCategory::search},
    {"list_dir", ToolCategory::search},
    {"grep", ToolCategory::search},
    {"glob", ToolCategory::search},
    {"search_file_content", ToolCategory::search},
    {"WebFetch", ToolCategory::web},
    {"WebSearch", ToolCategory::web},
    {"web_search", ToolCategory::web},
    {"fetch", ToolCategory::web},
    {"google_web_search", ToolCategory::web},
    {"web_fetch", ToolCategory::web},
    {"Task", ToolCategory::task},
    {"Agent", ToolCategory::task},
    {"TodoWrite", ToolCategory::todo},
    {"TaskCreate", ToolCategory::todo},
    {"TaskUpdate", ToolCategory::todo},
    {"TaskList", ToolCategory::todo},
    {"update_plan", ToolCategory::todo},
};

std::optional<ToolCategory> knownCategory(std::string_view name) {
    for (const auto& tool : kKnownTools)
        if (tool.name == name) return tool.category;
    return std::nullopt;
}

}  // namespace

// These strings are matched by fromRawValue and become part of the label keys, so changing one
// breaks both stored values and label lookups that use the old spelling.
std::string_view rawValue(ToolCategory category) {
    switch (category) {
        case ToolCategory::read: return "read";
        case ToolCategory::edit: return "edit";
        case ToolCategory::write: return "write";
        case ToolCategory::execute: return "execute";
        case ToolCategory::search: return "search";
        case ToolCategory::web: return "web";
        case ToolCategory::task: return "task";
        case ToolCategory::todo: return "todo";
        case ToolCategory::other: return "other";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new category lacks its case.
    return "other";
}

// Goes through rawValue instead of a second table, which keeps both directions in step. The
// comparison is exact and case-sensitive, and an unknown string gives nothing. A new category is
// found only once it is also in allToolCategories.
template <>
std::optional<ToolCategory> fromRawValue<ToolCategory>(std::string_view raw) {
    for (ToolCategory c : allToolCategories)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

namespace ToolTrace {

ToolCategory category(std::string_view toolName) {
    // The table has to come first: "web_search" is listed as web, but the word rule below would
    // make it search.
    if (auto known = knownCategory(toolName)) return *known;

    // Only the tool's own name after its server prefix is judged.
    const std::size_t sep = toolName.rfind("__");
    // What follows the last "__" holds no further "__", so this recurses at most once:
    // "mcp__files__Read" is judged as "Read" and gives read. A name that ends in "__" has nothing
    // after it and goes on whole to the word rules.
    if (sep != std::string_view::npos && sep + 2 < toolName.size()) return category(toolName.substr(sep + 2));

    const std::string lower = text::toLower(toolName);
    // With both words in a name, search wins because it is tested first.
    if (text::contains(lower, "search")) return ToolCategory::search;
    if (text::contains(lower, "fetch")) return ToolCategory::web;
    return ToolCategory::other;
}

}  // namespace ToolTrace
}  // namespace orvane
