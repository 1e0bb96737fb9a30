/*
 * Runs the file helpers against a real file system and judges them by permission bits, contents
 * and folder listings, not by return values alone. A failure compares as a step name with its
 * errno. Cases that need denied permissions or a process limit go through inChild, which forks,
 * runs the step there and brings the result back over a pipe, so lost rights and lowered limits
 * stay out of the test process. Each test builds its files in its own ScratchFolder.
 */
#include "app/platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "tests/app_unit/platform/scratch_folder.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The mask keeps the set-id and sticky bits, so 01777 and 0777 compare as different. A path that
// cannot be read gives 0, which no test here expects, so a missing file fails the comparison.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a check for
// empty contents needs another check that the file exists.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The unnamed stream closes at the end of its statement, so the bytes are written before the mode
// changes. The chmod gives exactly `mode`, whatever the umask took away at creation.
void writeFile(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// Names that start with a dot are listed too, so leftover temporaries show up. Directory order is
// unspecified, hence the sort before lists are compared.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The umask belongs to the whole process, so it must be put back even when a test returns early.
// Declared after the ScratchFolder, it is restored before that folder is removed.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// Runs `step` in a child process and hands back what it returned. As root,
// the child gives up its rights first, so that a read-only folder binds it
// as it binds a user; `prepare` runs in the child before that.
std::optional<FileFailure> inChild(const std::function<std::optional<FileFailure>()>& step,
                                   const std::function<void()>& prepare = {}, int* waitStatus = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return FileFailure{"test pipe", errno};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (prepare) prepare();
        // The group goes first: once the user is no longer root, the process may not change its
        // group. If either call fails, the child exits without writing, which the parent reports
        // as "child died".
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        const auto failure = step();
        // The result travels as the step, a space and the errno, so EACCES from open arrives as
        // "open 13" and is split again at the first space. A step name must therefore hold no
        // space.
        const std::string text = failure ? failure->step + " " + std::to_string(failure->error) : "ok";
        [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    // The read ends when the last write end closes, which is why the parent closes its own copy
    // first. Reading before waiting also means that the child cannot hang on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (waitStatus != nullptr) *waitStatus = status;
    // No text means that the child ended before it could report, by a signal or by the exit with
    // 90. The error field then holds the raw wait status, not an errno.
    if (text.empty()) return FileFailure{"child died", status};
    if (text == "ok") return std::nullopt;
    const auto space = text.find(' ');
    return FileFailure{text.substr(0, space), std::stoi(text.substr(space + 1))};
}

TEST(PrivateFolder, CreatesEveryMissingFolderPrivateWhateverTheUmask) {
    // The mask 0277 takes the owner's write bit: a plain mkdir with 0700 would give 0500. Only a
    // mode set after creation passes for all three masks.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        ScratchFolder scratch;
        const Umask umask(mask);
        ::mkdir((scratch / "shared").c_str(), 0755);
        ::chmod((scratch / "shared").c_str(), 0755);
        // Two levels are missing here, so the folder in between is checked as well as the last
        // one.
        const fs::path folder = scratch / "shared/a/b";
        EXPECT_EQ(ensurePrivateFolder(folder), std::nullopt);
        EXPECT_EQ(modeOf(scratch / "shared/a"), 0700u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(scratch / "shared"), 0755u);  // an existing parent is left as it is

        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(ensurePrivateFolder(folder), std::nullopt);  // an existing last folder is made private
        EXPECT_EQ(modeOf(folder), 0700u);

        // A file written straight into a shared folder (/tmp) leaves the folder open to all.
        const fs::path shared = scratch / "sticky";
        ::mkdir(shared.c_str(), 0700);
        ::chmod(shared.c_str(), 01777);
        EXPECT_EQ(ensurePrivateFolder(shared), std::nullopt);
        EXPECT_EQ(modeOf(shared), 01777u);
    }
}

TEST(PrivateFolder, FailuresNameTheStep) {
    ScratchFolder scratch;
    writeFile(scratch / "file", "x");
    EXPECT_EQ(ensurePrivateFolder(scratch / "file/sub"), (FileFailure{"mkdir", ENOTDIR}));
    // The path exists but is a file. The expected error is ENOTDIR, where a bare mkdir on it would
    // give EEXIST.
    EXPECT_EQ(ensurePrivateFolder(scratch / "file"), (FileFailure{"mkdir", ENOTDIR}));
    EXPECT_EQ(ensurePrivateFolder(""), (FileFailure{"mkdir", ENOENT}));
    ::mkdir((scratch / "locked").c_str(), 0555);
    // Root ignores the missing write bit of 0555, so this case has to run in the child.
    EXPECT_EQ(inChild([&] { return ensurePrivateFolder(scratch / "locked/sub"); }), (FileFailure{"mkdir", EACCES}));
}

TEST(ReplaceFile, WritesTheWholeFilePrivateWhateverTheUmask) {
    // Both durabilities must give the same visible result; nothing here can tell whether the data
    // reached the disk.
    for (const Durability durability : {Durability::synced, Durability::cache}) {
        for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0277}}) {
            SCOPED_TRACE(::testing::Message() << mask << (durability == Durability::cache ? " cache" : " synced"));
            ScratchFolder scratch;
            const Umask umask(mask);
            const fs::path file = scratch / "index.json";
            EXPECT_EQ(replaceFileAtomically(file, "first", durability), std::nullopt);
            EXPECT_EQ(contentOf(file), "first");
            EXPECT_EQ(modeOf(file), 0600u);

            ::chmod(file.c_str(), 0644);
            // The sizes go from 5 bytes to 3 MiB and then to none, so old bytes that survive a
            // replacement would show. The mode was widened to 0644 just before, so the new file
            // must not take over the old one's mode.
            const std::string big(3 << 20, 'z');
            EXPECT_EQ(replaceFileAtomically(file, big, durability), std::nullopt);
            EXPECT_EQ(contentOf(file), big);
            EXPECT_EQ(modeOf(file), 0600u);
            EXPECT_EQ(replaceFileAtomically(file, "", durability), std::nullopt);
            EXPECT_EQ(contentOf(file), "");
            EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"index.json"});  // no temporary file left
        }
    }
}

