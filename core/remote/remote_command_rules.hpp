// What a command from the phone does to a session, decided from the command
// and the session's facts alone: the store only carries the answer out. A
// dropped command leaves the revision where it was; every other one raises it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/remote/remote_snapshot_rules.hpp"
#include "core/remote/remote_wire.hpp"

namespace orvane::RemoteCommandRules {

// A prompt is cut to this many characters.
inline constexpr std::size_t promptLimit = 4000;

struct Action {
    enum class Case {
        drop,        // nothing done, the revision kept
        refresh,     // nothing typed, the revision raised
        approve,     // the current wait and request answered
        deny,
        sendLine,    // `argument` and Enter
        interrupt,   // Escape alone
        setModel,    // to `argument`
        setEffort,
        setPermissionMode,
    };
    Case kind = Case::drop;
    std::string argument;
    bool operator==(const Action&) const = default;
};

// Approve and deny answer only the question the snapshot showed (its
// questionID) and otherwise refresh; a prompt goes to agents only, cleaned;
// a setting only to a value the session's snapshot offers.
[[nodiscard]] Action decide(const RemoteCommand& command, const RemoteSnapshotRules::SessionFacts& session);

// Line feeds and tabs become blanks; other control characters (C0, DEL, C1,
// and so ESC) go; invalid UTF-8 is replaced; at most promptLimit characters.
// None when nothing but blanks is left.
[[nodiscard]] std::optional<std::string> sanitizedPrompt(std::string_view text);

}  // namespace orvane::RemoteCommandRules
