// One process listening on a local TCP port, as the dev-server monitor lists
// it: what lsof names it, and what ps and lsof add of its command line and
// working folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct LocalServer {
    std::int32_t pid = 0;
    std::int64_t port = 0;
    std::string processName;             // lsof's "c" field
    std::optional<std::string> command;  // the full command line; may hold secrets, so it is never logged
    std::optional<std::string> cwd;

    // "pid:port": the record's identity in lists and in the probe bookkeeping.
    [[nodiscard]] std::string id() const;
    // "http://localhost:" and the port, no trailing slash.
    [[nodiscard]] std::string url() const;

    bool operator==(const LocalServer&) const = default;
};

}  // namespace orvane
