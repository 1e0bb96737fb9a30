/*
 * Turns a remote command into the action the given session allows, without carrying it out. decide
 * checks the command against the session's pending question, its kind or its offered choices, and
 * sanitizedPrompt prepares text to send. A refused setting or prompt gives a default Action, a
 * stale answer gives refresh.
 */
#include "core/remote/remote_command_rules.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::RemoteCommandRules {

namespace {

bool offers(const std::vector<std::string>& offered, const std::optional<std::string>& value) {
    return value && std::ranges::find(offered, *value) != offered.end();
}

Action setting(Action::Case kind, const std::vector<std::string>& offered, const std::optional<std::string>& value) {
    // An absent value counts as not offered, so *value is read only when present.
    if (!offers(offered, value)) return {};
    return {kind, *value};
}

}  // namespace

Action decide(const RemoteCommand& command, const RemoteSnapshotRules::SessionFacts& session) {
    using C = RemoteCommand::Case;
    switch (command.kind()) {
        case C::approve:
        case C::deny: {
            const auto shown = RemoteSnapshotRules::questionID(session.waitID, session.pendingRequest);
            // An approval meant for an earlier question must not answer the one now shown.
            if (!shown || command.questionID() != shown) return {Action::Case::refresh, {}};
            return {command.kind() == C::approve ? Action::Case::approve : Action::Case::deny, {}};
        }
        case C::prompt: {
            if (!isAgent(session.kind)) return {};
            auto line = sanitizedPrompt(command.text().value_or(""));
            if (!line) return {};
            return {Action::Case::sendLine, std::move(*line)};
        }
        case C::interrupt: return {Action::Case::interrupt, {}};
        case C::setModel:
            return setting(Action::Case::setModel, RemoteSnapshotRules::choices(session).models, command.value());
        case C::setEffort:
            return setting(Action::Case::setEffort, RemoteSnapshotRules::choices(session).efforts, command.value());
        case C::setPermissionMode:
            return setting(Action::Case::setPermissionMode, RemoteSnapshotRules::choices(session).permissionModes,
                           command.value());
    }
    return {};
}

std::optional<std::string> sanitizedPrompt(std::string_view raw) {
    std::string repaired;
    // repaired is declared outside this block because raw views it until the end.
    if (!text::isValidUtf8(raw)) {
        repaired = text::repairUtf8(raw);
        raw = repaired;
    }
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        const text::DecodedScalar d = text::decodeScalar(raw, i);
        const char32_t c = d.scalar;
        // A line break would split the prompt, so "a\r\nb" becomes "a b": the carriage return is
        // dropped below.
        if (c == '\n' || c == '\t') {
            out += ' ';
        } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) {
            out.append(raw, i, d.length);
        }
        i += d.length;
    }
    if (text::trimWhitespace(out).empty()) return std::nullopt;
    // Cutting last keeps removed control characters from using up the limit.
    return std::string(text::characterPrefix(out, promptLimit));
}

}  // namespace orvane::RemoteCommandRules
