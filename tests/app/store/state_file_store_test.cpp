/*
 * Runs a StateFileStore against real files and checks what it reads back, which permissions it
 * leaves and what becomes of a damaged file. Around the test functions, init makes a new temporary
 * folder and sets the umask, and cleanup undoes both. The tests plant bytes or save through one
 * store, then look at the disk or load through a second store, which can't answer from the first
 * one's memory. The stores' clock stands still at fixedNow, so the name of a set-aside copy is
 * known beforehand.
 */
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/store/state_file_store.hpp"
#include "tests/app/app_test_main.hpp"

namespace fs = std::filesystem;
using orvane::StateFileStore;
using Status = orvane::StateFileStore::Load::Status;

namespace {

// 2026-12-26 19:59:58 UTC.
std::chrono::system_clock::time_point fixedNow() { return std::chrono::system_clock::from_time_t(1798315198); }

// Gives an empty string when the file can't be opened, so a comparison with real content fails.
std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Permission bits without the file type. A failed stat gives 0, which matches neither 0700 nor
// 0600, so a missing file fails the check.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

orvane::SavedState oneProject() {
    orvane::SavedState s;
    s.projects = {orvane::Project{*orvane::Uuid::fromString("00000000-0000-0000-0000-000000000001"), "shop",
                                  "/a/shop", 0, std::nullopt}};
    return s;
}

}  // namespace

