/*
 * Sorts git calls into ones that display and ones that write, and builds the argument list that is
 * run with extra options around it. Everything starts from the subcommand's position, found by
 * skipping the global options. Driver names that filterDrivers() reads from the names listed by
 * filterDriverQuery() go into guarded(), which switches those drivers off for display calls.
 */
#include "core/git/git_arguments.hpp"

#include <algorithm>
#include <array>

namespace orvane::GitArguments {
namespace {

// Global options that take the next argument as their value.
constexpr std::array<std::string_view, 2> valuedGlobals{"-c", "-C"};

// Subcommands that write whatever their arguments; "add" and "worktree" depend on theirs and are
// decided in access(). A name in neither place counts as display.
constexpr std::array<std::string_view, 23> writers{
    "commit", "restore",  "clean",       "branch", "merge", "reset", "checkout", "switch",
    "rm",     "mv",       "stash",       "apply",  "am",    "cherry-pick", "revert", "rebase",
    "pull",   "push",     "fetch",       "clone",  "init",  "tag",   "notes",
};

// Read refs, objects or configuration only: no file content passes a filter.
constexpr std::array<std::string_view, 10> plumbing{
    "rev-parse", "rev-list", "symbolic-ref", "for-each-ref", "merge-base", "cat-file", "config", "show-ref", "ls-remote",
    "var",
};

// Subcommands that accept the two options guarded() adds against external diff and text conversion
// programs.
constexpr std::array<std::string_view, 4> diffLike{"diff", "show", "log", "format-patch"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// For {"-C", "repo", "status"} it skips the option with its value and returns 2. Other options are
// taken to carry their value themselves, as in --git-dir=x. Without a subcommand it returns the
// size.
std::size_t subcommandIndex(std::span<const std::string> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        if (among(valuedGlobals, a)) {
            ++i;
            continue;
        }
        if (!a.starts_with("-")) return i;
    }
    return arguments.size();
}

bool has(std::span<const std::string> arguments, std::size_t from, std::string_view option) {
    // A start past the end is clamped, which gives an empty range and the answer false.
    return std::any_of(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(from, arguments.size())),
                       arguments.end(), [&](const std::string& a) { return a == option; });
}

}  // namespace

std::string_view subcommand(std::span<const std::string> arguments) {
    const std::size_t i = subcommandIndex(arguments);
    // A view into the arguments, which must outlive it.
    return i < arguments.size() ? std::string_view(arguments[i]) : std::string_view();
}

Access access(std::span<const std::string> arguments) {
    const std::size_t i = subcommandIndex(arguments);
    if (i >= arguments.size()) return Access::display;
    const std::string_view name = arguments[i];
    if (name == "add")
        return has(arguments, i + 1, "--intent-to-add") || has(arguments, i + 1, "-N") ? Access::display
                                                                                       : Access::write;
    if (name == "worktree") return i + 1 < arguments.size() && arguments[i + 1] == "list" ? Access::display : Access::write;
    return among(writers, name) ? Access::write : Access::display;
}

bool needsFilterDrivers(std::span<const std::string> arguments) {
    // guarded() leaves the drivers alone for writes, so their names aren't needed.
    if (access(arguments) == Access::write) return false;
    const std::size_t i = subcommandIndex(arguments);
    if (i >= arguments.size()) return false;
    const std::string_view name = arguments[i];
    if (name == "worktree") return false;  // the list reads git's own files
    return !among(plumbing, name);
}

std::vector<std::string> filterDriverQuery() {
    return {"config", "--name-only", "--get-regexp", R"(^filter\.)"};
}

std::vector<std::string> filterDrivers(std::string_view configNames) {
    std::vector<std::string> names;
    while (!configNames.empty()) {
        const std::size_t end = configNames.find('\n');
        std::string_view line = configNames.substr(0, end);
        // The last line may lack its newline. Adding 1 to npos would wrap to 0, remove nothing and
        // loop for ever.
        configNames.remove_prefix(end == std::string_view::npos ? configNames.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        constexpr std::string_view prefix = "filter.";
        const std::size_t lastDot = line.rfind('.');
        // The name lies between the prefix and the last dot: "filter.lfs.clean" gives "lfs", and
        // "filter.a.b.clean" gives "a.b". Lines with nothing between are skipped.
        if (!line.starts_with(prefix) || lastDot == std::string_view::npos || lastDot <= prefix.size()) continue;
        std::string name(line.substr(prefix.size(), lastDot - prefix.size()));
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::vector<std::string>> guarded(std::span<const std::string> arguments,
                                                std::span<const std::string> filterDrivers) {
    // Global options have to stand before the subcommand, so they go in first.
    std::vector<std::string> out{"--literal-pathspecs", "-c", "core.fsmonitor=false"};
    // Writes keep their drivers, since those shape the content that is stored or checked out.
    if (access(arguments) == Access::display) {
        for (const std::string& driver : filterDrivers) {
            // "-c" splits at the first "=": such a name would set another key.
            if (driver.find('=') != std::string::npos) return std::nullopt;
            for (const char* key : {".clean=", ".smudge=", ".process="}) {
                out.emplace_back("-c");
                out.push_back("filter." + driver + key);
            }
            // A required filter that does not run would fail the call.
            out.emplace_back("-c");
            out.push_back("filter." + driver + ".required=false");
        }
    }
    const std::size_t i = subcommandIndex(arguments);
    out.insert(out.end(), arguments.begin(), arguments.end());
    if (i < arguments.size() && among(diffLike, arguments[i])) {
        // The caller's arguments now sit at the end of out, so i is shifted by what precedes them.
        // For {"diff", "a"} without drivers that is 5 - 2 + 0 + 1 = 4, right after "diff" and
        // ahead of any "--". The iterator is taken after the insertion above, which may
        // reallocate.
        const auto at = out.begin() + static_cast<std::ptrdiff_t>(out.size() - arguments.size() + i + 1);
        out.insert(at, {"--no-ext-diff", "--no-textconv"});
    }
    return out;
}

}  // namespace orvane::GitArguments
