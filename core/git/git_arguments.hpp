// The argument vector a git call runs with, so that the programs a
// repository's configuration names run only where the user asked git to
// write: an external diff, a textconv or an fsmonitor hook never runs, and a
// call that only reads for display runs no clean, smudge or process filter.
// Calls that write what the user asked for (commit, discard, worktree
// creation) keep the filters, as git itself would (git-lfs relies on them).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::GitArguments {

enum class Access { display, write };

// The subcommand: the first argument that is neither a global option nor the
// value of "-c". Empty when there is none.
[[nodiscard]] std::string_view subcommand(std::span<const std::string> arguments);

// What a call (its arguments without "git") does: commit, restore, clean,
// worktree add/remove, branch, merge, reset and a plain add write; the rest
// reads, including an add with --intent-to-add, which only fills a private
// index for the review to show untracked files.
[[nodiscard]] Access access(std::span<const std::string> arguments);

// Whether a display call can reach file contents through a filter, so the
// configured filter drivers must be asked for first; not for the plumbing
// that reads refs and objects only.
[[nodiscard]] bool needsFilterDrivers(std::span<const std::string> arguments);

// The arguments that list the filter drivers, and the driver names from
// their output ("filter.<name>.<key>" lines), each once, in order.
[[nodiscard]] std::vector<std::string> filterDriverQuery();
[[nodiscard]] std::vector<std::string> filterDrivers(std::string_view configNames);

// The whole argument vector after "git": literal pathspecs and fsmonitor
// off for every call, every named filter driver emptied for a display call,
// and --no-ext-diff --no-textconv right after a diff-like subcommand.
// Nothing when a display call meets a driver whose name "-c" cannot carry
// (one holding "="): that call is not run.
[[nodiscard]] std::optional<std::vector<std::string>> guarded(std::span<const std::string> arguments,
                                                              std::span<const std::string> filterDrivers);

}  // namespace orvane::GitArguments
