/*
 * Tests the parsing and classifying steps beneath a server scan, on plain text alone.
 * parseListeners and parseCwds walk lsof's field lines, where the first letter names the field and
 * a p line sets the process for the lines after it; parseCommands reads the lines of ps.
 * framework, isBackgroundTool and matchProject then label a server and find its project from its
 * command and folder. Unusable lines are skipped without an error, and empty output gives an empty
 * result.
 */
#include "core/servers/server_scan.hpp"

#include <gtest/gtest.h>

namespace orvane::ServerScan {
namespace {

// Ends every part with a line feed, the last one too, as command output does.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view part : parts) {
        s += part;
        s += '\n';
    }
    return s;
}

// Command and folder stay absent, because the listener output does not contain them.
LocalServer server(std::int32_t pid, std::int64_t port, std::string name) {
    return LocalServer{pid, port, std::move(name), std::nullopt, std::nullopt};
}

TEST(LocalServer, IdAndUrl) {
    const LocalServer s = server(4242, 3000, "node");
    // The same pid:port form keys the entries of the ProbeBook.
    EXPECT_EQ(s.id(), "4242:3000");
    EXPECT_EQ(s.url(), "http://localhost:3000");
    LocalServer other = s;
    other.cwd = "";
    EXPECT_NE(s, other);  // an absent folder equals only an absent one
}

TEST(ServerScan, ListenersOfOneProcessOverIPv4AndIPv6AreOneRecord) {
    // The f lines are passed over. Equal pid and port collapse into one record, whatever the
    // address family.
    EXPECT_EQ(parseListeners(lines({"p812", "cnode", "f23", "n*:3000", "f24", "n[::1]:3000"})),
              std::vector<LocalServer>{server(812, 3000, "node")});
}

TEST(ServerScan, ListenerAddressesAndPorts) {
    struct Case {
        std::string_view address;
        bool listed;
    };
    // Listed are wildcard and loopback hosts with a port of 1024 or more. The port follows the
    // last colon, which keeps bracketed IPv6 hosts whole. Host names are compared with their case,
    // a leading plus is accepted, and a port too large for the integer type is dropped.
    const Case cases[] = {
        {"*:80", false},           {"*:1023", false},         {"*:1024", true},
        {"192.168.1.20:3000", false}, {"[fe80::1]:3000", false}, {"localhost:3000", true},
        {"[::]:3000", true},       {"127.0.0.1:5173", true},  {"[::1]:8080", true},
        {"127.0.0.1", false},      {"127.0.0.1:", false},     {"127.0.0.1:http", false},
        {"*:+4000", true},         {"LOCALHOST:3000", false}, {"*:99999999999999999999", false},
    };
    for (const Case& c : cases) {
        const auto found = parseListeners(lines({"p812", "cnode", std::string("n").append(c.address)}));
        EXPECT_EQ(found.size(), c.listed ? 1u : 0u) << c.address;
    }
}

TEST(ServerScan, IgnoredProcessesAndBadPids) {
    for (std::string_view name : {"Spotify", "rapportd", "ControlCenter", "sshd", "systemd-resolve"}) {
        EXPECT_TRUE(parseListeners(lines({"p812", std::string("c").append(name), "n*:3000"})).empty()) << name;
    }
    // A good pid 10 comes first: a bad p line must clear it, or the port would be credited to the
    // wrong process. 2147483648 is one above the largest signed 32-bit value.
    for (std::string_view pid : {"pabc", "p", "p-5", "p0", "p2147483648"}) {
        EXPECT_TRUE(parseListeners(lines({"p10", "cnode", pid, "n*:3000"})).empty()) << pid;
    }
    // An address ahead of any p line belongs to no process.
    EXPECT_TRUE(parseListeners(lines({"n*:3000", "p10"})).empty());
    EXPECT_TRUE(parseListeners("").empty());
}

TEST(ServerScan, APidWithoutANameKeepsThePreviousOne) {
    // Only a c line changes the name, so pid 2, which has none, still reads node. Before the first
    // c line the name is empty.
    EXPECT_EQ(parseListeners(lines({"p1", "cnode", "n*:3000", "p2", "n*:3001"})),
              (std::vector<LocalServer>{server(1, 3000, "node"), server(2, 3001, "node")}));
    EXPECT_EQ(parseListeners(lines({"p7", "n*:3000"})), std::vector<LocalServer>{server(7, 3000, "")});
    // The ignored name carries over as well.
    EXPECT_TRUE(parseListeners(lines({"p1", "csshd", "p2", "n*:3001"})).empty());
}

TEST(ServerScan, RecordsComeInStablePortOrder) {
    // Records are sorted by port: 3000 for pids 3 and 5, then 4000, then 5000, although the input
    // starts with 5000.
    EXPECT_EQ(parseListeners(lines({"p9", "cruby", "n*:5000", "p3", "cnode", "n*:3000", "n*:4000", "p5", "cdeno",
                                    "n*:3000"})),
              (std::vector<LocalServer>{server(3, 3000, "node"), server(5, 3000, "deno"), server(3, 4000, "node"),
                                        server(9, 5000, "ruby")}));
}

