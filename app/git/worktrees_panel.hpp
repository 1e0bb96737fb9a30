// A project's task worktrees, shown from the project bar: one row per
// worktree this program made, with its name, folder and git state, and
// Reveal, Merge (squash into the main checkout) and Delete after the
// service's safety verdict; after a merge, Merged and Clean up. New opens
// the new-task sheet. Row state (busy, merged, errors, the pending
// confirmation) belongs to one showing of the panel.
#pragma once

#include <QDBusConnection>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/git/worktree_service.hpp"
#include "core/model/project.hpp"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AppStore;

class WorktreesPanel : public QWidget {
    Q_OBJECT
public:
    // How a folder is revealed; the file manager when empty.
    using Reveal = std::function<void(const QString& path)>;

    WorktreesPanel(AppStore& store, Project project, WorktreeService& service, QWidget* parent = nullptr);
    void setReveal(Reveal reveal) { reveal_ = std::move(reveal); }
    // Where a folder goes when no file manager answers (the desktop's handler
    // when empty); false when nothing could show it, which the row then says.
    using OpenFolder = std::function<bool(const QUrl& folder)>;
    void setOpenFolder(OpenFolder open) { openFolder_ = std::move(open); }
    // The bus the file manager is asked over; the session bus when never set.
    void setBus(QDBusConnection bus) { bus_ = std::move(bus); }

    // "fix-login" for "orvane/fix-login"; the folder's name without a branch.
    [[nodiscard]] static std::string displayName(const WorktreeEntry& entry);

    void startMerge(const WorktreeEntry& entry);
    void startRemoval(const WorktreeEntry& entry, bool force);
    void confirmRemoval();  // "Delete anyway"
    void cancelRemoval();

    [[nodiscard]] QLabel* countLabel() const { return count_; }
    // Says that a removal kept the worktree's branch for its commits.
    [[nodiscard]] QLabel* noticeLabel() const { return notice_; }
    [[nodiscard]] QToolButton* newButton() const { return new_; }
    [[nodiscard]] bool isBusy(const std::string& path) const { return busy_.contains(path); }
    [[nodiscard]] bool isMerged(const std::string& path) const { return merged_.contains(path); }
    [[nodiscard]] std::optional<std::string> error(const std::string& path) const;
    // The concern a pending confirmation names, when one is open.
    [[nodiscard]] std::optional<RemovalConcern> confirming(const std::string& path) const;
    // The whole verdict that confirmation shows (commits and files it loses).
    [[nodiscard]] std::optional<RemovalVerdict> confirmingVerdict(const std::string& path) const;
    // The row of a worktree path, for tests and the popover.
    [[nodiscard]] QWidget* row(const std::string& path) const;
    [[nodiscard]] std::vector<std::string> rowNames() const;

signals:
    // A merge or removal of a row finished.
    void rowSettled(const QString& path);
    // The rows were laid out anew (one came or went): a window holding the
    // panel fits it again.
    void contentChanged();

private:
    struct Pending {
        std::string path;
        // What the confirmation shows, and what "Delete anyway" accepts.
        RemovalVerdict verdict;
    };
    void rebuild();
    void revealFolder(const std::string& path);
    QWidget* makeRow(const WorktreeEntry& entry);
    void finish(const std::string& path);

    AppStore& store_;
    Project project_;
    WorktreeService& service_;
    Reveal reveal_;
    OpenFolder openFolder_;
    std::optional<QDBusConnection> bus_;
    std::set<std::string> busy_;
    std::map<std::string, std::string> errors_;
    std::set<std::string> merged_;
    std::optional<Pending> confirming_;

    QLabel* count_;
    QLabel* notice_;
    QToolButton* new_;
    QVBoxLayout* list_;
    std::map<std::string, QWidget*> rows_;
};

[[nodiscard]] std::string concernKey(RemovalConcern concern);

// The folder selected in the file manager (FileManager1 ShowItems); without
// one on the bus, or on an error answer, `fallback` (the desktop's handler
// when empty) opens the folder itself.
void revealWorktree(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus(),
                    std::function<void(const QUrl&)> fallback = {});

}  // namespace orvane
