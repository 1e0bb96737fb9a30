// The trace events that deserve a warning: edits of secrets, keys and CI
// workflows, and destructive or download-and-run shell commands. The tests
// see targets as stored, which may be cut snippets.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"

namespace orvane::ToolTrace {

inline constexpr std::array<std::string_view, 7> destructivePatterns{
    "rm -rf", "rm -fr", "git push --force", "git push -f", "git reset --hard", "drop table", "drop database",
};
inline constexpr std::array<std::string_view, 6> sensitiveExtensions{"pem", "key", "p12", "pfx", "jks", "keystore"};
// Checked-in templates of .env files hold no secrets.
inline constexpr std::array<std::string_view, 5> envTemplateSuffixes{".example", ".sample", ".template", ".dist",
                                                                     ".defaults"};
inline constexpr std::array<std::string_view, 4> privateKeyPrefixes{"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"};

// Edits and writes of sensitive paths, and destructive commands, in list order.
[[nodiscard]] std::vector<ToolEvent> sensitiveTouches(std::span<const ToolEvent> events);

// Case is ignored.
[[nodiscard]] bool isSensitivePath(std::string_view path);
[[nodiscard]] bool isDestructiveCommand(std::string_view command);

// A download ("curl " or "wget ") piped into sh, bash or zsh, also via sudo.
// Takes the lower-cased command.
[[nodiscard]] bool pipesDownloadToShell(std::string_view command);

}  // namespace orvane::ToolTrace
