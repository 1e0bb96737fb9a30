/*
 * Runs one scan in steps that feed each other: the listeners give the pids, the pids give folders
 * and command lines, and the old book decides who is probed. Each scan fills a new book, which the
 * caller passes to the next one. tickCanSkip reads that book to tell whether a scan would have
 * probing left to do.
 */
#include "core/servers/scan_step.hpp"

#include <algorithm>

#include "core/servers/server_scan.hpp"

namespace orvane::ServerScan {

std::vector<std::string> listenerArguments() { return {"-nP", "-iTCP", "-sTCP:LISTEN", "-Fpcn"}; }

// "-a" joins the conditions; without it lsof lists whatever meets either one, so the folders of
// other processes too.
std::vector<std::string> cwdArguments(const std::string& pids) { return {"-a", "-p", pids, "-d", "cwd", "-Fpn"}; }

// The "=" after each column name leaves out the header line.
std::vector<std::string> commandArguments(const std::string& pids) {
    return {"-o", "pid=", "-o", "command=", "-p", pids};
}

std::string pidList(const std::vector<LocalServer>& listeners) {
    std::vector<std::int32_t> pids;
    pids.reserve(listeners.size());
    for (const LocalServer& listener : listeners) pids.push_back(listener.pid);
    // std::unique removes only neighbours, so the sort must come first: 30, 12, 30 becomes
    // "12,30".
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::string joined;
    for (std::int32_t pid : pids) {
        if (!joined.empty()) joined += ',';
        joined += std::to_string(pid);
    }
    return joined;
}

ScanResult performScan(const ProbeBook& previous, const CommandRunner& run, const Prober& probe) {
    ScanResult result;
    std::vector<LocalServer> listeners = parseListeners(run("lsof", listenerArguments()));
    // Returns an empty book as well, so a listener that comes back later starts with no failures.
    if (listeners.empty()) return result;

    const std::string pids = pidList(listeners);
    const auto folders = parseCwds(run("lsof", cwdArguments(pids)));
    const auto commands = parseCommands(run("ps", commandArguments(pids)));

    for (LocalServer& listener : listeners) {
        if (const auto it = folders.find(listener.pid); it != folders.end()) listener.cwd = it->second;
        if (const auto it = commands.find(listener.pid); it != commands.end()) listener.command = it->second;
        std::string id = listener.id();
        if (previous.verified.count(id) != 0) {
            result.book.verified.insert(std::move(id));
            result.servers.push_back(std::move(listener));
            continue;
        }
        const auto failed = previous.failures.find(id);
        const int count = failed != previous.failures.end() ? failed->second : 0;
        // The count stays at the limit and no probe is sent. Silent probes raise it from 0 to 1, 2
        // and 3; from the fourth scan on the listener is only carried along.
        if (count >= maxProbes) {
            result.book.failures.emplace(std::move(id), count);
        } else if (probe(listener.port)) {
            result.book.verified.insert(std::move(id));
            result.servers.push_back(std::move(listener));
        } else {
            result.book.failures.emplace(std::move(id), count + 1);
        }
    }
    return result;
}

bool tickCanSkip(const TickCheck& check) {
    if (!check.atLastScan || !check.now || *check.atLastScan != *check.now) return false;
    // With a limit of 5, four ticks in a row can be left out and the fifth scans; a limit of 1 or
    // less skips none.
    if (check.skippedInARow + 1 >= check.limit) return false;
    return std::all_of(check.book.failures.begin(), check.book.failures.end(),
                       [](const auto& failure) { return failure.second >= maxProbes; });
}

}  // namespace orvane::ServerScan
