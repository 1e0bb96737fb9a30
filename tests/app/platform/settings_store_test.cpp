/*
 * Checks SettingsStore from both sides: through its typed getters, and through the JSON file it
 * leaves behind or finds planted. Many tests put a first store in a block of its own, so that it
 * is destroyed before the file is read or opened by a second store. setValue changes the running
 * values at once, sync starts a write without waiting for the disk, and flush waits, so a test
 * that reads the settings file while its store lives flushes first. One temporary folder serves
 * the whole run.
 */
#include "app/platform/settings_store.hpp"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

namespace {

// Gives -1 when stat fails, which equals no mode. The mask keeps the set-id and sticky bits too,
// so a stray one also fails a comparison with 0600 or 0700.
int modeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path.string()));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const std::filesystem::path& path) {
    QFile f(QString::fromStdString(path.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every settings.json.broken-* beside the file.
std::vector<std::filesystem::path> brokenFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    // With an error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with("settings.json.broken-")) found.push_back(entry.path());
    }
    return found;
}

QJsonObject readObject(const std::filesystem::path& path) {
    return orvane::testing::readJsonObject(QString::fromStdString(path.string()));
}

}  // namespace

using orvane::SettingsStore;

class SettingsStoreTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir config_;

    // The Orvane folder doesn't exist until a store or a test makes it, so tests that plant a file
    // create the folder first.
    std::filesystem::path file() const {
        return SettingsStore::fileIn(std::filesystem::path(config_.path().toStdString()) / "Orvane");
    }

