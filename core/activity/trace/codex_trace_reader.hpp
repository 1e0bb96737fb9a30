// The trace reader for Codex rollout files: function, custom-tool and
// local-shell calls paired with their outputs by call id, and finished web
// searches. Lines too large to decode, or that do not decode, are read from
// their raw text. The target, patch and outcome rules are shared with the
// feed. Internal to the trace.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/trace/trace_reader.hpp"

namespace orvane::ToolTrace {

// The keys of a call's decoded "arguments" that give its target, in order.
inline constexpr std::array<std::string_view, 7> codexArgumentKeys{
    "cmd", "command", "path", "file_path", "query", "explanation", "input",
};

// The lines of a patch that name a file.
inline constexpr std::array<std::string_view, 4> patchHeaders{
    "*** Update File: ",
    "*** Add File: ",
    "*** Delete File: ",
    "*** Move to: ",
};

void readCodexLine(std::string_view line, EventStore& store, json::Parser& parser);
// At most one call or one result from a line's raw text.
void readCodexRawLine(std::string_view line, std::optional<double> time, EventStore& store);

// The line's "payload" object, else the line itself.
[[nodiscard]] json::Object codexPayload(const json::Object& top);
[[nodiscard]] bool isCodexCallType(std::string_view type);
[[nodiscard]] bool isCodexOutputType(std::string_view type);

// The first of two id keys that holds a string.
[[nodiscard]] std::optional<std::string_view> codexCallId(const json::Object& payload, std::string_view first,
                                                          std::string_view second);
// The query of a web search, as its target.
[[nodiscard]] std::optional<std::string> codexSearchQuery(const json::Object& payload);

// One-line target of a call payload.
[[nodiscard]] std::optional<std::string> codexTarget(const json::Object& payload, std::string_view name);
// The same from a raw line's head.
[[nodiscard]] std::optional<std::string> codexRawTarget(std::string_view head, std::string_view name);

// The file named by the earliest patch header, up to the end of its line in
// decoded text or to the escape or closing quote in raw JSON; at most 300
// characters, no ellipsis.
[[nodiscard]] std::optional<std::string> applyPatchTarget(std::string_view text);

// The text of an output value: a string, else an object's "output" or
// "content" string.
[[nodiscard]] std::optional<std::string_view> outputText(const std::optional<json::Element>& output);

// The text that shows an output failed (a JSON result with a non-zero exit
// code, or a shell run that exited non-zero), unclipped; nothing when the
// output shows no failure.
[[nodiscard]] std::optional<std::string> codexFailureOutput(const std::optional<json::Element>& output);

struct CodexOutcome {
    bool succeeded = true;
    std::optional<std::string> error;
};
[[nodiscard]] CodexOutcome codexOutcome(const std::optional<json::Element>& output);

}  // namespace orvane::ToolTrace