// Each test function has a data folder of its own; the umask is restored.
class StateFileStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        std::string pattern = (fs::temp_directory_path() / "state-file-XXXXXX").string();
        // mkdtemp replaces the six X in the string's own buffer, so the path can only be taken
        // over after the call.
        QVERIFY(::mkdtemp(pattern.data()) != nullptr);
        root_ = pattern;
        oldMask_ = ::umask(022);
    }
    void cleanup() {
        ::umask(oldMask_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void absentUntilASaveThenReadsBack() {
        StateFileStore store(folder(), fixedNow);
        QCOMPARE(store.file(), stateFile());
        QCOMPARE(store.load().status, Status::absent);
        QVERIFY2(!fs::exists(folder()), "loading creates nothing");

        auto state = oneProject();
        state.restorable[state.projects[0].id] = {
            orvane::RestorableSession{orvane::SessionKind::service, "", "API_KEY=x npm run dev", {}, 12, 0}};
        QCOMPARE(store.save(state), std::nullopt);
        const auto loaded = StateFileStore(folder(), fixedNow).load();
        QCOMPARE(loaded.status, Status::loaded);
        QVERIFY(loaded.state == orvane::StateFile::load(state));
    }

    // Saved command lines can carry secrets: private whatever the umask.
    void folderAndFileArePrivateUnderAnyUmask() {
        // Plain creation under 022 would give 0755 and 0644 (0777 & ~022, 0666 & ~022), so this
        // mask shows that the store narrows the modes itself.
        for (mode_t mask : {mode_t{022}, mode_t{077}}) {
            fs::remove_all(folder());
            ::umask(mask);
            StateFileStore store(folder(), fixedNow);
            QCOMPARE(store.save(oneProject()), std::nullopt);
            QCOMPARE(modeOf(folder()), mode_t{0700});
            QCOMPARE(modeOf(stateFile()), mode_t{0600});
            // The second save meets an existing file and must keep its mode; the single entry
            // counted afterwards shows that no temporary file stays behind.
            QCOMPARE(store.save(oneProject()), std::nullopt);
            QCOMPARE(modeOf(stateFile()), mode_t{0600});
            QCOMPARE(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
        }
    }

    void setsAnUnreadableFileAsideBeforeTheFirstSave() {
        // Cut short. Escaped, not raw: moc counts the braces of a raw string.
        const std::string damaged = "{\"projects\":[{\"id\":\"00000000-0000-0000-0000-000000000001\",\"name\":\"sh";
        put(damaged);
        StateFileStore store(folder(), fixedNow);
        const auto loaded = store.load();
        QCOMPARE(loaded.status, Status::unreadable);
        QVERIFY(loaded.state == orvane::LoadedState{});
        QCOMPARE(contentOf(stateFile()), damaged);  // loading leaves it in place

        QCOMPARE(store.save(orvane::SavedState{}), std::nullopt);
        const auto aside = folder() / "state.json.unreadable-20261226-195958";
        QCOMPARE(contentOf(aside), damaged);
        QCOMPARE(StateFileStore(folder(), fixedNow).load().status, Status::loaded);

        // Only once: later saves replace the new file and keep the copy.
        QCOMPARE(store.save(oneProject()), std::nullopt);
        // With the clock standing still, another set-aside would aim at the same name; finding the
        // damaged bytes shows the second save didn't overwrite them.
        QCOMPARE(contentOf(aside), damaged);
        QCOMPARE(StateFileStore(folder(), fixedNow).load().state.projects.size(), std::size_t{1});
    }

    // Nothing in the file's place stops the saves: a FIFO (which must not
    // block the load), a folder, a file the user cannot read, valid JSON of
    // the wrong shape.
    void setsAsideWhateverStandsInTheFilesPlace() {
        // A QCOMPARE that fails in one of these lambdas records the failure but returns only from
        // the lambda, so the loop goes on.
        const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
            {"fifo", [](const fs::path& p) { QCOMPARE(::mkfifo(p.c_str(), 0600), 0); }},
            {"folder", [](const fs::path& p) { fs::create_directory(p); }},
            {"unreadable", [](const fs::path& p) {
                 // The temporary stream closes at the end of the statement, so the JSON is written
                 // before the mode drops to 0.
                 std::ofstream(p) << R"({"projects":[]})";
                 ::chmod(p.c_str(), 0);
             }},
            {"wrong shape", [](const fs::path& p) { std::ofstream(p) << R"({"projects":{}})"; }},
        };
        for (const auto& [name, make] : cases) {
            // Root reads a file whatever its mode.
            if (std::string_view(name) == "unreadable" && ::geteuid() == 0) continue;
            // Also clears the copy set aside in the round before: it has the same name and would
            // satisfy the exists check below.
            fs::remove_all(folder());
            fs::create_directories(folder());
            make(stateFile());
            StateFileStore store(folder(), fixedNow);
            QVERIFY2(store.load().status == Status::unreadable, name);
            QVERIFY2(store.save(oneProject()) == std::nullopt, name);
            QVERIFY2(fs::exists(folder() / "state.json.unreadable-20261226-195958"), name);
            QVERIFY2(StateFileStore(folder(), fixedNow).load().status == Status::loaded, name);
        }
    }

    void aStateThatDoesNotEncodeWritesNothing() {
        // NaN has no JSON form, so the save below fails while encoding. These bytes must survive
        // it, which shows that the old file isn't touched first.
        put(R"({"projects":[]})");
        auto state = oneProject();
        state.restorable[state.projects[0].id] = {
            orvane::RestorableSession{orvane::SessionKind::shell, "", {}, {}, std::nan(""), {}}};
        QCOMPARE(StateFileStore(folder(), fixedNow).save(state), (orvane::FileFailure{"encode", EINVAL}));
        QCOMPARE(contentOf(stateFile()), std::string(R"({"projects":[]})"));
    }

private:
    // Absent after init, until a save, put or the test itself creates it.
    fs::path folder() const { return root_ / "Orvane"; }
    fs::path stateFile() const { return folder() / "state.json"; }
    void put(const std::string& bytes) {
        fs::create_directories(folder());
        std::ofstream(stateFile(), std::ios::binary) << bytes;
    }

    fs::path root_;
    mode_t oldMask_ = 022;
};

ORVANE_APP_TEST(StateFileStoreTest);
#include "state_file_store_test.moc"
