/*
 * Maps the four filter enums to and from their stored texts, and to the labels, symbols and GitHub
 * query parts used for them. The rawValue overloads are the single source of the stored texts:
 * fromRawValue searches them through caseOf, and several labels build their translation keys from
 * them. Renaming a raw value therefore breaks both stored keys and label lookups. Each switch is
 * followed by a fallback for a value outside its enumerators.
 */
#include "core/radar/repo_filters.hpp"

#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

// Finds a case by comparing its rawValue with the text, exactly and with regard to upper and lower
// case: "week" is found, "Week" gives none. A case missing from the passed array can never be read
// back, so a new enumerator has to be added there too.
template <class E, std::size_t N>
std::optional<E> caseOf(std::string_view raw, const std::array<E, N>& all) {
    for (E e : all) {
        if (rawValue(e) == raw) return e;
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(RepoCategory c) {
    switch (c) {
        case RepoCategory::trending: return "trending";
        case RepoCategory::agents: return "agents";
        case RepoCategory::mcp: return "mcp";
        case RepoCategory::llm: return "llm";
        case RepoCategory::skills: return "skills";
        case RepoCategory::devtools: return "devtools";
    }
    return "trending";
}

std::string_view rawValue(TimeRange r) {
    switch (r) {
        case TimeRange::day: return "day";
        case TimeRange::week: return "week";
        case TimeRange::month: return "month";
    }
    return "day";
}

std::string_view rawValue(SortMode s) {
    switch (s) {
        case SortMode::stars: return "stars";
        // The stored text is "new", without the underscore of the enumerator.
        case SortMode::new_: return "new";
        case SortMode::active: return "active";
    }
    return "stars";
}

std::string_view rawValue(ModelFilter m) {
    switch (m) {
        case ModelFilter::all: return "all";
        case ModelFilter::claude: return "claude";
        case ModelFilter::openai: return "openai";
        case ModelFilter::local: return "local";
    }
    return "all";
}

// These specializations differ only in the array they search; text that matches no case gives
// none, and choosing a default is left to the caller.
template <>
std::optional<RepoCategory> fromRawValue<RepoCategory>(std::string_view raw) {
    return caseOf(raw, allRepoCategories);
}
template <>
std::optional<TimeRange> fromRawValue<TimeRange>(std::string_view raw) {
    return caseOf(raw, allTimeRanges);
}
template <>
std::optional<SortMode> fromRawValue<SortMode>(std::string_view raw) {
    return caseOf(raw, allSortModes);
}
template <>
std::optional<ModelFilter> fromRawValue<ModelFilter>(std::string_view raw) {
    return caseOf(raw, allModelFilters);
}

std::string label(RepoCategory c) {
    // MCP is a name, the same in every language.
    if (c == RepoCategory::mcp) return "MCP";
    // The raw value completes the key: RepoCategory::agents looks up "discover.category.agents".
    return L10n::t(std::string("discover.category.") + std::string(rawValue(c)));
}

std::string label(TimeRange r) { return L10n::t(std::string("discover.range.") + std::string(rawValue(r))); }

std::string label(SortMode s) { return L10n::t(std::string("discover.sort.") + std::string(rawValue(s))); }

// Only `all` is translated; the other labels are fixed texts, and `local` therefore reads "Local"
// in each language.
std::string label(ModelFilter m) {
    switch (m) {
        case ModelFilter::all: return L10n::t("discover.filter.all");
        case ModelFilter::claude: return "Claude";
        case ModelFilter::openai: return "OpenAI";
        case ModelFilter::local: return "Local";
    }
    return {};
}

std::string_view symbol(RepoCategory c) {
    switch (c) {
        case RepoCategory::trending: return "flame";
        case RepoCategory::agents: return "cpu";
        case RepoCategory::mcp: return "point.3.connected.trianglepath.dotted";
        case RepoCategory::llm: return "brain";
        case RepoCategory::skills: return "puzzlepiece.extension";
        case RepoCategory::devtools: return "hammer";
    }
    return "flame";
}

// These are GitHub search qualifiers. `trending` sets only a star minimum, while `devtools` joins
// a word searched in name and description with a topic.
std::string_view query(RepoCategory c) {
    switch (c) {
        case RepoCategory::trending: return "stars:>20";
        case RepoCategory::agents: return "topic:ai-agents";
        case RepoCategory::mcp: return "topic:mcp";
        case RepoCategory::llm: return "topic:llm";
        case RepoCategory::skills: return "topic:claude-skills";
        case RepoCategory::devtools: return "ai in:name,description topic:developer-tools";
    }
    return {};
}

// The length of the range in days; a month counts as 30 whatever the calendar says.
int days(TimeRange r) {
    switch (r) {
        case TimeRange::day: return 1;
        case TimeRange::week: return 7;
        case TimeRange::month: return 30;
    }
    return 1;
}

std::optional<std::string_view> keyword(ModelFilter m) {
    switch (m) {
        case ModelFilter::all: return std::nullopt;
        case ModelFilter::claude: return "claude";
        case ModelFilter::openai: return "openai";
        // The search word differs from the raw value here: `local` is stored as "local" but
        // searches for "ollama".
        case ModelFilter::local: return "ollama";
    }
    return std::nullopt;
}

}  // namespace orvane
