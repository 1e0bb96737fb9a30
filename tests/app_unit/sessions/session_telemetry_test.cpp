/*
 * Runs SessionTelemetry on real files in a temporary home: a test writes transcripts, makes a
 * session with a chosen start time and polls it, then checks which file it bound and what it read
 * there. Birth times come from the file system and cannot be set, so files are written first and
 * the start is reckoned from their birth. Sessions that are handed the fixture's claims share
 * them, so a file held by one is withheld from the others until release(). Most transcripts carry
 * a model name of their own, which shows whose bytes a reading came from.
 */
#include "app/sessions/session_telemetry.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/sessions/transcript_binding.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
namespace TB = TranscriptBinding;

// Seconds may be fractional or negative: plus(born, -1) is a start one second before the file's
// birth.
Date plus(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

// One complete assistant line. The model goes into the JSON unescaped, so it must hold no quotes
// or backslashes.
std::string claudeLine(const std::string& model) {
    return R"({"type":"assistant","message":{"model":")" + model +
           R"(","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":10}}})" "\n";
}
// The opening line that marks a new transcript as the successor of the one bound before.
const std::string kClearLine =
    R"({"type":"user","message":{"role":"user","content":"<command-name>/clear</command-name>"}})" "\n";

// The first two lines of a rollout: the cwd decides whose session it is, and the turn_context line
// brings the model that a reading reports.
std::string codexHead(const std::string& cwd) {
    return R"({"type":"session_meta","payload":{"id":"0199","cwd":")" + cwd + R"("}})" "\n" +
           R"({"type":"turn_context","payload":{"cwd":")" + cwd + R"(","model":"gpt-5-codex"}})" "\n";
}

class SessionTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "telemetry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The temporary folder may itself lie behind a symlink. A session resolves its project to
        // the physical path, so the expected paths must be physical too or the comparisons would
        // fail.
        root_ = fs::canonical(pattern).string();
        home_ = root_ + "/home";
        project_ = root_ + "/work/app";
        fs::create_directories(project_);
    }
    // Some tests have released their session already, so release() has to bear a second call.
    void TearDown() override {
        for (auto& t : made_) t.release();
        fs::remove_all(root_);
    }

    // An empty project stands for the fixture's own. The reference stays good while more sessions
    // are made, and TearDown releases the session.
    SessionTelemetry& make(SessionKind kind, Date startedAt, std::optional<std::string> resumeID = std::nullopt,
                           std::string project = {}) {
        made_.push_back(SessionTelemetry::make(kind, project.empty() ? project_ : project, startedAt,
                                               std::move(resumeID), home_, TimeZone::utc(), std::nullopt, claims_));
        return made_.back();
    }

    std::string claudeFolder() const { return home_ + "/.claude/projects/" + TB::claudeFolderName(project_); }

    // Writes or appends; gives the file's birth time.
    static Date write(const std::string& path, const std::string& content, bool append = false) {
        fs::create_directories(fs::path(path).parent_path());
        // Without append an existing file is truncated in place, not replaced, so it keeps its
        // birth time.
        std::ofstream(path, append ? std::ios::app | std::ios::binary : std::ios::binary) << content;
        auto born = SessionTelemetry::birthTime(path);
        EXPECT_TRUE(born.has_value()) << "this file system keeps no birth times";
        return born.value_or(Date{});
    }
    // Birth times have the kernel's coarse clock: two quick files can share one.
    static Date writeBornAfter(const std::string& path, const std::string& content, Date earlier) {
        // Tries up to 100 times, 2 ms apart, so it gives up after roughly a fifth of a second.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const Date born = write(path, content);
            if (born > earlier) return born;
            // The file has to go before the next try: writing over it would keep the birth time
            // that was too early.
            fs::remove(path);
            ::usleep(2000);
        }
        ADD_FAILURE() << "no later birth time";
        return earlier;
    }
    static void setMtime(const std::string& path, Date date) {
        // Splits the date into whole seconds and nanoseconds: 12.25 becomes 12 s and 250000000 ns.
        // A date before 1970 with a fraction would give negative nanoseconds, which utimensat
        // refuses.
        const double s = secondsSince1970(date);
        const auto whole = static_cast<time_t>(s);
        const timespec t{whole, static_cast<long>((s - static_cast<double>(whole)) * 1e9)};
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    bool claimed(const std::string& path) const { return claims_->claimedPaths().contains(path); }

    // The sessions of one store.
    std::shared_ptr<TranscriptClaims> claims_ = std::make_shared<TranscriptClaims>();
    std::string root_, home_, project_;
    // A deque, because push_back leaves references to its elements valid. Tests hold several
    // sessions from make() at once, and a growing vector would move them.
    std::deque<SessionTelemetry> made_;
};

