// The application's central store. It composes the owners of its state,
// each with its own signal: the projects (names, colours, order, folding,
// start counts), the live sessions (it creates and owns every
// SessionController through them), each project's pane tree and focused pane
// with the layout templates, what is shown over the panes, and the branch
// watcher; it keeps the selection itself. It is the only writer of the state
// file: every action that changes what the file holds saves it. An action
// that edits several owners sends each owner's signal once, after the edit.
//
// Operations take ids and do nothing for an id that names nothing (pane
// operations need a project the store holds; starting a session does not).
// All of it
// runs on the main thread. What the store reads or calls outside itself (the
// clock and login environment a session gets, whether the application is
// active, the user's settings, notifications, the main window) comes in as
// Services, so that tests can stand in for each.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/files.hpp"
#include "app/sessions/session_inputs.hpp"
#include "app/store/overlay_state.hpp"
#include "app/store/session_roster.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"
#include "core/model/pane_drop_zone.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/pane_template.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"
#include "core/shell/restorable_session.hpp"

class QTimer;

namespace orvane {

class BranchWatcher;
class PaneLayouts;
class ProjectList;
class SessionController;
class StateFileStore;
class StateSaver;

// What the store reads or calls outside itself.
struct AppStoreServices {
    // Makes a session, not started yet, as a child of `parent`; a
    // SessionController when empty. Tests make ones that run no program.
    std::function<SessionController*(SessionRequest wanted, QObject* parent)> makeSession;
    // What each new session reads; currentSessionInputs() over this
    // process's environment, read once, when empty.
    std::function<SessionInputs()> sessionInputs;
    // The folder of the state file; the process's data folder when empty.
    std::filesystem::path dataFolder;
    // The clock a notification's decision is dated by; the wall clock when empty.
    std::function<Date()> now;
    // QGuiApplication::applicationState() is active, when empty.
    std::function<bool()> applicationActive;
    // The user's Boolean settings ("confirmSessionClose", "restore.enabled",
    // "sidebarHidden"); nothing stored when empty.
    std::function<std::optional<bool>(const QString& key)> boolSetting;
    std::function<void(const QString& key, bool value)> setBoolSetting;
    // A status notification for the session (its project, when there is
    // one); nothing when empty.
    std::function<void(const SessionController& session, const Project* project)> notifyStatus;
    // Takes down the session's notification (the user answered it).
    std::function<void(const Uuid& sessionID)> clearDelivered;
    // A session sent "continue" after a usage limit.
    std::function<void(const std::string& title)> notifyResumed;
    // Every quota window the quota service last read; none when empty.
    std::function<std::vector<QuotaWindow>()> quotaWindows;
    // The agent configuration's models for a kind; none when empty or while
    // there is no configuration.
    std::function<std::vector<std::string>(SessionKind kind)> agentModels;
    // The remote revision rose: the remote control answers its waiting
    // requests. Nothing when empty.
    std::function<void()> remoteSnapshotChanged;
    // A session's periodic ask for a quota refresh, which the service gates.
    std::function<void()> refreshQuota;
    // Raises the main window and gives it the keyboard.
    std::function<void()> activateWindow;
    // The close command with nothing selected: the main window's close.
    std::function<void()> closeWindow;
    // The answer to a quit that waited for the user.
    std::function<void(bool quit)> replyToQuit;
    // The application's login environment, which the store captures at its
    // start; one of the store's own when empty.
    std::shared_ptr<LoginEnvironment> loginEnvironment;
    // Off in tests that bring their own environment.
    bool captureLoginEnvironment = true;
    // The saved sessions are restored, and the login environment captured,
    // when restoreSavedSessions() is called (the shell calls it once the
    // window has painted); at construction when off.
    bool restoreLater = false;
    // Follows QGuiApplication::applicationStateChanged; tests call
    // applicationActivityChanged themselves.
    bool followApplicationState = true;
};

class AppStore : public QObject {
    Q_OBJECT
public:
    static constexpr int branchRefreshMs = 15000;

    using Panel = OverlayState::Panel;
    using PendingPane = OverlayState::PendingPane;

    struct Peaks {
        std::int64_t projects = 0;
        std::int64_t sessions = 0;
        std::int64_t panes = 0;
        bool operator==(const Peaks&) const = default;
    };

    using Services = AppStoreServices;

