// The current branch of a working copy, read from git's own files rather than
// by running git: a project's ".git" is its git folder, or a link file
// ("gitdir: <path>") that a linked worktree or a submodule has in its place;
// the folder's HEAD names the branch or holds a detached commit. The texts
// are handed in; reading the files is the application's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::GitHead {

inline constexpr std::string_view gitEntry = ".git";
inline constexpr std::string_view linkPrefix = "gitdir:";
inline constexpr std::string_view headFile = "HEAD";
inline constexpr std::string_view branchPrefix = "ref: refs/heads/";
inline constexpr std::size_t shortHashLength = 7;

// The git folder a ".git" link file names: an absolute path as it is, a
// relative one under `projectPath`; none when the text is no link.
[[nodiscard]] std::optional<std::string> gitFolderFromLink(std::string_view projectPath, std::string_view linkText);

// The branch a HEAD text shows: the rest after "ref: refs/heads/" (slashes
// included, possibly empty), else the first 7 characters of whatever it
// holds (a detached HEAD's commit); none for an empty HEAD.
[[nodiscard]] std::optional<std::string> branchFromHead(std::string_view headText);

}  // namespace orvane::GitHead