TEST_F(SessionTelemetryTest, ClaudeBindsByBirthTimeOrResumeID) {
    const std::string file = claudeFolder() + "/5d1c-aa.jsonl";
    const Date born = write(file, claudeLine("claude-opus-4"));
    struct Case {
        const char* name;
        double startAfterBirth;
        std::optional<std::string> resumeID;
        bool binds;
    };
    // 4.9 and 5.1 close in on the five seconds by which a file may be older than the session's
    // start. A resume id lifts that limit, but only for the file it names; "5d1c" is just the
    // beginning of 5d1c-aa.jsonl.
    const Case cases[] = {
        {"born 4.9 s before the start", 4.9, std::nullopt, true},
        {"born 5.1 s before the start", 5.1, std::nullopt, false},
        {"older, but named by --resume", 5.1, "5d1c", true},
        {"older, resume id names another file", 5.1, "77", false},
        {"born after the start", -30, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SessionTelemetry t = SessionTelemetry::make(SessionKind::claude, project_, plus(born, c.startAfterBirth),
                                                    c.resumeID, home_, TimeZone::utc(), std::nullopt, claims_);
        const auto reading = t.poll(plus(born, 10));
        EXPECT_EQ(t.boundPath.has_value(), c.binds) << c.name;
        EXPECT_EQ(reading.has_value(), c.binds) << c.name;  // a new binding is read in the same poll
        EXPECT_EQ(claimed(file), c.binds) << c.name;
        // Without this the claim of one case would keep the file from the next.
        t.release();
        EXPECT_FALSE(claimed(file)) << c.name;
    }
}

TEST_F(SessionTelemetryTest, TakesTheProjectsPhysicalFolder) {
    fs::create_directory_symlink(project_, root_ + "/link");
    // Both paths also end in a slash, which must be gone from the stored ones.
    const SessionTelemetry t = SessionTelemetry::make(SessionKind::claude, root_ + "/link/", now(), {}, home_ + "/");
    EXPECT_EQ(t.projectPath, project_);
    EXPECT_EQ(t.home, home_);
}

TEST_F(SessionTelemetryTest, AClaimedFileIsSkippedAndReleaseFreesIt) {
    const std::string first = claudeFolder() + "/a.jsonl";
    const std::string second = claudeFolder() + "/b.jsonl";
    const Date born = write(first, claudeLine("m1"));
    // The order of birth must be certain, since the first session is expected to take the earlier
    // file.
    writeBornAfter(second, claudeLine("m2"), born);
    SessionTelemetry& one = make(SessionKind::claude, born);
    ASSERT_TRUE(one.poll(now()));
    EXPECT_EQ(one.boundPath, first);
    // Made only once the first session is bound. Two unbound sessions in one folder would hold
    // each other up, as the next test shows.
    SessionTelemetry& two = make(SessionKind::claude, born);
    ASSERT_TRUE(two.poll(now()));
    EXPECT_EQ(two.boundPath, second);
    EXPECT_TRUE(claimed(first) && claimed(second));
    one.release();
    EXPECT_FALSE(claimed(first));
    EXPECT_TRUE(claimed(second));
}

// Two sessions waiting in one folder: a file born after both started may be
// either's, so neither takes it until the other is gone or bound.
TEST_F(SessionTelemetryTest, AFileTwoWaitingSessionsCouldOwnWaits) {
    const std::string file = claudeFolder() + "/a.jsonl";
    const Date born = write(file, claudeLine("m1"));
    SessionTelemetry& one = make(SessionKind::claude, plus(born, -2));
    SessionTelemetry& two = make(SessionKind::claude, plus(born, -1));
    // Neither of these is a rival for the file: one waits in another folder, the other is of
    // another kind. Both are still waiting when the first session binds below.
    SessionTelemetry& elsewhere = make(SessionKind::claude, plus(born, -1), std::nullopt, root_ + "/work");
    SessionTelemetry& codex = make(SessionKind::codex, plus(born, -1));
    EXPECT_FALSE(one.poll(now()));
    EXPECT_FALSE(two.poll(now()));
    EXPECT_FALSE(one.boundPath || two.boundPath || claimed(file));
    // The second session never bound anything, yet its release must still end its waiting, or the
    // first could not take the file.
    two.release();
    ASSERT_TRUE(one.poll(now()));
    EXPECT_EQ(one.boundPath, file);
    (void)elsewhere;
    (void)codex;
}

// Started on an id of ours, a session takes that file and no other, and
// another session leaves it alone.
TEST_F(SessionTelemetryTest, ASessionStartedOnAnIDBindsThatFileAlone) {
    const std::string own = claudeFolder() + "/0190-own.jsonl";
    const std::string other = claudeFolder() + "/b.jsonl";
    const Date born = write(own, claudeLine("m1"));
    writeBornAfter(other, claudeLine("m2"), born);
    made_.push_back(
        SessionTelemetry::make(SessionKind::claude, project_, plus(born, -1), {}, home_, TimeZone::utc(), "0190-own", claims_));
    SessionTelemetry& identified = made_.back();
    // No file bears this id. The session must go on waiting rather than fall back on another file,
    // and must not hold up the plain session.
    made_.push_back(
        SessionTelemetry::make(SessionKind::claude, project_, plus(born, -1), {}, home_, TimeZone::utc(), "0190-none", claims_));
    SessionTelemetry& unwritten = made_.back();
    SessionTelemetry& plain = make(SessionKind::claude, plus(born, -1));
    // Polled before the identified session, so the file named by the id must be withheld from the
    // moment that session is made, not from its first poll.
    ASSERT_TRUE(plain.poll(now()));
    EXPECT_EQ(plain.boundPath, other);  // not the earlier file, which is the first one's
    EXPECT_FALSE(unwritten.poll(now()));
    EXPECT_FALSE(unwritten.boundPath);
    ASSERT_TRUE(identified.poll(now()));
    EXPECT_EQ(identified.boundPath, own);
}

TEST_F(SessionTelemetryTest, AnUnchangedFileIsNotReadAndAChangedOneIs) {
    const std::string file = claudeFolder() + "/s.jsonl";
    const Date born = write(file, claudeLine("model-a"));
    const Date written = plus(born, 1);
    setMtime(file, written);
    SessionTelemetry& t = make(SessionKind::claude, born);
    const auto first = t.poll(now());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model, "model-a");

    // Same date and size: the new bytes go unseen.
    write(file, claudeLine("model-b"));
    // Both model names have the same length, so with the old date put back nothing but the
    // contents differs.
    setMtime(file, written);
    EXPECT_EQ(t.poll(now()), std::nullopt);

    // The size is still the same: a later date alone must bring a new reading.
    setMtime(file, plus(written, 1));
    const auto second = t.poll(now());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->model, "model-b");
    EXPECT_EQ(t.lastModified, plus(written, 1));
    EXPECT_EQ(t.lastSize, fs::file_size(file));

    // A bound file that goes stays bound and reads as nothing.
    fs::remove(file);
    EXPECT_EQ(t.poll(now()), std::nullopt);
    EXPECT_EQ(t.boundPath, file);
}

