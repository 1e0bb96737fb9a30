// The file editor sheet on files in a temporary home: loading, Save and its
// keys, the flash and its timers, and the files it must not replace.
#include "app/agents/file_editor_sheet.hpp"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <sys/stat.h>

#include <functional>
#include <vector>

#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> action;
};

int modeOf(const QString& file) {
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class FileEditorSheetTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    std::vector<Timer> timers_;

    QString home() const { return root_.filePath(QStringLiteral("home")); }
    QString at(const char* relative) const { return home() + QLatin1Char('/') + QString::fromUtf8(relative); }

    // What the sheet asked about a file changed on disk, and the answer it gets.
    QStringList conflicts_;
    FileEditorSheet::Conflict answer_ = FileEditorSheet::Conflict::cancel;

    // Shown and active, with its timers held here.
    std::unique_ptr<FileEditorSheet> open(const QString& file) {
        FileEditorSheet::Options options;
        options.askOnConflict = [this](QWidget*, const QString& path) {
            conflicts_ << path;
            return answer_;
        };
        options.home = home().toStdString();
        options.schedule = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> action) {
            timers_.push_back({delay, std::move(action)});
        };
        auto sheet = std::make_unique<FileEditorSheet>(EditableFile{file, file, QStringLiteral("Global")}, options);
        sheet->show();
        if (!QTest::qWaitForWindowActive(sheet.get())) return nullptr;
        return sheet;
    }