// Every failure leaves the old file whole and no temporary file beside it.
TEST(ReplaceFile, AFailureKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> setUp;
        std::function<void()> inChildBefore;
        const char* target;
        FileFailure expected;
    };
    // The expected step tells how far the replacement got: opening the temporary file, writing it,
    // or renaming it over the target.
    const std::vector<Case> cases = {
        {"read-only folder", [](const fs::path& folder) { ::chmod(folder.c_str(), 0555); }, {}, "old.txt",
         {"open", EACCES}},
        {"missing folder", {}, {}, "gone/old.txt", {"open", ENOENT}},
        {"a folder in the file's place", [](const fs::path& folder) { ::mkdir((folder / "dir").c_str(), 0700); }, {},
         "dir", {"rename", EISDIR}},
        {"disk full while writing",
         {},
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             // With the signal ignored, a write past 4096 bytes fails with EFBIG instead of
             // killing the child. The 1 MiB content is sure to cross that limit.
             const rlimit small{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         "old.txt",
         {"write", EFBIG}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path folder = scratch / "data";
        ::mkdir(folder.c_str(), 0777);
        ::chmod(folder.c_str(), 0777);
        writeFile(folder / "old.txt", "old and whole");
        // This runs after old.txt is written, since a folder set to 0555 would refuse the file to
        // an ordinary user.
        if (c.setUp) c.setUp(folder);
        // Listed after the set-up, so a folder that the case itself made counts as present before
        // the call.
        const auto before = namesIn(folder);
        EXPECT_EQ(inChild([&] { return replaceFileAtomically(folder / c.target, std::string(1 << 20, 'n')); },
                          c.inChildBefore),
                  c.expected);
        EXPECT_EQ(contentOf(folder / "old.txt"), "old and whole");
        EXPECT_EQ(namesIn(folder), before);
    }
}

// A writer killed between its first bytes and the rename: the old file
// stays whole and readable.
TEST(ReplaceFile, AWriterThatDiesMidWayKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "data";
    ::mkdir(folder.c_str(), 0777);
    ::chmod(folder.c_str(), 0777);
    const fs::path file = folder / "state.json";
    writeFile(file, "old and whole");
    int status = 0;
    // The returned failure is of no use, because the child dies before it can report; the wait
    // status tells what happened.
    inChild([&] { return replaceFileAtomically(file, std::string(1 << 20, 'n')); },
            [] {
                // The file-size limit's signal ends the writer in the middle of its write.
                ::signal(SIGXFSZ, SIG_DFL);
                // The default action of SIGXFSZ dumps core, and the zero core limit keeps such a
                // file from being written.
                const rlimit small{4096, 4096}, noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::setrlimit(RLIMIT_FSIZE, &small);
            },
            &status);
    // The checks below mean something only if the writer was really killed, so the test stops here
    // otherwise.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(contentOf(file), "old and whole");
    EXPECT_EQ(replaceFileAtomically(file, "new"), std::nullopt);  // the leftover does not stand in the way
    EXPECT_EQ(contentOf(file), "new");
}

// What a killed writer leaves goes at the next start; nothing else does.
TEST(ReplaceFile, StaleTemporariesOfAKilledWriterAreRemoved) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "data";
    ::mkdir(folder.c_str(), 0777);
    ::chmod(folder.c_str(), 0777);  // the child writes as another user
    const fs::path file = folder / "state.json";
    writeFile(file, "old and whole");
    int status = 0;
    inChild([&] { return replaceFileAtomically(file, std::string(1 << 20, 'n')); },
            [] {
                ::signal(SIGXFSZ, SIG_DFL);
                const rlimit small{4096, 4096}, noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::setrlimit(RLIMIT_FSIZE, &small);
            },
            &status);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto leftovers = namesIn(folder);
    ASSERT_EQ(leftovers.size(), 2u) << "the killed writer's temporary file is there";

    // Each name misses the removed shape, as in .models.json.Zz09aB, in one way: a suffix of five
    // or seven characters, no suffix, two leading dots, a dash in the suffix, or no leading dot.
    const std::vector<std::string> kept{".state.json.Ab3dE", ".state.json.Ab3dE9x", ".notes", "..x.Ab3dE9",
                                        ".state.json.Ab-dE9", "models.json.Ab3dE9"};
    for (const auto& name : kept) writeFile(folder / name, "keep");
    writeFile(folder / ".models.json.Zz09aB", "stale");
    // These two have a fitting name but are a folder and a symbolic link, so the name alone must
    // not be enough for removal.
    ASSERT_EQ(::mkdir((folder / ".cache.json.Ab3dE9").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("state.json", (folder / ".link.json.Ab3dE9").c_str()), 0);

    // The two are the killed writer's own temporary and .models.json.Zz09aB.
    EXPECT_EQ(removeStaleTemporaries(folder), 2u);
    auto expected = kept;
    expected.insert(expected.end(), {"state.json", ".cache.json.Ab3dE9", ".link.json.Ab3dE9"});
    std::ranges::sort(expected);
    auto names = namesIn(folder);
    std::ranges::sort(names);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(contentOf(file), "old and whole");
}

TEST(BoundedRead, ReadsOnlyARegularFileWithinTheCap) {
    ScratchFolder scratch;
    writeFile(scratch / "ten", "0123456789");
    writeFile(scratch / "empty", "");
    ::mkdir((scratch / "dir").c_str(), 0700);
    // Nobody writes to it: opening it for reading would block for good.
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    using S = BoundedRead::Status;
    struct Case {
        fs::path file;
        std::size_t cap;
        S status;
        std::string bytes;
    };
    // The cap is inclusive: ten bytes pass with cap 10, while cap 9 gives tooLarge and no partial
    // bytes. A path that runs through a regular file counts as missing, not as failed.
    const Case cases[] = {
        {scratch / "ten", 10, S::ok, "0123456789"},
        {scratch / "ten", 9, S::tooLarge, ""},
        {scratch / "empty", 0, S::ok, ""},
        {scratch / "missing", 10, S::missing, ""},
        {scratch / "ten/below", 10, S::missing, ""},
        {scratch / "dir", 10, S::notRegular, ""},
        {scratch / "fifo", 10, S::notRegular, ""},
        {"/dev/zero", 10, S::notRegular, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string() + " cap " + std::to_string(c.cap));
        const BoundedRead read = readFileBounded(c.file, c.cap);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
    }
}

TEST(BoundedRead, AnUnreadableFileFailsWithItsErrno) {
    ScratchFolder scratch;
    writeFile(scratch / "secret", "x", 0600);
    EXPECT_EQ(inChild([&]() -> std::optional<FileFailure> {
                  const BoundedRead read = readFileBounded(scratch / "secret", 10);
                  // Any other status comes back as no failure, which cannot equal the expected
                  // one. The step name "read" is chosen here just to carry the errno through the
                  // pipe.
                  if (read.status != BoundedRead::Status::failed) return std::nullopt;
                  return FileFailure{"read", read.error};
              }),
              (FileFailure{"read", EACCES}));
}

}  // namespace
}  // namespace orvane