TEST_F(SessionTelemetryTest, ReadsTheLast120000BytesAndRepairsACutCharacter) {
    const std::string file = root_ + "/long.jsonl";
    // "é" straddles the cut: its second byte is the first of the tail.
    std::string bytes = "head\n" + std::string(200'000, 'x') + "é" + std::string(TB::tailBytes - 6, 'y') + "\nlast";
    write(file, bytes);
    FileStamp stamp;
    // Counted from the end, "\nlast" is 5 bytes, the y's are tailBytes - 6, and the second byte of
    // the split character is 1: together exactly tailBytes.
    const auto lines = SessionTelemetry::readTail(file, TB::tailBytes, stamp);
    ASSERT_EQ(lines.size(), 2u);
    // The stray byte is dropped, with no replacement character in its place, and the rest of the
    // cut line is kept.
    EXPECT_EQ(lines[0], std::string(TB::tailBytes - 6, 'y'));
    EXPECT_EQ(lines[1], "last");
    // The stamp tells the size of the whole file, not of the tail that was read.
    EXPECT_EQ(stamp.size, bytes.size());

    // The stamp still holds the values of the read before; a missing file must reset it.
    const auto whole = SessionTelemetry::readTail(root_ + "/missing", TB::tailBytes, stamp);
    EXPECT_TRUE(whole.empty());
    EXPECT_EQ(stamp, FileStamp{});

    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    // Both readers must come back empty instead.
    ASSERT_EQ(::mkfifo((root_ + "/fifo.jsonl").c_str(), 0600), 0);
    EXPECT_TRUE(SessionTelemetry::readTail(root_ + "/fifo.jsonl", TB::tailBytes, stamp).empty());
    EXPECT_TRUE(SessionTelemetry::readHead(root_ + "/fifo.jsonl", TB::headBytes).empty());
}

TEST_F(SessionTelemetryTest, FollowsTheSuccessorAfterClearAndGoesBackWhenTheOldFileGrows) {
    const std::string old = claudeFolder() + "/old.jsonl";
    const Date born = write(old, claudeLine("before"));
    setMtime(old, born);
    SessionTelemetry& t = make(SessionKind::claude, born);
    ASSERT_TRUE(t.poll(now()));

    const std::string next = claudeFolder() + "/next.jsonl";
    write(next, kClearLine + claudeLine("after"));
    // A fresh file that is no /clear successor stays out.
    write(claudeFolder() + "/other.jsonl", claudeLine("other"));
    // One poll finds the successor, moves to it and reads it.
    const auto reading = t.poll(now());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->model, "after");
    EXPECT_EQ(t.boundPath, next);
    // The old file is remembered and stays claimed, because the session may still return to it.
    EXPECT_EQ(t.abandonedPath, old);
    EXPECT_TRUE(claimed(old) && claimed(next));
    EXPECT_FALSE(claimed(claudeFolder() + "/other.jsonl"));
    EXPECT_EQ(t.poll(now()), std::nullopt);

    // Appending makes the old file longer as well as newer. The session then returns to it and
    // gives up its claim on the successor.
    write(old, claudeLine("before again"), true);
    setMtime(old, plus(born, 5));
    const auto back = t.poll(now());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model, "before again");
    EXPECT_EQ(t.boundPath, old);
    EXPECT_EQ(t.abandonedPath, std::nullopt);
    EXPECT_FALSE(claimed(next));

    t.release();
    EXPECT_FALSE(claimed(old));
}

