// The small plain-text editor the configuration panel opens on an agent's
// instruction or settings file: the whole file as text, Save writes it back
// (creating the file and its folders), a short "saved" flash, Close or
// Escape drops unsaved edits. A file that exists but cannot be shown as
// UTF-8 text opens empty with a notice and cannot be saved, so content never
// shown is never replaced. A save without an edit writes nothing; one writes
// back every byte the user did not change (line endings, a byte-order mark,
// every character), and a file changed on disk since it was read is not
// written over unasked.
#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

#include "core/agents/edited_text.hpp"

class QGraphicsOpacityEffect;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvane {

// One file to edit: `id` is its path, `title` the label of the row that
// opened it, shown again as the heading.
struct EditableFile {
    QString id;
    QString path;
    QString title;
    bool operator==(const EditableFile&) const = default;
};

class FileEditorSheet : public QDialog {
    Q_OBJECT
public:
    // Runs `action` once after `delay`, on the main thread, while `context`
    // lives.
    using Schedule = std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> action)>;

    // What to do with a file another program changed since it was read.
    enum class Conflict { reload, overwrite, cancel };
    using AskOnConflict = std::function<Conflict(QWidget* parent, const QString& path)>;

    struct Options {
        // The home folder: shown as "~", and a new file in its .claude or
        // .codex folder is private (0600).
        std::string home;
        std::chrono::milliseconds flashDuration{1600};
        // QTimer::singleShot when empty.
        Schedule schedule;
        // A box with Reload, Overwrite and Cancel when empty.
        AskOnConflict askOnConflict;
    };

    static constexpr int kWidth = 720;
    static constexpr int kHeight = 560;

    FileEditorSheet(EditableFile file, Options options, QWidget* parent = nullptr);

    [[nodiscard]] const EditableFile& file() const { return file_; }
    // Reads the file again into the editor (the sheet does this once, when
    // it is first shown).
    void load();
    // Writes the editor's text; true when the file holds it after (written,
    // or unedited and left as it is).
    bool save();

    [[nodiscard]] bool savedFlashShown() const { return flash_; }
    // False after opening a file that cannot be shown as text.
    [[nodiscard]] bool canSave() const { return editable_; }
    // True once any save succeeded.
    [[nodiscard]] bool wroteFile() const { return wrote_; }

    [[nodiscard]] QPlainTextEdit* editor() const { return editor_; }
    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }
    [[nodiscard]] QLabel* flashLabel() const { return flashLabel_; }
    [[nodiscard]] QLabel* noticeLabel() const { return notice_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setFlash(bool on);
    void flashSaved();
    [[nodiscard]] Conflict askOnConflict();
    [[nodiscard]] bool isPrivateAgentFile() const;

    EditableFile file_;
    Options options_;
    QPlainTextEdit* editor_;
    QPushButton* save_;
    QPushButton* close_;
    QLabel* flashLabel_;
    QGraphicsOpacityEffect* flashOpacity_;
    QLabel* notice_;
    bool loaded_ = false;
    bool editable_ = true;
    bool flash_ = false;
    bool wrote_ = false;
    // The file as last read or written, to see another program's change
    // and to write back what the user left alone.
    bool existed_ = false;
    std::string original_;
    EditedText::Loaded shown_;
};

}  // namespace orvane
