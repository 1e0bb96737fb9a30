#include "app/platform/watched_file.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::WatchedFile;

namespace {

void append(const QString& path, const QByteArray& line) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(line + "\n");
}

}  // namespace

class WatchedFileTest : public QObject {
    Q_OBJECT

private slots:
    // Writes reach every watcher of the file and no other; a watcher that
    // lets go leaves the others watching.
    void writesReachTheFilesWatchers() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.jsonl");
        const QString b = dir.filePath("b.jsonl");
        orvane::testing::writeFile(a, "{}\n");
        orvane::testing::writeFile(b, "{}\n");
        WatchedFile first, second, other;
        first.setPath(a.toStdString());
        second.setPath(a.toStdString());
        other.setPath(b.toStdString());
        QSignalSpy firstSpy(&first, &WatchedFile::changed);
        QSignalSpy secondSpy(&second, &WatchedFile::changed);
        QSignalSpy otherSpy(&other, &WatchedFile::changed);

        append(a, "{\"line\":1}");
        QTRY_VERIFY(firstSpy.size() >= 1 && secondSpy.size() >= 1);
        QCOMPARE(otherSpy.size(), 0);

        first.setPath(std::nullopt);
        const auto before = firstSpy.size();
        secondSpy.clear();
        append(a, "{\"line\":2}");
        QTRY_VERIFY(secondSpy.size() >= 1);
        QCOMPARE(firstSpy.size(), before);
    }

    // A file replaced by a rename, or made only after it was asked for, is
    // watched once the path is set again, as a session does at each reading.
    void replacedAndLateFilesAreWatchedAgain() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.jsonl");
        WatchedFile watch;
        watch.setPath(path.toStdString());  // not there yet
        QSignalSpy spy(&watch, &WatchedFile::changed);
        orvane::testing::writeFile(path, "{}\n");
        watch.setPath(path.toStdString());
        append(path, "{\"line\":1}");
        QTRY_VERIFY(spy.size() >= 1);

        const QString fresh = dir.filePath("fresh.jsonl");
        orvane::testing::writeFile(fresh, "{}\n");
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
        QTRY_VERIFY(spy.size() >= 2);
        watch.setPath(path.toStdString());
        spy.clear();
        append(path, "{\"line\":2}");
        QTRY_VERIFY(spy.size() >= 1);
    }
};

ORVANE_APP_TEST(WatchedFileTest);
#include "watched_file_test.moc"