TEST_F(SessionTelemetryTest, ReleaseFreesTheAbandonedFileToo) {
    const std::string old = claudeFolder() + "/old.jsonl";
    const Date born = write(old, claudeLine("before"));
    setMtime(old, born);
    SessionTelemetry t =
        SessionTelemetry::make(SessionKind::claude, project_, born, {}, home_, TimeZone::utc(), std::nullopt, claims_);
    ASSERT_TRUE(t.poll(now()));
    // The successor holds nothing but the /clear line; the test needs the move to it, not a
    // reading.
    write(claudeFolder() + "/next.jsonl", kClearLine);
    (void)t.poll(now());
    // Unless the session has moved on, the checks after the release would not cover an abandoned
    // file.
    ASSERT_EQ(t.abandonedPath, old);
    t.release();
    EXPECT_FALSE(claimed(old));
    EXPECT_FALSE(claimed(claudeFolder() + "/next.jsonl"));
}

TEST_F(SessionTelemetryTest, LongClaudeFolderNamesAreFoundByTheirTranscriptsCwd) {
    std::string project = root_;
    // Five folders of 50 letters add 255 characters to the path, while each name stays within what
    // file systems commonly allow.
    for (int i = 0; i < 5; ++i) project += "/" + std::string(50, static_cast<char>('a' + i));
    fs::create_directories(project);
    const std::string name = TB::claudeFolderName(project);
    ASSERT_GT(name.size(), TB::claudeFolderNameLimit);
    const std::string projects = home_ + "/.claude/projects/";
    const std::string prefix = name.substr(0, TB::claudeFolderNameLimit);
    // Both folders begin with the same cut name, so only the cwd inside their transcripts tells
    // them apart.
    write(projects + prefix + "-decoy/x.jsonl", R"({"cwd":"/somewhere/else"})" "\n");
    const Date born = write(projects + prefix + "-k3j9/y.jsonl", R"({"type":"user","cwd":")" + project + "\"}\n" +
                                                                     claudeLine("long"));
    SessionTelemetry& t = make(SessionKind::claude, born, std::nullopt, project);
    ASSERT_TRUE(t.poll(now()));
    EXPECT_EQ(t.boundPath, projects + prefix + "-k3j9/y.jsonl");
}

