/*
 * Checks how found servers are assigned to projects, for the strip of the current project and for
 * the cards of all of them. Both set background tools apart and give a server to the deepest
 * project folder that holds it. Servers keep their input order within a result.
 */
#include "core/servers/server_groups.hpp"

#include <gtest/gtest.h>

namespace orvane::ServerScan {
namespace {

// Pid and name are the same throughout, so the port tells the servers apart. The default command
// does not count as a background tool.
LocalServer at(std::int64_t port, std::optional<std::string> cwd, std::optional<std::string> command = "node dev") {
    return LocalServer{100, port, "node", std::move(command), std::move(cwd)};
}

// The inner project comes after the one around it, so a first-match search would wrongly give its
// servers to /p.
const std::vector<std::string> paths = {"/p", "/q", "/p/inner"};

TEST(ServerGroups, TheStripShowsTheCurrentProjectsOwnServersOnly) {
    const std::vector<LocalServer> servers = {
        at(3000, "/p"),       at(3001, "/q/app"), at(3002, "/p", "node ~/.claude/plugins/mem/server.js"),
        at(3003, "/p/inner"), at(3004, std::nullopt), at(3005, "/p/src"),
    };
    // 3002 runs from a plugin folder and 3003 belongs to /p/inner, so neither is shown although
    // both run under /p. 3004 has no folder to match.
    EXPECT_EQ(projectServers(servers, paths, std::string("/p")), (std::vector<LocalServer>{servers[0], servers[5]}));
    EXPECT_EQ(projectServers(servers, paths, std::string("/p/inner")), std::vector<LocalServer>{servers[3]});
    EXPECT_TRUE(projectServers(servers, paths, std::nullopt).empty());
    EXPECT_TRUE(projectServers(servers, paths, std::string("/none")).empty());
}

TEST(ServerGroups, CardsFollowTheProjectsThenOutsideThenTools) {
    const std::vector<LocalServer> servers = {
        at(3000, "/q"), at(3001, "/p/inner/x"), at(3002, "/elsewhere"), at(3003, "/p", "claude-mem worker"),
        at(3004, "/p"), at(3005, std::nullopt),
    };
    using K = ServerGroup::Kind;
    // 3003 runs in /p and still goes to the tools. The number is the project's index in paths and
    // stays 0 for the other two kinds.
    EXPECT_EQ(groupServers(servers, paths),
              (std::vector<ServerGroup>{{K::project, 0, {servers[4]}},
                                        {K::project, 1, {servers[0]}},
                                        {K::project, 2, {servers[1]}},
                                        {K::other, 0, {servers[2], servers[5]}},
                                        {K::tools, 0, {servers[3]}}}));
    EXPECT_TRUE(groupServers({}, paths).empty());
    // Only tools: their card alone.
    EXPECT_EQ(groupServers(std::vector<LocalServer>{servers[3]}, paths),
              (std::vector<ServerGroup>{{K::tools, 0, {servers[3]}}}));
    // Two projects of one folder both list its server.
    const std::vector<std::string> twins = {"/p", "/p"};
    EXPECT_EQ(groupServers(std::vector<LocalServer>{servers[4]}, twins),
              (std::vector<ServerGroup>{{K::project, 0, {servers[4]}}, {K::project, 1, {servers[4]}}}));
}

}  // namespace
}  // namespace orvane::ServerScan
