// The machine's listening TCP sockets, asked of the kernel over sock_diag
// netlink (as `ss -lt` does): a dump of the listeners alone, in
// microseconds, where /proc/net/tcp walks every socket's hash bucket and lsof
// every process's files. What the dev-server monitor compares between ticks.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One "family address:port inode" key per listening socket of this network
// namespace, IPv4 and IPv6, sorted; nothing when the kernel could not be
// asked.
[[nodiscard]] std::optional<std::vector<std::string>> listeningTcpSockets();

}  // namespace orvane
