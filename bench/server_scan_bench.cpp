// The dev-server monitor's scan every 5 s: 60 listeners (each over IPv4 and
// IPv6, with the file-descriptor lines lsof prints), their folders, and 800
// processes of ps output, all verified, so a steady scan probes nothing.
#include <benchmark/benchmark.h>

#include "core/servers/scan_step.hpp"

namespace {

struct Outputs {
    std::string listeners, folders, commands;
    orvane::ServerScan::ProbeBook book;
};

Outputs busyMachine() {
    Outputs o;
    for (int i = 0; i < 60; ++i) {
        const std::string pid = std::to_string(10000 + i * 7);
        const std::string port = std::to_string(3000 + i);
        o.listeners += "p" + pid + "\ncnode\nf23\nn*:" + port + "\nf24\nn[::1]:" + port + "\n";
        o.folders += "p" + pid + "\nfcwd\nn/home/me/projects/app-" + std::to_string(i % 15) + "/packages/web\n";
        o.book.verified.insert(pid + ":" + port);
    }
    for (int i = 0; i < 800; ++i) {
        o.commands += "  " + std::to_string(10000 + i) +
                      " node /home/me/projects/app/node_modules/.bin/next dev --port 3000 --hostname localhost\n";
    }
    return o;
}

void BM_ServerScanSteady(benchmark::State& state) {
    const Outputs o = busyMachine();
    const orvane::ServerScan::CommandRunner run = [&](const std::string& program, const std::vector<std::string>& args) {
        if (program == "ps") return o.commands;
        return args.front() == "-nP" ? o.listeners : o.folders;
    };
    std::size_t probes = 0;
    const orvane::ServerScan::Prober probe = [&](std::int64_t) {
        ++probes;
        return true;
    };
    for (auto _ : state) benchmark::DoNotOptimize(orvane::ServerScan::performScan(o.book, run, probe));
    state.counters["probes"] = static_cast<double>(probes);
}
BENCHMARK(BM_ServerScanSteady)->Unit(benchmark::kMicrosecond);

}  // namespace
