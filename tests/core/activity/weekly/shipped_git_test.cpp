/*
 * Checks ShippedGit::parse against the log of a real repository and against hand-written log text,
 * then the sum and JSON form of ShippedGitStats. GitRepo makes a temporary repository; its commits
 * and the log query go through run, which spawns git with a fixed environment and returns what it
 * printed. In the log text a 0x01 byte opens each commit and a 0x02 byte ends its message, so the
 * numstat rows that follow can't be mistaken for message text.
 */
#include "core/activity/weekly/shipped_git.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/foundation/json.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A repository of its own with a fixed identity and clock, no system or
// user configuration.
class GitRepo {
public:
    // mkdtemp overwrites the six X in place, so the template must be a writable string. Both
    // subfolders have to exist before the first run, which passes repo to git -C and home as HOME.
    GitRepo() {
        std::string tmpl = (fs::temp_directory_path() / "orvane-git-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directory(root_ / "home");
        fs::create_directory(root_ / "repo");
        run({"init", "-q"});
    }
    ~GitRepo() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path dir() const { return root_ / "repo"; }

    // Binary mode leaves the bytes as given. The temporary stream closes at the end of the
    // statement, so the content is on disk before the next commit stages it.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir() / name, std::ios::binary) << bytes;
    }

    // Stages everything first, so a test only has to write files. Git refuses an empty message or
    // an unchanged tree by default and would exit non-zero, which fails the test; the first is
    // always permitted here, the second only with allowEmpty.
    void commit(long when, const std::string& message, bool allowEmpty = false) {
        run({"add", "-A"});
        std::vector<std::string> args = {"commit", "-q", "--allow-empty-message", "-m", message};
        if (allowEmpty) args.push_back("--allow-empty");
        run(args, when);
    }