    // Loads the state file and starts the branch timer (while the
    // application is active); unless told to wait, starts the login capture
    // and restores the saved sessions.
    explicit AppStore(Services services = {}, QObject* parent = nullptr);
    ~AppStore() override;

    // --- State ---------------------------------------------------------------

    [[nodiscard]] const std::vector<Project>& projects() const;
    // In the order they were started, whatever their status, until closed.
    [[nodiscard]] const std::vector<SessionController*>& sessions() const;
    [[nodiscard]] const std::optional<Uuid>& selectedSessionID() const { return selectedSessionID_; }
    [[nodiscard]] const std::optional<Uuid>& selectedProjectID() const { return selectedProjectID_; }
    [[nodiscard]] const std::map<Uuid, PaneNode>& layouts() const;
    [[nodiscard]] const std::map<Uuid, Uuid>& focusedPanes() const;
    [[nodiscard]] const std::vector<PaneTemplate>& templates() const;
    [[nodiscard]] const std::set<Uuid>& collapsedProjects() const;
    [[nodiscard]] const std::map<std::string, std::int64_t>& usageCounts() const;
    // A project whose branch cannot be read has no entry.
    [[nodiscard]] const std::map<Uuid, std::string>& gitBranches() const;
    // Rises with every change of a session (its start and close too) and
    // with every command the remote control applied.
    [[nodiscard]] std::int64_t remoteRevision() const;
    // Raises the remote revision and tells the remote control.
    void bumpRemoteRevision();
    // What the store was given, for those that answer for it (the remote
    // control's providers).
    [[nodiscard]] const Services& services() const { return services_; }
    [[nodiscard]] bool branchTimerRunning() const;

    [[nodiscard]] const std::optional<PendingPane>& pendingPane() const { return overlay_->pendingPane(); }
    // The launcher opened from a pane's button (or none without a pane).
    void setPendingPane(std::optional<PendingPane> pane) { overlay_->setPendingPane(pane); }
    [[nodiscard]] PaneNode::Size paneArea() const;
    // Written by the workspace whenever its pane area changes size.
    void setPaneArea(PaneNode::Size area);

    // The project being dragged in the sidebar; plain data, no change signal.
    [[nodiscard]] const std::optional<Uuid>& draggingProjectID() const { return overlay_->draggingProjectID(); }
    void setDraggingProjectID(std::optional<Uuid> id) { overlay_->setDraggingProjectID(id); }
    [[nodiscard]] bool sidebarHidden() const { return overlay_->sidebarHidden(); }
    // The user's home as the sessions have it.
    [[nodiscard]] std::string homeFolder() const { return services_.sessionInputs().homeFolder; }
    // What the login capture has given so far.
    [[nodiscard]] const LoginEnvironment& loginEnvironment() const { return *services_.loginEnvironment; }
    void setSidebarHidden(bool hidden);
    [[nodiscard]] const std::optional<Uuid>& searchingSessionID() const { return overlay_->searchingSessionID(); }
    void setSearchingSessionID(std::optional<Uuid> id);
    // The session whose close waits for the user's confirmation.
    [[nodiscard]] const std::optional<Uuid>& sessionPendingClose() const { return overlay_->sessionPendingClose(); }
    void setSessionPendingClose(std::optional<Uuid> id);
    [[nodiscard]] bool confirmingQuit() const { return overlay_->confirmingQuit(); }
    void setConfirmingQuit(bool confirming);
    [[nodiscard]] bool quitReplyPending() const { return overlay_->quitReplyPending(); }
    void setQuitReplyPending(bool pending) { overlay_->setQuitReplyPending(pending); }

    [[nodiscard]] SessionController* sessionWithID(const Uuid& id) const;
    [[nodiscard]] const Project* projectWithID(const Uuid& id) const;
    // Ready, working, waiting or idle, in store order.
    [[nodiscard]] std::vector<SessionController*> liveSessions() const;
    [[nodiscard]] int attentionCount() const;
    [[nodiscard]] const Project* selectedProject() const;
    [[nodiscard]] SessionController* selectedSession() const;
    [[nodiscard]] const Project* projectForSession(const SessionController& session) const;
    [[nodiscard]] std::vector<SessionController*> sessionsOfProject(const Uuid& projectID) const;
    // Projects, sessions and the panes of every layout, for the usage peaks.
    [[nodiscard]] Peaks peaks() const;

    // --- Selection and panels ---------------------------------------------------

