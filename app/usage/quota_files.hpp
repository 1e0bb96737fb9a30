// The quota readers' files under the user's home folder: the Claude Code
// tool's credentials (read, never written, never logged) and the ends of the
// Codex tool's newest rollout logs. Blocking; the quota service runs them on
// a worker thread. Only regular files are opened, and without blocking, so
// a FIFO planted in their place cannot hang a refresh.
#pragma once

#include <filesystem>
#include <optional>

#include "core/activity/usage/claude_usage.hpp"
#include "core/activity/usage/codex_quota.hpp"
#include "core/foundation/time.hpp"

namespace orvane::QuotaFiles {

// home/.claude/.credentials.json; nothing when it is missing, not a
// regular file, larger than a credential can be or not a credential.
[[nodiscard]] std::optional<ClaudeCredential> readClaudeCredentials(const std::filesystem::path& home);

// The last `bytes` of a regular file, and whether they begin after its start.
struct Tail {
    std::string bytes;
    bool cut = false;
};
[[nodiscard]] std::optional<Tail> readTail(const std::filesystem::path& file, std::size_t bytes);

// The newest rate-limit state in home/.codex/sessions/yyyy/MM/dd/*.jsonl of
// the last eight days in `calendar`'s zone.
[[nodiscard]] std::optional<CodexQuota> readCodexQuota(const std::filesystem::path& home, Date now,
                                                       const Calendar& calendar);

}  // namespace orvane::QuotaFiles
