/*
 * Runs whole server scans against a fake machine, so no real process or port is touched.
 * performScan asks lsof for listeners, looks up folders and commands for their pids, probes the
 * ports not yet settled, and returns the servers together with a new ProbeBook. The book is what
 * carries over between scans: the caller hands the last one back in, and entries whose listener
 * has gone drop out. tickCanSkip decides whether a scan is needed at all, from the sockets, the
 * book and the number of ticks already left out.
 */
#include "core/servers/scan_step.hpp"

#include <gtest/gtest.h>

namespace orvane::ServerScan {
namespace {

// Answers lsof and ps from fixed texts and records every run and probe.
struct FakeMachine {
    std::string listeners;
    std::string folders;
    std::string commands;
    // Ports that answer a probe. It starts empty, so probes fail unless a test fills it.
    std::set<std::int64_t> answering;
    std::vector<std::string> runs;
    std::vector<std::int64_t> probes;

    // The returned function holds a pointer to this object, so the machine must outlive it. Texts
    // changed between scans take effect at the next run.
    CommandRunner runner() {
        return [this](const std::string& program, const std::vector<std::string>& arguments) {
            std::string line = program;
            for (const std::string& a : arguments) line += " " + a;
            runs.push_back(line);
            if (program == "ps") return commands;
            // Both lsof calls share a program name, so the first argument tells them apart: -nP
            // starts the listener query and -a the folder query.
            return arguments.front() == "-nP" ? listeners : folders;
        };
    }
    Prober prober() {
        return [this](std::int64_t port) {
            probes.push_back(port);
            return answering.count(port) != 0;
        };
    }
};

TEST(ScanStep, NoListenersRunsOnlyTheFirstLsof) {
    FakeMachine machine;
    // The incoming book holds one verified and one failed entry. The empty book that comes back
    // shows that both kinds are forgotten with their listeners.
    const ScanResult result = performScan({{"1:3000"}, {{"2:4000", 1}}}, machine.runner(), machine.prober());
    EXPECT_TRUE(result.servers.empty());
    EXPECT_EQ(result.book, ProbeBook{});
    EXPECT_EQ(machine.runs, std::vector<std::string>{"lsof -nP -iTCP -sTCP:LISTEN -Fpcn"});
}

TEST(ScanStep, AListenerThatAnswersIsListedWithItsFolderAndCommand) {
    FakeMachine machine;
    // Pid 4242 appears in two separate blocks and is still looked up once. The look-ups name the
    // pids in ascending order, 812 before 4242, whatever their order here.
    machine.listeners = "p4242\ncnode\nn*:3000\np812\ncpostgres\nn127.0.0.1:5432\np4242\nn*:3001\n";
    machine.folders = "p812\nfcwd\nn/var/db\np4242\nfcwd\nn/home/me/app\n";
    machine.commands = "  812 postgres -D /var/db\n 4242 node next dev\n";
    machine.answering = {3000, 3001};
    const ScanResult result = performScan({}, machine.runner(), machine.prober());
    EXPECT_EQ(machine.runs, (std::vector<std::string>{"lsof -nP -iTCP -sTCP:LISTEN -Fpcn",
                                                      "lsof -a -p 812,4242 -d cwd -Fpn",
                                                      "ps -o pid= -o command= -p 812,4242"}));
    ASSERT_EQ(result.servers.size(), 2u);
    EXPECT_EQ(result.servers[0], (LocalServer{4242, 3000, "node", "node next dev", "/home/me/app"}));
    EXPECT_EQ(result.servers[1].port, 3001);
    // A key is pid:port. Port 5432 does not answer, so it is noted with one failure instead of
    // being listed.
    EXPECT_EQ(result.book, (ProbeBook{{"4242:3000", "4242:3001"}, {{"812:5432", 1}}}));
    EXPECT_EQ(machine.probes, (std::vector<std::int64_t>{3000, 3001, 5432}));
}

TEST(ScanStep, ASilentListenerIsProbedThreeTimesAndNeverListed) {
    FakeMachine machine;
    machine.listeners = "p812\ncpostgres\nn*:5432\n";
    ProbeBook book;
    // The book of one scan feeds the next. The failures count 1, 2, 3 and then stay at maxProbes,
    // so scans 4 and 5 send no probe and the total remains 3.
    for (int scan = 1; scan <= 5; ++scan) {
        const ScanResult result = performScan(book, machine.runner(), machine.prober());
        EXPECT_TRUE(result.servers.empty());
        book = result.book;
        EXPECT_EQ(book.failures.at("812:5432"), std::min(scan, maxProbes));
    }
    EXPECT_EQ(machine.probes.size(), 3u);
}

TEST(ScanStep, AVerifiedListenerIsNotProbedAgainAndGoneOnesAreForgotten) {
    FakeMachine machine;
    machine.listeners = "p1\ncnode\nn*:3000\n";
    // 9:9000 and 8:8000 have no listener and must vanish. Nothing answers on this machine, so
    // 1:3000 can be listed only because it was verified before.
    ProbeBook book{{"1:3000", "9:9000"}, {{"8:8000", 3}}};
    ScanResult result = performScan(book, machine.runner(), machine.prober());
    EXPECT_TRUE(machine.probes.empty());
    EXPECT_EQ(result.book, (ProbeBook{{"1:3000"}, {}}));
    ASSERT_EQ(result.servers.size(), 1u);
    // A failed folder or command look-up leaves them absent.
    EXPECT_FALSE(result.servers[0].cwd);
    EXPECT_FALSE(result.servers[0].command);

    // Gone for a scan, the listener is probed afresh when it comes back.
    machine.listeners.clear();
    result = performScan(result.book, machine.runner(), machine.prober());
    machine.listeners = "p1\ncnode\nn*:3000\n";
    result = performScan(result.book, machine.runner(), machine.prober());
    EXPECT_EQ(machine.probes, std::vector<std::int64_t>{3000});
    // After the gap the listener has neither its verification nor any failures, so the single
    // failed probe counts as 1.
    EXPECT_EQ(result.book.failures.at("1:3000"), 1);
}

TEST(ScanStep, ATickIsLeftOutOnlyWhenNothingCanHaveChanged) {
    using Sockets = std::optional<std::vector<std::string>>;
    const Sockets one = std::vector<std::string>{"0100007F:0BB8 4711"};
    // The first part is the same and the second differs, so comparing the first part alone would
    // miss the change.
    const Sockets replaced = std::vector<std::string>{"0100007F:0BB8 4800"};
    const ProbeBook settled{{"1:3000"}, {{"2:4000", maxProbes}}};
    const ProbeBook pending{{}, {{"2:4000", 1}}};
    // A tick is left out while count + 1 stays below the limit: 10 + 1 < 12 skips, 11 + 1 = 12
    // scans, and a limit of 1 never skips. The sockets must also be known on both sides and equal,
    // and no failure count may be short of maxProbes.
    const struct {
        const char* name;
        TickCheck check;
        bool skips;
    } cases[] = {
        {"same sockets, settled book", {one, one, settled, 0, 12}, true},
        {"eleven left out in a row", {one, one, settled, 10, 12}, true},
        {"the twelfth scans", {one, one, settled, 11, 12}, false},
        {"a socket replaced", {one, replaced, settled, 0, 12}, false},
        {"a socket gone", {one, std::vector<std::string>{}, settled, 0, 12}, false},
        {"no whole scan yet", {std::nullopt, one, settled, 0, 12}, false},
        {"sockets unreadable", {one, std::nullopt, settled, 0, 12}, false},
        {"a listener waits for its next probe", {one, one, pending, 0, 12}, false},
        {"never left out", {one, one, settled, 0, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(tickCanSkip(c.check), c.skips) << c.name;
}

}  // namespace
}  // namespace orvane::ServerScan
