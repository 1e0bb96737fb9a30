/*
 * Assigns servers to projects by matching each working folder against the project paths.
 * Background tools are set apart before any matching, so even one running inside a project's
 * folder is not listed under it. Both functions copy the servers and keep their incoming order.
 */
#include "core/servers/server_groups.hpp"

#include "core/servers/server_scan.hpp"

namespace orvane::ServerScan {

std::vector<LocalServer> projectServers(std::span<const LocalServer> servers, std::span<const std::string> projectPaths,
                                        const std::optional<std::string>& currentPath) {
    std::vector<LocalServer> shown;
    // Without this, a server outside every project would match, as two empty optionals compare
    // equal.
    if (!currentPath) return shown;
    for (const LocalServer& server : servers) {
        if (isBackgroundTool(server.command)) continue;
        if (matchProject(server.cwd, projectPaths) == currentPath) shown.push_back(server);
    }
    return shown;
}

std::vector<ServerGroup> groupServers(std::span<const LocalServer> servers, std::span<const std::string> projectPaths) {
    std::vector<ServerGroup> groups;
    std::vector<std::optional<std::string>> owners;
    std::vector<LocalServer> other, tools;
    owners.reserve(servers.size());
    for (const LocalServer& server : servers) {
        if (isBackgroundTool(server.command)) {
            tools.push_back(server);
            // An empty slot keeps owners[i] in step with servers[i].
            owners.emplace_back();
            continue;
        }
        owners.push_back(matchProject(server.cwd, projectPaths));
        if (!owners.back()) other.push_back(server);
    }
    // Projects form the outer loop, which gives their order and lets two with the same path each
    // get a copy.
    for (std::size_t p = 0; p < projectPaths.size(); ++p) {
        ServerGroup group{ServerGroup::Kind::project, p, {}};
        for (std::size_t i = 0; i < servers.size(); ++i) {
            if (owners[i] && *owners[i] == projectPaths[p]) group.servers.push_back(servers[i]);
        }
        if (!group.servers.empty()) groups.push_back(std::move(group));
    }
    if (!other.empty()) groups.push_back({ServerGroup::Kind::other, 0, std::move(other)});
    if (!tools.empty()) groups.push_back({ServerGroup::Kind::tools, 0, std::move(tools)});
    return groups;
}

}  // namespace orvane::ServerScan
