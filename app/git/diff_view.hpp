// The review overlay: the selected project's changed files beside the
// selected file's listing, the scope picker (uncommitted, or the branch
// against its base), Discard for one file and Commit for everything.
//
// The data is the shared DiffService's; this view decides when to load
// (when shown, when the selected project changes, and when the number of
// that project's sessions that are waiting, idle or done changes), keeps
// the selection (a path; while it names no listed file the first file
// shows) and starts discards and commits. Discard is offered in the
// uncommitted scope only: against the base branch the listing shows
// committed work, which a discard cannot undo, while it would throw away
// uncommitted edits this scope does not show. A failed commit keeps its
// popover and message, with git's first line of complaint under it.
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "app/git/diff_service.hpp"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace orvane {

class AppStore;
class DiffContent;
class DiffFileList;
class HoverButton;
class OverlayCloseButton;
class SettingsStore;

// "Commit all changes": a message field, Cancel and Commit.
class CommitPopover : public QFrame {
    Q_OBJECT
public:
    explicit CommitPopover(QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* messageField() const { return field_; }
    [[nodiscard]] QPushButton* commitButton() const { return commit_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
    [[nodiscard]] QLabel* errorLabel() const { return error_; }
    void setBusy(bool busy);
    void showError(const QString& line);

signals:
    void commitRequested();
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void updateEnabled();

    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* commit_;
    QLabel* error_;
    bool busy_ = false;
};

// "Discard the changes to <name>?" with Cancel and Discard.
class DiscardPopover : public QFrame {
    Q_OBJECT
public:
    DiscardPopover(const QString& name, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* questionLabel() const { return question_; }
    [[nodiscard]] QPushButton* discardButton() const { return discard_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

signals:
    void discardRequested();

private:
    QLabel* question_;
    QPushButton* cancel_;
    QPushButton* discard_;
};

class DiffView : public QWidget {
    Q_OBJECT
public:
    DiffView(AppStore& store, DiffService& service, SettingsStore& settings, QWidget* parent = nullptr);
    ~DiffView() override;

    [[nodiscard]] std::optional<std::string> projectPath() const;
    // The file shown: the one at the selected path, else the first.
    [[nodiscard]] const DiffFile* selectedFile() const;
    [[nodiscard]] const std::optional<std::string>& selectedPath() const { return selectedPath_; }
    [[nodiscard]] int settledSessionCount() const;

    void reload();
    void projectChanged(const std::optional<std::string>& path);
    void selectFile(const DiffFile& file);
    // By -1 or +1, stopping at either end.
    void moveSelection(int step);
    void openCommitPopover();
    void openDiscardPopover();
    // Runs the open popover's commit.
    void commit();
    void discard(const DiffFile& file);

    // What tests and the window look at.
    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* filesLabel() const { return filesLabel_; }
    [[nodiscard]] QLabel* additionsLabel() const { return additionsLabel_; }
    [[nodiscard]] QLabel* deletionsLabel() const { return deletionsLabel_; }
    [[nodiscard]] QWidget* spinner() const { return spinner_; }
    [[nodiscard]] QList<QAbstractButton*> scopeButtons() const { return scopeButtons_; }
    [[nodiscard]] QAbstractButton* commitButton() const { return commitButton_; }
    [[nodiscard]] OverlayCloseButton* closeButton() const { return close_; }
    [[nodiscard]] QWidget* emptyState() const { return empty_; }
    [[nodiscard]] DiffFileList* fileList() const { return list_; }
    [[nodiscard]] DiffContent* content() const { return content_; }
    [[nodiscard]] QLabel* pathLabel() const { return pathLabel_; }
    // The line that says what a commit or a discard did; hidden after noticeMs.
    [[nodiscard]] QLabel* noticeLabel() const { return notice_; }
    static constexpr int noticeMs = 4000;
    [[nodiscard]] QAbstractButton* wrapButton() const { return wrapButton_; }
    [[nodiscard]] HoverButton* discardButton() const { return discardButton_; }
    [[nodiscard]] CommitPopover* commitPopover() const { return commitPopover_; }
    [[nodiscard]] DiscardPopover* discardPopover() const { return discardPopover_; }
    [[nodiscard]] const std::string& commitMessage() const { return commitMessage_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showNotice(const QString& text);
    void storeChanged();
    void refresh();
    void retranslate();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildFilePane();

    AppStore& store_;
    DiffService& service_;
    SettingsStore& settings_;
    std::optional<std::string> selectedPath_;
    std::string commitMessage_;
    std::optional<std::string> lastProjectPath_;
    int lastSettledCount_ = 0;

    QLabel* title_ = nullptr;
    QLabel* filesLabel_ = nullptr;
    QLabel* additionsLabel_ = nullptr;
    QLabel* deletionsLabel_ = nullptr;
    QWidget* spinner_ = nullptr;
    QList<QAbstractButton*> scopeButtons_;
    QAbstractButton* commitButton_ = nullptr;
    OverlayCloseButton* close_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyBody_ = nullptr;
    QWidget* split_ = nullptr;
    DiffFileList* list_ = nullptr;
    QWidget* filePane_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* notice_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    QAbstractButton* wrapButton_ = nullptr;
    HoverButton* discardButton_ = nullptr;
    DiffContent* content_ = nullptr;
    QPointer<CommitPopover> commitPopover_;
    QPointer<DiscardPopover> discardPopover_;
};

}  // namespace orvane
