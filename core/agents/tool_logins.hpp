// Whether the user is logged in to each agent tool, decided from values the
// application gathers: which credential files exist (their contents are
// never read) and whether an API-key variable has a value. Values of the
// environment are only tested for presence; none is copied or returned.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ToolLogins {

// True when some "KEY=VALUE" entry of `processEnvironment`, else of
// `captured`, names `name` with a non-empty value.
[[nodiscard]] bool hasEnvironmentValue(std::string_view name, std::span<const std::string> processEnvironment,
                                       std::span<const std::string> captured);

// The credential files tested for one tool, in order, under `home` (no
// trailing separator).
[[nodiscard]] std::vector<std::string> credentialFiles(std::string_view toolID, std::string_view home);
// The API-key variables tested after the files, in order.
[[nodiscard]] std::span<const std::string_view> keyVariables(std::string_view toolID);

struct Results {
    bool claude = false;
    bool codex = false;
    bool gemini = false;
    bool operator==(const Results&) const = default;
};

// Each tool is connected as soon as one of its tests succeeds: its files
// through `exists`, then its variables.
[[nodiscard]] Results detect(std::string_view home, const std::function<bool(const std::string&)>& exists,
                             std::span<const std::string> processEnvironment, std::span<const std::string> captured);

}  // namespace orvane::ToolLogins