TEST_F(SessionTelemetryTest, CodexBindsARolloutOfItsProjectInItsDayFolders) {
    const Date today = now();
    // The start and the present are the same day here, so the first folder listed is today's.
    const std::string folder = home_ + "/.codex/sessions/" + TB::codexDayFolders(today, today, TimeZone::utc())[0];
    const Date otherBorn = write(folder + "/rollout-1-other.jsonl", codexHead("/elsewhere"));
    write(folder + "/rollout-2-mine.jsonl", codexHead(project_));
    struct Case {
        const char* name;
        double startedDaysAgo;
    };
    // Started today, yesterday (the next day's folder) or two days ago (today's).
    for (const Case& c : {Case{"today", 0}, Case{"yesterday", 1}, Case{"two days ago", 2}}) {
        // Each start is reckoned from the birth of the other project's rollout, so that one is
        // never too old; its cwd alone must rule it out. A value of 1 gives a start 86400 s before
        // that birth.
        SessionTelemetry t =
            SessionTelemetry::make(SessionKind::codex, project_, plus(otherBorn, -86400 * c.startedDaysAgo), {}, home_);
        const auto reading = t.poll(now());
        EXPECT_EQ(t.boundPath, folder + "/rollout-2-mine.jsonl") << c.name;
        EXPECT_TRUE(reading && reading->model == "gpt-5-codex") << c.name;
        t.release();
    }
}

TEST_F(SessionTelemetryTest, GeminiBindsASessionFileThatIsNoSubagent) {
    const std::string folder = GeminiTranscript::candidateTranscriptDirectories(project_, home_).front();
    const Date born = write(folder + "/session-1-sub.jsonl", R"({"sessionId":"s1","kind":"subagent"})" "\n");
    write(folder + "/session-2-chat.json", R"({"sessionId":"s2","kind":"main"})" "\n");
    write(folder + "/notes.jsonl", R"({"sessionId":"s3","kind":"main"})" "\n");
    write(folder + "/session-4-main.jsonl",
          R"({"sessionId":"s4","kind":"main"})" "\n" R"({"id":"u1","type":"user","content":"fix it"})" "\n");
    // Starting at the first file's birth leaves none of the four too old. The first is a
    // subagent's, the second ends in .json and the third lacks the "session-" beginning, so the
    // fourth is left.
    SessionTelemetry& t = make(SessionKind::gemini, born);
    (void)t.poll(now());
    EXPECT_EQ(t.boundPath, folder + "/session-4-main.jsonl");
}

}  // namespace
}  // namespace orvane