TEST(ServerScan, WorkingFolders) {
    // The last n line of a process wins, so 900 gets /b. The unreadable pid and pid 0 lose their
    // folders rather than passing them on to 900.
    const auto folders = parseCwds(lines({"p812", "fcwd", "n/Users/me/app", "p900", "fcwd", "n/a", "n/b", "pxyz",
                                          "n/lost", "p0", "n/none"}));
    EXPECT_EQ(folders, (std::unordered_map<std::int32_t, std::string>{{812, "/Users/me/app"}, {900, "/b"}}));
    EXPECT_TRUE(parseCwds("").empty());
    EXPECT_TRUE(parseCwds("n/early\n").empty());
}

TEST(ServerScan, CommandLines) {
    // Leading spaces are padding, trailing ones are cut, and a tab counts as neither padding nor
    // separator. A line without a command is skipped, so the later bare 812 does not erase the
    // earlier entry. A negative pid passes here, unlike in parseListeners, and a repeated pid
    // keeps its last command.
    const auto commands = parseCommands(lines({"  812 node server.js", "812", "abc def", "812   ", "\t900\tx",
                                               "901  vite --port 5173  ", "902 ", "-3 neg", "903 a", "903 b"}));
    EXPECT_EQ(commands, (std::unordered_map<std::int32_t, std::string>{
                            {812, "node server.js"}, {901, "vite --port 5173"}, {-3, "neg"}, {903, "b"}}));
    EXPECT_TRUE(parseCommands("").empty());
}

TEST(ServerScan, FrameworkByFirstMatch) {
    struct Case {
        std::optional<std::string> command;
        std::string_view processName;
        std::string_view label;
    };
    // Order matters where one command fits several labels: "vitest" also contains "vite", and
    // manage.py must be tried before python. Without a command the process name is searched
    // instead. When nothing matches, the process name is returned as it stands, capitals included.
    const Case cases[] = {
        {"node /app/node_modules/.bin/next dev", "node", "Next.js"},
        {"vitest --ui", "node", "Vitest"},
        {"php -S localhost:8000", "php", "PHP"},
        {"artisan serve", "php", "Laravel"},
        {"/usr/bin/com.docker.backend", "x", "Docker"},
        {"python3 -m http.server 8000", "python3", "Python"},
        {"python manage.py runserver", "python", "Django"},
        {"node /home/me/.claude-mem/worker.js", "node", "claude-mem"},
        {std::nullopt, "Python", "Python"},
        {std::nullopt, "postgres", "postgres"},
        {"/usr/lib/postgresql/bin/postgres -D x", "Postgres", "Postgres"},
        {"", "node", "node"},  // an empty command line is searched, not the name
    };
    for (const Case& c : cases) EXPECT_EQ(framework(c.command, c.processName), c.label) << c.command.value_or("-");
}

TEST(ServerScan, BackgroundTools) {
    // Either mark is enough, the plugin folder or the name claude-mem, and the name also counts in
    // capitals. An absent command is not a tool.
    EXPECT_TRUE(isBackgroundTool("node /Users/me/.claude/plugins/x/server.js"));
    EXPECT_TRUE(isBackgroundTool("bun CLAUDE-MEM worker"));
    EXPECT_FALSE(isBackgroundTool("next dev"));
    EXPECT_FALSE(isBackgroundTool(std::nullopt));
}

TEST(ServerScan, TheDeepestProjectWins) {
    struct Case {
        std::optional<std::string> cwd;
        std::vector<std::string> paths;
        std::optional<std::string> owner;
    };
    // The deepest folder wins in either list order, and a match must end at a path component, so
    // /a/bc is not inside /a/b. A trailing slash is accepted on the working folder but not on the
    // project path, and upper and lower case differ.
    const Case cases[] = {
        {"/a/b/c", {"/a", "/a/b"}, "/a/b"},
        {"/a/b/c", {"/a/b", "/a"}, "/a/b"},
        {"/a/bc", {"/a/b"}, std::nullopt},
        {"/a/b", {"/a/b"}, "/a/b"},
        {"/a/b/", {"/a/b"}, "/a/b"},
        {"/a/b", {"/a/b/"}, std::nullopt},
        {"/A/b", {"/a"}, std::nullopt},
        {std::nullopt, {"/a"}, std::nullopt},
        {"/a", {}, std::nullopt},
        {"/a/caf\xC3\xA9/x", {"/a/caf\xC3\xA9"}, "/a/caf\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(matchProject(c.cwd, c.paths), c.owner) << c.cwd.value_or("-");
}

}  // namespace
}  // namespace orvane::ServerScan
