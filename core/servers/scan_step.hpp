// One scan of the dev-server monitor, over a command runner and an HTTP
// prober the caller hands in: the listeners, their folders and command
// lines, and the probe bookkeeping that lists a listener once it has
// answered and gives up on it after three silent probes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/servers/local_server.hpp"

namespace orvane::ServerScan {

// Probes a listener gets before it is given up on.
inline constexpr int maxProbes = 3;

// What the monitor carries from one scan to the next, keyed by
// LocalServer::id. An id is never in both, and only listeners of the last
// scan are kept.
struct ProbeBook {
    std::set<std::string> verified;
    std::map<std::string, int> failures;
    bool operator==(const ProbeBook&) const = default;
};

struct ScanResult {
    // The verified listeners, in port order, with folder and command filled in where known.
    std::vector<LocalServer> servers;
    ProbeBook book;
};

// Runs a program found on PATH with these arguments; its standard output, or
// "" when it could not run.
using CommandRunner = std::function<std::string(const std::string& program, const std::vector<std::string>& arguments)>;
// True when something answered HTTP on the loopback port.
using Prober = std::function<bool(std::int64_t port)>;

[[nodiscard]] std::vector<std::string> listenerArguments();
[[nodiscard]] std::vector<std::string> cwdArguments(const std::string& pidList);
[[nodiscard]] std::vector<std::string> commandArguments(const std::string& pidList);
// The distinct pids of the listeners, ascending, joined with ",".
[[nodiscard]] std::string pidList(const std::vector<LocalServer>& listeners);

// lsof for the listeners; when there are any, lsof for their folders and ps
// for their command lines (once each for all pids); then a probe for each
// listener that is neither verified nor given up on.
[[nodiscard]] ScanResult performScan(const ProbeBook& previous, const CommandRunner& run, const Prober& probe);

// Whether a tick can leave the whole scan out: the listening sockets could be
// read and are those of the last whole scan, no listener waits for another
// probe, and fewer than `limit` ticks in a row were left out (a socket of
// another network namespace, or a folder changed, still shows within a while).
struct TickCheck {
    std::optional<std::vector<std::string>> atLastScan;
    std::optional<std::vector<std::string>> now;
    ProbeBook book;
    int skippedInARow = 0;
    int limit = 0;
};
[[nodiscard]] bool tickCanSkip(const TickCheck& check);

}  // namespace orvane::ServerScan