    void selectSession(const Uuid& sessionID);
    // As selecting, but a session no pane shows may get a pane split off.
    void revealSession(const Uuid& sessionID);
    // Focuses the leaf, then reveals the session.
    void showSessionInPane(const Uuid& sessionID, const Uuid& leafID);
    void selectProject(const Uuid& projectID);
    // The session's terminal took the keyboard in its pane: it becomes the
    // selected session and its pane the focused one. Not saved.
    void sessionFocused(const Uuid& sessionID);

    void setPanelShown(Panel panel, bool shown);
    [[nodiscard]] bool isPanelShown(Panel panel) const;
    void closeOverlays();
    [[nodiscard]] bool isOverlayShown() const;
    void toggleSearch();
    // The close command: closes the overlays when one is open, else the
    // selected session (asking first for a live one unless the user turned
    // "confirmSessionClose" off), else the main window.
    void closeSelectedSession();
    void resolveQuit(bool confirmed);

    // --- Sessions --------------------------------------------------------------

    // Creates, connects, appends and starts the session. Unless restoring it
    // also counts it, selects it, unfolds its project, places it and saves.
    SessionController* startSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                    std::string title, std::optional<std::string> folder = std::nullopt,
                                    bool restoring = false);
    // Detaches the session from the store first, so its end posts nothing;
    // empties its pane, fixes the selection and saves. A session that is no
    // longer in the store is left alone.
    void closeSession(const Uuid& sessionID);
    // A service session in the home folder's project ("Setup"), for the
    // Radar's install action. `command` must be one its caller built from
    // validated parts and showed the user; nothing from the network.
    void startSetupSession(const std::string& command, const std::string& title);
    // Saves (every live session as restorable), then ends every session.
    void prepareForTermination();
    // Starts the login capture and the saved sessions, once; nothing after
    // the first call or when the store restored at construction.
    void restoreSavedSessions();

    // --- Projects --------------------------------------------------------------

    // The project with exactly that path when there is one; else a new one,
    // appended, saved. None for a path the state file could not keep as it
    // is (projectPathProblem tells the caller what to show).
    std::optional<Project> addProject(const std::string& path);
    void renameProject(const Uuid& projectID, std::string_view name);
    void setProjectColorIndex(const Uuid& projectID, std::int64_t index);
    void setProjectCustomColor(const Uuid& projectID, const std::string& hex, bool save);
    void toggleProjectCollapsed(const Uuid& projectID);
    [[nodiscard]] bool allProjectsCollapsed() const;
    void setAllProjectsCollapsed(bool collapsed);
    void moveProject(const Uuid& dragged, const Uuid& target);
    // Closes each of its sessions, then removes it.
    void removeProject(const Uuid& projectID);

    // --- Panes -----------------------------------------------------------------

    // The stored tree, or a new single empty pane (not stored).
    [[nodiscard]] PaneNode layoutForProject(const Uuid& projectID) const;
    void ensureLayout(const Uuid& projectID);
    [[nodiscard]] std::optional<Uuid> focusedLeafOfProject(const Uuid& projectID) const;
    void focusPane(const Uuid& leafID, const Uuid& projectID);
    // Does not save; its callers do.
    void placeSessionInLayout(const SessionController& session, const Uuid& projectID, bool allowSplit);
    // The tree's shape with the project's live sessions in store order.
    void applyLayout(const PaneNode& tree, const Uuid& projectID);
    void moveSessionToPane(const Uuid& sessionID, const Uuid& leafID, const Uuid& projectID);
    // The centre swaps or moves; an edge docks a new pane beside the target.
    void dropSessionOnPane(const Uuid& sessionID, const Uuid& leafID, PaneDropZone zone, const Uuid& projectID);
    void splitPane(const Uuid& leafID, PaneAxis axis, const Uuid& projectID);
    // Its session runs on unseen; the only pane gives way to a new empty one.
    void closePane(const Uuid& leafID, const Uuid& projectID);
    // Closes the pane's session, then the pane.
    void closePaneAndSession(const Uuid& leafID, const Uuid& projectID);
    // Empties the leaf and saves; its session runs on, unseen.
    void hideSessionFromPane(const Uuid& leafID, const Uuid& projectID);
    // While a divider is dragged: not saved (the workspace saves at the end).
    void setSplitFractions(const Uuid& splitID, std::vector<double> fractions, const Uuid& projectID);
    void saveLayoutAsTemplate(const std::string& name, const Uuid& projectID);
    void deleteTemplate(const Uuid& templateID);

