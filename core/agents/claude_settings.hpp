// Claude's settings.json as the configuration reads and edits it: the whole
// top-level object is kept, every key known or not, and an edit changes one
// setting of it. Text in, text out; nothing here touches the file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json_fwd.hpp"

namespace orvane::ClaudeSettings {

// The top-level object of a settings text; nothing when the text is not JSON
// or its top level is not an object (a repeated key: the last one wins).
[[nodiscard]] std::optional<nlohmann::json> parseObject(std::string_view text);

// The value under a top-level key when it is a string.
[[nodiscard]] std::optional<std::string> stringValue(const nlohmann::json& settings, std::string_view key);
[[nodiscard]] std::optional<std::string> model(const nlohmann::json& settings);
// "effortLevel" when it is a string, else the older "effort".
[[nodiscard]] std::optional<std::string> effort(const nlohmann::json& settings);
// permissions.defaultMode when "permissions" is an object.
[[nodiscard]] std::optional<std::string> permissionMode(const nlohmann::json& settings);

// Each edit keeps every other key. A value stores a string, none removes.
void setString(nlohmann::json& settings, std::string_view key, const std::optional<std::string>& value);
// Writes "effortLevel" and always drops the older "effort".
void setEffort(nlohmann::json& settings, const std::optional<std::string>& value);
// Keeps the other keys of "permissions" and drops the object once empty.
void setPermissionMode(nlohmann::json& settings, const std::optional<std::string>& value);

// Indented over several lines with the keys of every object sorted.
[[nodiscard]] std::string serialise(const nlohmann::json& settings);

// The outcome of one edit of the file's text: the text to write, or why
// nothing may be.
struct Edit {
    enum class Problem {
        notParsed,      // no JSON object (detail: the parser's reason)
        inexactNumber,  // an integer past 64 bits, which would come back rounded (detail: it)
        changesOthers,  // the result would not keep every other setting as it was
    };
    std::optional<std::string> text;
    std::optional<Problem> problem;
    std::string detail;
    bool operator==(const Edit&) const = default;
};
// `change` applied to the file's object (none: a missing file, an empty
// object). The text is given only when it reads back to the changed object
// and, apart from the settings at `changed` (JSON pointers such as
// "/permissions/defaultMode"; an object they leave empty counts as absent),
// to the object the file held.
[[nodiscard]] Edit edit(const std::optional<std::string_view>& text, const std::function<void(nlohmann::json&)>& change,
                        const std::vector<std::string>& changed);

}  // namespace orvane::ClaudeSettings
