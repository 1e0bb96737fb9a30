/*
 * Checks the fixed set of tool categories and the sorting of tool names into them. The first test
 * ties each category to its raw string in both directions; the second runs tool names through
 * ToolTrace::category, which tries known names first and then looks for words inside the name.
 */
#include "core/activity/trace/tool_category.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ToolCategory, RawValuesRoundTripInOrder) {
    // The order here must match allToolCategories, since the loop compares the two by index. A new
    // category needs an entry at the same position.
    const char* raws[] = {"read", "edit", "write", "execute", "search", "web", "task", "todo", "other"};
    // The sizes must agree before the loop, or raws[i] could be read past its end.
    ASSERT_EQ(std::size(raws), allToolCategories.size());
    for (std::size_t i = 0; i < allToolCategories.size(); ++i) {
        EXPECT_EQ(rawValue(allToolCategories[i]), raws[i]);
        EXPECT_EQ(fromRawValue<ToolCategory>(raws[i]), allToolCategories[i]);
    }
    // Raw values are matched with exact case, and an unknown or empty string gives no value
    // instead of falling back to other.
    EXPECT_EQ(fromRawValue<ToolCategory>("Read"), std::nullopt);
    EXPECT_EQ(fromRawValue<ToolCategory>(""), std::nullopt);
}

TEST(ToolCategory, SortsToolNames) {
    struct Case { const char* name; ToolCategory category; };
    // Listed names are case-sensitive, so Read is known and read is not, while the word search
    // ignores case. In mcp__x___Read the last "__" is the second and third of the three
    // underscores, which leaves Read. With nothing after the last "__" the earlier text still
    // counts, so mcp_search__ is a search, whereas the fetcher in mcp__fetcher__lookup is ignored.
    const Case cases[] = {
        {"Read", ToolCategory::read},
        {"read_many_files", ToolCategory::read},
        {"read", ToolCategory::other},
        {"bash", ToolCategory::other},
        {"Bash", ToolCategory::execute},
        {"run_shell_command", ToolCategory::execute},
        {"edit", ToolCategory::edit},
        {"Edit", ToolCategory::edit},
        {"apply_patch", ToolCategory::edit},
        {"write_file", ToolCategory::write},
        {"list_dir", ToolCategory::search},
        {"google_web_search", ToolCategory::web},
        {"Task", ToolCategory::task},
        {"Agent", ToolCategory::task},
        {"TaskCreate", ToolCategory::todo},
        {"TaskUpdate", ToolCategory::todo},
        {"TaskList", ToolCategory::todo},
        {"update_plan", ToolCategory::todo},
        // Prefixed names are judged by the part after the last "__".
        {"mcp__files__Write", ToolCategory::write},
        {"mcp__x___Read", ToolCategory::read},
        {"mcp__docs__DeepSEARCHer", ToolCategory::search},
        {"mcp__fetcher__lookup", ToolCategory::other},
        {"mcp__web__GetFetchResult", ToolCategory::web},
        {"mcp__server__", ToolCategory::other},
        {"mcp_search__", ToolCategory::search},
        // Unlisted names by their words, "search" before "fetch".
        {"FetchAndSearch", ToolCategory::search},
        {"prefetch_page", ToolCategory::web},
        {"\xC3\x89tudeSEARCH", ToolCategory::search},
        {"", ToolCategory::other},
        {"__", ToolCategory::other},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolTrace::category(c.name), c.category) << c.name;
}

}  // namespace
}  // namespace orvane
