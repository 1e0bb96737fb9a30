// Codex's config.toml: its top-level keys read as flat lines (everything from
// the first table header on belongs to tables, profiles and the like), and
// edited through a TOML parser, which checks every edit before it may be
// written. Text in, text out; nothing here touches the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::CodexConfig {

// The keys the configuration panel edits.
inline constexpr std::string_view modelKey = "model";
inline constexpr std::string_view effortKey = "model_reasoning_effort";
inline constexpr std::string_view approvalKey = "approval_policy";

// The first top-level line of the key: the value is trimmed, a "#" outside
// quotes starts a comment, and double quotes around it go (single quotes
// stay). Nothing for text that is not UTF-8.
[[nodiscard]] std::optional<std::string> value(std::string_view configText, std::string_view key);

// The outcome of one edit: the text to write, or why nothing may be.
struct Edit {
    enum class Problem {
        notParsed,      // the file is no valid TOML (detail: the parser's line and reason)
        notEditable,    // the key is a table or tables, not a value
        changesOthers,  // the edited text would not keep every other key as it was (detail: why)
    };
    std::optional<std::string> text;
    std::optional<Problem> problem;
    std::string detail;
    bool operator==(const Edit&) const = default;
};

// The key's top-level value replaced in place by `key = "value"` (its
// indentation, a comment after it and the line ending stay), or its lines
// removed with no value; an absent key goes first, after a byte-order mark,
// with the file's line ending. No text (a missing file) is an empty file.
// The result is given only when it parses, holds the new value under the key
// and every other key reads back identical; every byte outside the edited
// lines is kept.
[[nodiscard]] Edit edit(const std::optional<std::string_view>& configText, std::string_view key,
                        const std::optional<std::string_view>& value);

// Only these keys and values plain enough to need no TOML escaping are
// written, so no value can add a line or a table.
[[nodiscard]] bool isEditableKey(std::string_view key);
[[nodiscard]] bool isSafeValue(std::string_view value);

}  // namespace orvane::CodexConfig
