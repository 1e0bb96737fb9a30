// Which servers the strip above the workspace shows, and how the servers
// panel groups them: by the project that owns each folder (the deepest),
// then those outside every project, then the agents' background tools.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/servers/local_server.hpp"

namespace orvane::ServerScan {

// The servers whose folder belongs to `currentPath` (not to a project nested
// in it), background tools left out; none without a current project.
[[nodiscard]] std::vector<LocalServer> projectServers(std::span<const LocalServer> servers,
                                                      std::span<const std::string> projectPaths,
                                                      const std::optional<std::string>& currentPath);

struct ServerGroup {
    enum class Kind { project, other, tools };
    Kind kind = Kind::project;
    std::size_t projectIndex = 0;  // into the project paths, for Kind::project
    std::vector<LocalServer> servers;  // never empty, in the monitor's order
    bool operator==(const ServerGroup&) const = default;
};

// One group per project with servers, in the projects' order; then the
// servers outside every project; then the background tools. Projects with
// the same path each list the servers they own.
[[nodiscard]] std::vector<ServerGroup> groupServers(std::span<const LocalServer> servers,
                                                    std::span<const std::string> projectPaths);

}  // namespace orvane::ServerScan