private slots:
    void init() {
        QDir(home()).removeRecursively();
        QDir().mkpath(home());
        timers_.clear();
        conflicts_.clear();
        answer_ = FileEditorSheet::Conflict::cancel;
    }

    // Missing file and folders: empty text; Ctrl+S makes both, flashes, and
    // the flash goes out on the first save's timer.
    void saveCreatesTheFileAndFlashes() {
        const QString file = at(".codex/AGENTS.md");
        auto sheet = open(file);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(720, 560));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("editorPath"))->text(), QStringLiteral("~/.codex/AGENTS.md"));
        QCOMPARE(sheet->editor()->toPlainText(), QString());
        QVERIFY(!sheet->savedFlashShown());
        // Typed keys are ASCII in QtTest; the rest is pasted.
        QTest::keyClicks(sheet->editor(), QStringLiteral("caf"));
        sheet->editor()->insertPlainText(QStringLiteral("\u00e9\u00a0ok"));
        QTest::keyClick(sheet->editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(file), QByteArray("caf\xC3\xA9\xC2\xA0ok"));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(at(".codex")), 0700);
        QVERIFY(sheet->savedFlashShown());
        QVERIFY(sheet->flashLabel()->isVisible());
        QCOMPARE(sheet->flashLabel()->text(), QStringLiteral("Saved \u2713"));
        QCOMPARE(timers_.size(), std::size_t(1));
        QCOMPARE(timers_[0].delay, std::chrono::milliseconds(1600));

        // A second save (Ctrl+Shift+S) before the first timer: the first one
        // still puts it out.
        QTest::keyClick(sheet->editor(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(timers_.size(), std::size_t(2));
        timers_[0].action();
        QVERIFY(!sheet->savedFlashShown());
        timers_[1].action();
        QVERIFY(!sheet->savedFlashShown());
        QVERIFY(sheet->isVisible());
    }

    // The default timer really fires, after the injected duration.
    void theFlashGoesOutOnItsOwn() {
        FileEditorSheet::Options options;
        options.flashDuration = std::chrono::milliseconds(30);
        const QString file = at("notes/CLAUDE.md");
        FileEditorSheet sheet({file, file, QStringLiteral("P")}, options);
        sheet.show();
        QVERIFY(sheet.save());
        QVERIFY(sheet.savedFlashShown());
        QTRY_VERIFY(!sheet.savedFlashShown());
        // Outside the agents' folders a new file is not private.
        QCOMPARE(modeOf(file), 0644);
    }

    void saveKeepsWhatTheFileIs() {
        // Through a link, to its target, keeping the target's mode; an empty
        // text leaves zero bytes; CR LF stays CR LF.
        const QString target = at("dotfiles/CLAUDE.md");
        orvane::testing::writeFile(target, "one\r\ntwo\r\n");
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QDir().mkpath(at(".claude"));
        QVERIFY(QFile::link(target, at(".claude/CLAUDE.md")));
        auto sheet = open(at(".claude/CLAUDE.md"));
        QVERIFY(sheet);
        QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("one\ntwo\n"));
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), QStringLiteral("three"));
        QVERIFY(sheet->save());
        QCOMPARE(read(target), QByteArray("one\r\ntwo\r\nthree"));
        QVERIFY(QFileInfo(at(".claude/CLAUDE.md")).isSymLink());
        QCOMPARE(modeOf(target), 0640);
        QTest::keyClick(sheet->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(sheet->editor(), Qt::Key_Delete);
        QVERIFY(sheet->save());
        QCOMPARE(QFileInfo(target).size(), 0);
    }

    // A save with no edit writes nothing; an edit writes back every byte it
    // did not touch: the byte-order mark, each line's own ending, a lone CR,
    // U+2028 and U+2029 as the characters they are.
    void unchangedBytesAreNeverRewritten() {
        const QString file = at(".claude/CLAUDE.md");
        const QByteArray before = "\xEF\xBB\xBF# a\r\nline\xE2\x80\xA8same\nold\rmac\xE2\x80\xA9para\r\nend\r\n";
        orvane::testing::writeFile(file, before);
        struct stat first {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &first) == 0);
        auto sheet = open(file);
        QVERIFY(sheet);
        QVERIFY(sheet->save());
        struct stat second {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &second) == 0);
        QCOMPARE(second.st_ino, first.st_ino);
        QCOMPARE(read(file), before);

        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), QStringLiteral("more"));
        QTest::keyClick(sheet->editor(), Qt::Key_Return);
        QVERIFY(sheet->save());
        QCOMPARE(read(file), before + "more\r\n");
    }

    // A file another program changed since it was read is not written over
    // unasked: Cancel keeps both, Reload takes the disk's text, Overwrite ours.
    void aFileChangedOnDiskAsksFirst() {
        const QString file = at(".codex/AGENTS.md");
        orvane::testing::writeFile(file, "mine\n");
        auto sheet = open(file);
        QVERIFY(sheet);
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), QStringLiteral("edit"));
        orvane::testing::writeFile(file, "theirs\n");

        QVERIFY(!sheet->save());
        QCOMPARE(conflicts_, QStringList{file});
        QCOMPARE(read(file), QByteArray("theirs\n"));
        QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("mine\nedit"));

        answer_ = FileEditorSheet::Conflict::overwrite;
        QVERIFY(sheet->save());
        QCOMPARE(read(file), QByteArray("mine\nedit"));
        // Our own write is the new reference: the next save asks nothing.
        QTest::keyClicks(sheet->editor(), QStringLiteral("!"));
        QVERIFY(sheet->save());
        QCOMPARE(conflicts_.size(), 2);

        QTest::keyClicks(sheet->editor(), QStringLiteral("?"));
        QVERIFY(QFile::remove(file));
        answer_ = FileEditorSheet::Conflict::reload;
        QVERIFY(!sheet->save());
        QCOMPARE(conflicts_.size(), 3);
        QCOMPARE(read(file), QByteArray("<missing>"));
        QCOMPARE(sheet->editor()->toPlainText(), QString());
    }

    // Escape closes and writes nothing.
    void escapeClosesWithoutSaving() {
        const QString file = at(".claude/CLAUDE.md");
        orvane::testing::writeFile(file, "keep");
        auto sheet = open(file);
        QVERIFY(sheet);
        QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("keep"));
        QTest::keyClicks(sheet->editor(), QStringLiteral("lost"));
        QTest::keyClick(sheet->editor(), Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        QCOMPARE(read(file), QByteArray("keep"));
    }

    // A write that fails (a file where its folder should be) shows no flash
    // and keeps the text for another try.
    void aFailedWriteShowsNoFlash() {
        orvane::testing::writeFile(at(".codex"), "not a folder");
        auto sheet = open(at(".codex/AGENTS.md"));
        QVERIFY(sheet);
        QTest::keyClicks(sheet->editor(), QStringLiteral("text"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QVERIFY(!sheet->savedFlashShown());
        QVERIFY(timers_.empty());
        QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("text"));
        QVERIFY(sheet->isVisible());
        QCOMPARE(read(at(".codex")), QByteArray("not a folder"));
    }

    // What cannot be shown as text is never replaced by an empty editor.
    void whatCannotBeShownCannotBeSaved() {
        struct Case {
            const char* name;
            std::function<QString()> make;
        };
        const Case cases[] = {
            {"not UTF-8",
             [this] {
                 orvane::testing::writeFile(at(".claude/CLAUDE.md"), "caf\xE9 latin-1");
                 return at(".claude/CLAUDE.md");
             }},
            {"a folder",
             [this] {
                 QDir().mkpath(at("proj/CLAUDE.md"));
                 return at("proj/CLAUDE.md");
             }},
        };
        for (const auto& c : cases) {
            const QString file = c.make();
            const QByteArray before = read(file);
            auto sheet = open(file);
            QVERIFY2(sheet, c.name);
            QVERIFY2(!sheet->canSave(), c.name);
            QVERIFY2(sheet->noticeLabel()->isVisible(), c.name);
            QVERIFY2(!sheet->saveButton()->isEnabled(), c.name);
            QTest::keyClick(sheet->editor(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY2(!sheet->save(), c.name);
            QCOMPARE(read(file), before);
            QVERIFY2(!sheet->savedFlashShown(), c.name);
        }
    }
};

ORVANE_APP_TEST(FileEditorSheetTest);
#include "file_editor_sheet_test.moc"