    // --- State file ------------------------------------------------------------

    // Asks for a save: the state is taken once at the end of this turn of
    // the loop and written off the main thread (see StateSaver).
    void save();
    // Takes a state asked for and waits until every state is written
    // (quitting; tests that read the file).
    void flushSaves();
    // Why the last write of the state file wrote nothing; none after one
    // that was written. Set when the write's result arrives (stateWritten).
    [[nodiscard]] const std::optional<FileFailure>& lastSaveFailure() const { return lastSaveFailure_; }
    [[nodiscard]] std::filesystem::path stateFilePath() const;
    // "restore.enabled", on unless it holds false.
    [[nodiscard]] bool restoreEnabled() const;

    // --- Notifications ---------------------------------------------------------

    // Approve or Deny from a notification, for the wait and request it
    // showed; the session answers only while that wait and request stand.
    void answerNotificationDecision(const Uuid& sessionID, ApprovalPolicy::Decision decision, std::uint64_t waitID,
                                    const ApprovalPolicy::Request& request);
    // A click on a session's notification: raises the window and selects it.
    void revealFromNotification(const Uuid& sessionID);

    // --- Git branches ----------------------------------------------------------

    // Refreshes at once and then every 15 s; nothing while it runs.
    void startBranchTimer();
    void stopBranchTimer();
    // One read per project on a worker thread; the last answer wins.
    void refreshGitBranches();
    // Blocking, any thread: the branch the folder's git metadata names.
    [[nodiscard]] static std::optional<std::string> readGitBranch(const std::string& path);
    // The store holding `session` (every session of a store is its child);
    // nothing for a session made elsewhere.
    [[nodiscard]] static AppStore* of(const SessionController& session);
    // Activation starts the branch timer (refreshing at once), deactivation
    // stops it.
    void applicationActivityChanged(bool active);

signals:
    // Any field of the store changed: emitted after each owner's own signal
    // below, for views that show a little of everything.
    void changed();
    // Names, colours, order, folding and the start counts of projects.
    void projectsChanged();
    // One session's own state changed, or it was started, restored or closed.
    void sessionChanged(const orvane::Uuid& sessionID);
    // The selected session or project.
    void selectionChanged();
    // The project's pane tree or focused pane.
    void layoutChanged(const orvane::Uuid& projectID);
    void templatesChanged();
    // Panels, sheets, search, the sidebar's visibility and the close and
    // quit confirmations.
    void overlayChanged();
    void gitBranchesChanged();
    // After every save asked for.
    void saved();
    // After each write of the state file, with its failure (none: written).
    void stateWritten(const std::optional<orvane::FileFailure>& failure);

private:
    // Holds every owner's signal for an action that edits several: each goes
    // out once when the outermost edit ends, then changed() once.
    class Edit {
    public:
        explicit Edit(AppStore& store);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

    private:
        AppStore& store_;
    };

    // Creates, connects and appends the session; runs nothing yet.
    SessionController* addSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                  std::string title, std::optional<std::string> folder);

    void load();
    void takeSnapshot();
    void restoreSessions();
    void connectOwners();
    // changed() now, or once at the end of the edit under way.
    void noteChange();
    void selectionDidChange();
    void notify(const SessionController& session);
    void recordUsagePeaks();
    [[nodiscard]] bool isApplicationActive() const;
    [[nodiscard]] std::optional<bool> boolSetting(const char* key) const;

    Services services_;
    std::unique_ptr<StateFileStore> stateFile_;
    StateSaver* saver_ = nullptr;
    QTimer* saveTimer_ = nullptr;
    std::optional<FileFailure> lastSaveFailure_;

    ProjectList* projects_ = nullptr;
    SessionRoster* sessions_ = nullptr;
    PaneLayouts* layouts_ = nullptr;
    OverlayState* overlay_ = nullptr;
    BranchWatcher* branches_ = nullptr;
    std::optional<Uuid> selectedSessionID_;
    std::optional<Uuid> selectedProjectID_;
    int editDepth_ = 0;
    bool selectionHeld_ = false;
    bool changeHeld_ = false;
    // Filled by the load, consumed once by the restore; saved as it is
    // while it waits.
    RestorableMap pendingRestore_;
    bool restorePending_ = true;
};

}  // namespace orvane