private slots:
    void initTestCase() { QVERIFY(config_.isValid()); }
    // Qt Test runs this after each test function. It removes the folder with the file and its
    // set-aside copies; where the file is a link, only the link goes, not its target.
    void cleanup() { std::filesystem::remove_all(file().parent_path()); }

    // What is written comes back with its own type, also through the file.
    void valuesKeepTheirTypesAcrossTheFile() {
        {
            SettingsStore store(file());
            store.setValue(QStringLiteral("notif.enabled"), false);
            store.setValue(QStringLiteral("terminal.font"), QStringLiteral("Iosevka"));
            store.setValue(QStringLiteral("sidebarWidth"), 240.5);
            store.setValue(QStringLiteral("telemetry.lastDay"), qint64{20250101});
            store.setValue(QStringLiteral("usage.features"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
            store.sync();
        }
        const QJsonObject onDisk = readObject(file());
        QCOMPARE(onDisk.value(QStringLiteral("notif.enabled")), QJsonValue(false));
        QCOMPARE(onDisk.value(QStringLiteral("terminal.font")), QJsonValue(QStringLiteral("Iosevka")));

        SettingsStore store(file());
        QCOMPARE(store.boolValue(QStringLiteral("notif.enabled")), std::optional<bool>(false));
        QCOMPARE(store.stringValue(QStringLiteral("terminal.font")), std::optional<QString>(QStringLiteral("Iosevka")));
        QCOMPARE(store.doubleValue(QStringLiteral("sidebarWidth")), std::optional<double>(240.5));
        QCOMPARE(store.intValue(QStringLiteral("telemetry.lastDay")), std::optional<qint64>(20250101));
        QVERIFY(store.contains(QStringLiteral("usage.features")));
        QVERIFY(!store.contains(QStringLiteral("notif.type.quota")));
    }

    // A value of another JSON type is no answer at all.
    void typedReadsRefuseOtherTypes() {
        QVERIFY(std::filesystem::create_directories(file().parent_path()));
        writeFile(file(), R"({"notif.enabled": "no", "flag": 0, "whole": 5.0, "half": 5.5, "text": true,
                              "huge": 1e300, "list": [1, 2]})");
        SettingsStore store(file());
        QCOMPARE(store.boolValue(QStringLiteral("notif.enabled")), std::nullopt);
        QCOMPARE(store.stringValue(QStringLiteral("notif.enabled")), std::optional<QString>(QStringLiteral("no")));
        QCOMPARE(store.boolValue(QStringLiteral("flag")), std::nullopt);
        // Whole counts by value, not by spelling: 5.0 reads as 5, while 5.5 below gives nothing
        // instead of being cut to 5.
        QCOMPARE(store.intValue(QStringLiteral("whole")), std::optional<qint64>(5));
        QCOMPARE(store.intValue(QStringLiteral("half")), std::nullopt);
        QCOMPARE(store.doubleValue(QStringLiteral("half")), std::optional<double>(5.5));
        QCOMPARE(store.stringValue(QStringLiteral("text")), std::nullopt);
        QCOMPARE(store.doubleValue(QStringLiteral("text")), std::nullopt);
        // 1e300 is whole but far past the qint64 maximum of about 9.2e18, so it gives nothing
        // rather than a clipped number.
        QCOMPARE(store.intValue(QStringLiteral("huge")), std::nullopt);
        QCOMPARE(store.stringValue(QStringLiteral("list")), std::nullopt);
        QCOMPARE(store.boolValue(QStringLiteral("absent")), std::nullopt);
    }

    // Objects of numbers: whole for the integer form; one member of another
    // type and the whole object reads as nothing.
    void numberObjectsAreTypedAsAWhole() {
        using Ints = std::map<std::string, std::int64_t>;
        using Doubles = std::map<std::string, double>;
        QVERIFY(std::filesystem::create_directories(file().parent_path()));
        writeFile(file(), R"({"counts": {"settings": 2, "tour": 1.0}, "seconds": {"claude": 10.5, "shell": 3},
                              "mixed": {"a": "x", "b": 1}, "halves": {"a": 1.5}, "flat": 3, "empty": {}})");
        {
            SettingsStore store(file());
            // tour is 1.0 in the file and passes as the integer 1; in seconds below, 10.5 turns
            // the integer form down while the number form takes shell's 3 as 3.0.
            QCOMPARE(store.integerObject(QStringLiteral("counts")), std::optional<Ints>(Ints{{"settings", 2}, {"tour", 1}}));
            QCOMPARE(store.numberObject(QStringLiteral("seconds")),
                     std::optional<Doubles>(Doubles{{"claude", 10.5}, {"shell", 3.0}}));
            QCOMPARE(store.integerObject(QStringLiteral("seconds")), std::nullopt);
            QCOMPARE(store.integerObject(QStringLiteral("mixed")), std::nullopt);
            QCOMPARE(store.numberObject(QStringLiteral("mixed")), std::nullopt);
            QCOMPARE(store.integerObject(QStringLiteral("halves")), std::nullopt);
            QCOMPARE(store.integerObject(QStringLiteral("flat")), std::nullopt);
            QCOMPARE(store.integerObject(QStringLiteral("absent")), std::nullopt);
            // An empty object is an answer, an empty map, unlike an absent key.
            QCOMPARE(store.integerObject(QStringLiteral("empty")), std::optional<Ints>(Ints{}));

            // A set replaces the whole object: mixed loses a, and seconds loses shell, as the
            // checks after the reload show.
            store.setIntegerObject(QStringLiteral("mixed"), {{"tour", 1}});
            store.setNumberObject(QStringLiteral("seconds"), {{"claude", 20.25}});
            // JSON has no infinity, so the set is dropped and the 1.5 from the file is still there
            // at the end.
            store.setNumberObject(QStringLiteral("halves"), {{"a", std::numeric_limits<double>::infinity()}});
            store.sync();
        }
        const QJsonObject onDisk = readObject(file());
        QCOMPARE(onDisk.value(QStringLiteral("mixed")).toObject(), QJsonObject({{QStringLiteral("tour"), 1}}));
        SettingsStore store(file());
        QCOMPARE(store.numberObject(QStringLiteral("seconds")), std::optional<Doubles>(Doubles{{"claude", 20.25}}));
        QCOMPARE(store.numberObject(QStringLiteral("halves")), std::optional<Doubles>(Doubles{{"a", 1.5}}));
    }

    void folderAndFileArePrivateWhateverTheUmask() {
        // With 0 nothing is masked, so the modes come only from what the store asks for. The umask
        // belongs to the whole process, writer thread included, so it is put back only after the
        // block has destroyed the store.
        const mode_t old = ::umask(0);
        {
            SettingsStore store(file());
            store.setValue(QStringLiteral("notif.enabled"), true);
            store.sync();
            store.setValue(QStringLiteral("notif.enabled"), false);
            store.sync();
        }
        ::umask(old);
        QCOMPARE(modeOf(file().parent_path()), 0700);
        QCOMPARE(modeOf(file()), 0600);

        // A file made by hand with wider access is narrowed at the next write.
        ::chmod(file().c_str(), 0644);
        ::chmod(file().parent_path().c_str(), 0755);
        SettingsStore store(file());
        store.setValue(QStringLiteral("notif.enabled"), true);
        store.flush();
        QCOMPARE(modeOf(file()), 0600);
        QCOMPARE(modeOf(file().parent_path()), 0700);
    }

    void changesAreSignalledAndRemoved() {
        SettingsStore store(file());
        QSignalSpy spy(&store, &SettingsStore::changed);
        store.setValue(QStringLiteral("notif.type.quota"), false);
        store.setValue(QStringLiteral("bad"), QVariant::fromValue(std::nan("")));  // not storable: ignored
        store.remove(QStringLiteral("notif.type.quota"));
        store.remove(QStringLiteral("never.set"));
        // One for setting notif.type.quota and one for removing it; the NaN and the removal of a
        // key that was never set signal nothing.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("notif.type.quota"));
        QVERIFY(!store.contains(QStringLiteral("notif.type.quota")));
        QVERIFY(!store.contains(QStringLiteral("bad")));
    }

    // Whatever does not parse as a JSON object is moved aside once, byte for
    // byte, and the next write starts from the defaults.
    void unreadableFileIsSetAsideNotWrittenOver() {
        // In order: a comment, a trailing comma, an array, a bare string, a byte that isn't UTF-8,
        // and a missing closing brace. The array and the string are valid JSON but not objects,
        // and must still be refused.
        const QByteArray cases[] = {
            "{\"sidebarWidth\": 300, // wide\n \"notif.enabled\": false}",
            "{\"sidebarWidth\": 300, \"notif.enabled\": false,}",
            "[\"notif.enabled\", false]",
            "\"notif.enabled\"",
            "{\"terminal.font\": \"Hack\xff\"}",
            "{\"sidebarWidth\": 300",
        };
        for (const QByteArray& text : cases) {
            // Qt Test calls cleanup only after the whole function; without this the copies of
            // earlier texts would add up and the count of 1 below would fail.
            cleanup();
            QVERIFY(std::filesystem::create_directories(file().parent_path()));
            writeFile(file(), text);
            {
                SettingsStore store(file());
                // The file is moved while the store is built, before anything is written.
                QVERIFY2(store.setAsideFile().has_value(), text.constData());
                QCOMPARE(store.doubleValue(QStringLiteral("sidebarWidth")), std::nullopt);
                store.setValue(QStringLiteral("sidebarHidden"), true);
                store.sync();
                QCOMPARE(readBytes(*store.setAsideFile()), text);
            }
            QCOMPARE(readObject(file()), QJsonObject({{QStringLiteral("sidebarHidden"), true}}));
            SettingsStore again(file());  // the new file reads: nothing more is moved
            QVERIFY(!again.setAsideFile());
            QCOMPARE(brokenFiles(file()).size(), std::size_t{1});
        }
    }

    // A file broken by hand while the program runs is moved aside at the next
    // write, and the running values go to a new file.
    void fileBrokenDuringTheRunIsSetAsideAtTheNextWrite() {
        SettingsStore store(file());
        store.setValue(QStringLiteral("sidebarWidth"), 300.0);
        store.flush();
        QSignalSpy spy(&store, &SettingsStore::fileSetAside);
        writeFile(file(), "{\"sidebarWidth\": 310,}");
        store.setValue(QStringLiteral("sidebarHidden"), true);
        store.sync();
        QCOMPARE(spy.count(), 1);
        QVERIFY(store.setAsideFile().has_value());
        QCOMPARE(readBytes(*store.setAsideFile()), QByteArray("{\"sidebarWidth\": 310,}"));
        store.flush();
        // Only the new change is in the fresh file; the width of 300, written before the file
        // broke, isn't.
        QCOMPARE(readObject(file()), QJsonObject({{QStringLiteral("sidebarHidden"), true}}));
    }

    // Numbers keep their kind and their exact value through a rewrite, the
    // ones another program wrote as well as ours; keys keep their order.
    void numbersRoundTripExactly() {
        QVERIFY(std::filesystem::create_directories(file().parent_path()));
        // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, and
        // 18446744073709551615 is 2^64 - 1, past qint64. 5e-324 and 1.7976931348623157e308 are the
        // smallest and largest positive doubles.
        writeFile(file(), R"({"zeta": 9007199254740993, "min": -9223372036854775808, "umax": 18446744073709551615,
                              "negzero": -0.0, "tiny": 5e-324, "max": 1.7976931348623157e308, "tenth": 0.1,
                              "whole": 5.0})");
        {
            SettingsStore store(file());
            store.setValue(QStringLiteral("mine.big"), qint64{9223372036854775807});
            store.setValue(QStringLiteral("mine.negzero"), -0.0);
            store.setValue(QStringLiteral("mine.third"), 1.0 / 3.0);
            store.sync();
        }
        // Looks at the raw bytes, because QJsonObject sorts its keys and would hide both order and
        // spelling. zeta before min isn't alphabetical, so a sorted rewrite fails.
        const QByteArray written = readBytes(file());
        QVERIFY2(written.indexOf("\"zeta\"") < written.indexOf("\"min\""), written.constData());
        for (const char* text : {"9007199254740993", "-9223372036854775808", "18446744073709551615", "5.0",
                                 "9223372036854775807"}) {
            QVERIFY2(written.contains(text), text);
        }
        SettingsStore store(file());
        QCOMPARE(store.intValue(QStringLiteral("zeta")), std::optional<qint64>(9007199254740993));
        QCOMPARE(store.intValue(QStringLiteral("min")), std::optional<qint64>(std::numeric_limits<qint64>::min()));
        QCOMPARE(store.intValue(QStringLiteral("mine.big")), std::optional<qint64>(9223372036854775807));
        QCOMPARE(store.intValue(QStringLiteral("whole")), std::optional<qint64>(5));
        // Compares bits because == calls -0.0 and 0.0 equal. An absent value becomes 42.0, which
        // matches none of the expected numbers.
        const auto bitsOf = [&](const char* key) {
            return std::bit_cast<std::uint64_t>(store.doubleValue(QString::fromLatin1(key)).value_or(42.0));
        };
        QCOMPARE(bitsOf("negzero"), std::bit_cast<std::uint64_t>(-0.0));
        QCOMPARE(bitsOf("mine.negzero"), std::bit_cast<std::uint64_t>(-0.0));
        QCOMPARE(bitsOf("tiny"), std::bit_cast<std::uint64_t>(5e-324));
        QCOMPARE(bitsOf("max"), std::bit_cast<std::uint64_t>(1.7976931348623157e308));
        QCOMPARE(bitsOf("tenth"), std::bit_cast<std::uint64_t>(0.1));
        QCOMPARE(bitsOf("mine.third"), std::bit_cast<std::uint64_t>(1.0 / 3.0));
    }

    // A settings file kept elsewhere through a link stays there.
    void aLinkedFileIsWrittenThroughTheLink() {
        QVERIFY(std::filesystem::create_directories(file().parent_path()));
        // Lies outside the Orvane folder, so cleanup doesn't reach it and the test removes it at
        // the end.
        const std::filesystem::path kept = std::filesystem::path(config_.path().toStdString()) / "dotfiles.json";
        writeFile(kept, R"({"sidebarWidth": 300})");
        std::filesystem::create_symlink(kept, file());
        {
            SettingsStore store(file());
            // No sync or flush follows: destroying the store has to get this written.
            store.setValue(QStringLiteral("sidebarHidden"), true);
        }
        // Renaming a new file over the link would leave a plain file here and the target
        // unchanged.
        QVERIFY(std::filesystem::is_symlink(file()));
        QCOMPARE(readObject(kept).value(QStringLiteral("sidebarHidden")), QJsonValue(true));
        QCOMPARE(readObject(kept).value(QStringLiteral("sidebarWidth")), QJsonValue(300));
        std::filesystem::remove(kept);
    }

    // The disk is waited for on the store's own thread: a write that hangs
    // holds up neither a change nor a sync, what changes meanwhile follows
    // it, and a failed write gives its changes to the next one.
    void writesNeverWaitOnTheCallersThread() {
        using namespace std::chrono_literals;
        // Guards the flags, the counter and the records below, which the test and the writer
        // thread share. The condition variable serves both ways: the writer tells that it has
        // started, the test that the gate is open.
        std::mutex lock;
        std::condition_variable moved;
        bool open = false, failNext = false;
        int started = 0;
        std::thread::id writerThread;
        std::vector<std::string> written;
        SettingsStore::DiskWrite write = [&](const std::filesystem::path& target,
                                             std::string_view bytes) -> std::optional<orvane::FileFailure> {
            std::unique_lock guard(lock);
            ++started;
            writerThread = std::this_thread::get_id();
            moved.notify_all();
            // Holds the write until open is set. The 5 s limit keeps a failed test from hanging
            // for good; once open is set, later writes pass straight through.
            moved.wait_for(guard, 5s, [&] { return open; });
            if (failNext) {
                failNext = false;
                // Fails once, before anything is recorded or the file is touched.
                return orvane::FileFailure{"fsync", EIO};
            }
            written.emplace_back(bytes);
            return orvane::replaceFileAtomically(target, bytes);
        };
        // Declared after everything the write function captures, so it is destroyed first, while
        // its writer can still use them.
        SettingsStore store(file(), write);
        store.setValue(QStringLiteral("a"), qint64{1});
        store.sync();
        {
            std::unique_lock guard(lock);
            // Once this holds, a's write is stuck with its bytes already chosen, so b can't join
            // it and needs a second write.
            QVERIFY(moved.wait_for(guard, 5s, [&] { return started == 1; }));
        }
        store.setValue(QStringLiteral("b"), qint64{2});
        store.sync();
        QCOMPARE(store.intValue(QStringLiteral("b")), std::optional<qint64>(2));
        {
            std::lock_guard guard(lock);
            QVERIFY(written.empty());
            QVERIFY(writerThread != std::this_thread::get_id());
            // Set under the lock, so the writer can't check open, miss the notification and then
            // sleep on.
            open = true;
        }
        moved.notify_all();
        store.flush();
        QCOMPARE(readObject(file()), QJsonObject({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));
        {
            std::lock_guard guard(lock);
            QCOMPARE(written.size(), std::size_t{2});
            failNext = true;
        }
        store.setValue(QStringLiteral("c"), qint64{3});
        store.flush();
        QVERIFY(!readObject(file()).contains(QStringLiteral("c")));
        store.setValue(QStringLiteral("d"), qint64{4});
        store.flush();
        // c was kept from the failed write and goes out with d, without being set again.
        QCOMPARE(readObject(file()).value(QStringLiteral("c")), QJsonValue(3));
        QCOMPARE(readObject(file()).value(QStringLiteral("d")), QJsonValue(4));
    }

    // Another process's write is seen after sync.
    void syncReadsWhatAnotherWriterStored() {
        SettingsStore first(file());
        // Opened before anything is stored, so second starts without the key and can get it only
        // by reading the file again in sync.
        SettingsStore second(file());
        first.setValue(QStringLiteral("resume.auto"), false);
        first.flush();
        second.sync();
        QCOMPARE(second.boolValue(QStringLiteral("resume.auto")), std::optional<bool>(false));
    }
};

ORVANE_APP_TEST(SettingsStoreTest);
#include "settings_store_test.moc"