    // git's standard output; the test fails on a non-zero exit.
    std::string run(std::vector<std::string> args, long when = 1750000000) {
        // The leading @ makes git read the number as seconds since 1970 rather than guess at a
        // date format.
        const std::string date = "@" + std::to_string(when) + " +0000";
        // This is the child's whole environment, nothing is inherited beside PATH. Author and
        // committer dates are the same, which matters because --since and --until filter by the
        // committer date.
        std::vector<std::string> env = {
            "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "HOME=" + (root_ / "home").string(),
            "GIT_CONFIG_NOSYSTEM=1",
            "GIT_CONFIG_GLOBAL=/dev/null",
            "GIT_AUTHOR_NAME=Ana",
            "GIT_AUTHOR_EMAIL=ana@example.com",
            "GIT_COMMITTER_NAME=Ana",
            "GIT_COMMITTER_EMAIL=ana@example.com",
            "GIT_AUTHOR_DATE=" + date,
            "GIT_COMMITTER_DATE=" + date,
            "LANG=C",
        };
        // After this insert args[3] is the git subcommand, which the failure message at the end
        // prints.
        args.insert(args.begin(), {"git", "-C", dir().string()});
        // argv and envp point into the strings of args and env, so neither vector may change until
        // the spawn call has returned.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char buf[4096];
        // The parent's write end is closed by now; while it stayed open, read would never report
        // the end of the stream. Reading everything before waitpid matters too: a child with more
        // output than the pipe holds would block, and both processes would wait for each other.
        for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
        ::close(out[0]);
        int status = 0;
        if (spawned == 0) ::waitpid(pid, &status, 0);
        // EXPECT is used because a fatal ASSERT needs a function that returns void.
        EXPECT_TRUE(spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[3];
        return text;
    }

private:
    fs::path root_;
};

TEST(ShippedGit, ParsesTheWeeklyLogOfARealRepository) {
    GitRepo repo;
    repo.write("old.txt", "before the week\n");
    repo.commit(1749000000, "Outside the week\n\nCo-Authored-By: Claude <noreply@anthropic.com>");

    repo.write("cart.py", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    // The length is passed because the literal holds NUL bytes and would otherwise end at the
    // first. Those bytes also make git treat the file as binary, so numstat prints dashes instead
    // of line counts.
    repo.write("logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    repo.commit(1750000000, "Add cart\n\nCo-Authored-By: CLAUDE <noreply@anthropic.com>");
    repo.write("cart.py", "1\n2\n3\n4\n5\n6\n7\n8\nnine\nten\neleven\n");
    repo.commit(1750000100, "Tidy cart\n\nWritten with codex.\n\nco-authored-by: Bo <bo@example.com>");
    repo.write("notes.txt", "x\n");
    repo.commit(1750000200, "");
    repo.commit(1750000300, "Ask Claude about totals", true);

    const std::string log = repo.run({"log", "--since=1749990000", "--until=1750010000", "--no-merges",
                                      "--pretty=format:%x01%ct%x09%B%x02", "--numstat"});
    EXPECT_EQ(ShippedGit::parse(log), (ShippedGitStats{4, 2, 14, 2}));
}

TEST(ShippedGit, Parse) {
    struct Case { const char* name; std::string log; ShippedGitStats want; };
    // Literals are split after \x01 and \x02 where a digit follows, since a hex escape would
    // swallow it. A row with one unreadable number adds neither of its numbers: of the four rows
    // in the bad-number case only +2 and -1 count, as 9223372036854775808 is one past the largest
    // int64.
    const Case cases[] = {
        {"empty", "", {}},
        {"text and binary file, then a second commit",
         "\x01" "1\tone\n\x02\n10\t2\ta.txt\n-\t-\tlogo.png\n\n\x01" "2\ttwo\n\x02\n3\t0\tb.txt\n", {2, 0, 13, 2}},
        {"trailer without an agent name", "\x01" "1\tClaude wrote this\n\x02\n", {1, 0, 0, 0}},
        {"agent named anywhere beside a trailer", "\x01" "1\tcodex\n\nCo-authored-by: Bo\n\x02", {1, 1, 0, 0}},
        {"empty record pieces are dropped", "\x01\x01" "1\t\x02\x01", {1, 0, 0, 0}},
        {"no separator is one record", "1\tmsg\x02" "4\t1\tf\n", {1, 0, 4, 1}},
        {"two fields are ignored", "\x01" "1\tm\x02" "\n5\t5\n", {1, 0, 0, 0}},
        {"signs, extra tabs and bad numbers", "\x01" "1\tm\x02\n+2\t\t-1\tf\n3x\t1\tf\n+\t1\tf\n"
                                              "9223372036854775808\t1\tf\n", {1, 0, 2, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ShippedGit::parse(c.log), c.want) << c.name;

    // The largest int64 is still read, and adding 1 to it saturates instead of overflowing.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ShippedGit::parse("\x01\x02" "9223372036854775807\t0\tf\n1\t0\tg\n").insertions, max);
}

TEST(ShippedGitStats, SumAndJson) {
    EXPECT_EQ((ShippedGitStats{1, 2, 3, 4} + ShippedGitStats{10, 20, 30, 40}), (ShippedGitStats{11, 22, 33, 44}));

    json::Parser parser;
    // The parse result is dereferenced unchecked, so texts given to read must be valid JSON; only
    // their shape is under test. An unknown key is ignored, while a missing count or a count given
    // as a string yields no value.
    auto read = [&](const std::string& text) { return ShippedGitStats::fromJson(*parser.parse(text)); };
    const ShippedGitStats s{4, 2, 14, 2};
    EXPECT_EQ(read(s.toJson().dump()), s);
    EXPECT_EQ(read(R"({"commits":1,"agentCommits":0,"insertions":2,"deletions":3,"x":"y"})"), (ShippedGitStats{1, 0, 2, 3}));
    EXPECT_FALSE(read(R"({"commits":1,"agentCommits":0,"insertions":2})"));
    EXPECT_FALSE(read(R"({"commits":"1","agentCommits":0,"insertions":2,"deletions":3})"));
}

}  // namespace
}  // namespace orvane
