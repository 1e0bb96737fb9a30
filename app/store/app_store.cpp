/*
 * Holds the selection and joins the owners of projects, sessions, pane layouts, overlays and
 * branches into one store. A typical change opens an Edit, alters several owners, announces what
 * changed and asks for a save. The owners' signals come back through connectOwners and are passed
 * on, and the changed() they lead to waits for the outermost Edit to close. A save only starts a
 * zero timer; the snapshot it takes is written on the saver's thread. The constructor loads the
 * file before it makes the saver, and the sessions are restored last, at once or when the caller
 * asks.
 */
#include "app/store/app_store.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/platform/files.hpp"
#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "app/sessions/login_env.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/sessions/session_hooks.hpp"
#include "app/sessions/session_telemetry.hpp"
#include "app/store/branch_watcher.hpp"
#include "app/store/pane_layouts.hpp"
#include "app/store/project_list.hpp"
#include "app/store/state_file_store.hpp"
#include "app/store/state_saver.hpp"
#include "app/store/usage_recorders.hpp"
#include "core/shell/restore_plan.hpp"
#include "core/shell/state_file.hpp"

namespace orvane {
namespace {

using UsageRecorders::recordFeatureUse;

bool live(const SessionController& s) { return isLive(s.status()); }

}  // namespace

// Edits nest, so a method that opens one may call another that does: showSessionInPane takes the
// depth to 1, revealSession to 2 and back to 1. Only the outermost one holds the owners. The
// roster is not held: its sessionChanged goes out at once, and only the changed() after it waits.
AppStore::Edit::Edit(AppStore& store) : store_(store) {
    if (store_.editDepth_++ > 0) return;
    store_.projects_->hold();
    store_.overlay_->hold();
    store_.layouts_->hold();
}

AppStore::Edit::~Edit() {
    if (store_.editDepth_ > 1) {
        --store_.editDepth_;
        return;
    }
    // Still inside the edit while the held signals go out, so that their
    // changed() waits for the last of them.
    store_.projects_->release();
    // The flag is cleared before the signal goes out. The depth is still 1, so a slot that changes
    // the selection sets the flag anew instead of emitting inside this emit, and the check further
    // down sends it.
    if (std::exchange(store_.selectionHeld_, false)) emit store_.selectionChanged();
    store_.overlay_->release();
    store_.layouts_->release();
    // Set before the last signals, so that an Edit opened in one of their slots counts as an
    // outermost one and holds and releases for itself.
    store_.editDepth_ = 0;
    // A slot of the signals above may have changed the selection again.
    if (std::exchange(store_.selectionHeld_, false)) emit store_.selectionChanged();
    // When an Edit opened by a slot above has already sent the held changed(), the flag is down
    // and it is not sent twice.
    if (std::exchange(store_.changeHeld_, false)) emit store_.changed();
}

// The order matters: missing services get their defaults first, since the hooks copy them; then
// the owners are made and connected, the state is loaded, the saver starts, and the restore comes
// last, when a save can already be asked for.
AppStore::AppStore(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (!services_.makeSession) {
        services_.makeSession = [](SessionRequest wanted, QObject* owner) {
            return new SessionController(wanted.projectID, std::move(wanted.workingDirectory), wanted.kind,
                                         std::move(wanted.command), std::move(wanted.title), std::move(wanted.inputs),
                                         owner);
        };
    }
    if (!services_.loginEnvironment) services_.loginEnvironment = std::make_shared<LoginEnvironment>();
    // One of the two missing is enough for the surroundings to be read, but each default is filled
    // in by itself, so a folder or an inputs function that was given stays.
    if (!services_.sessionInputs || services_.dataFolder.empty()) {
        // This process's surroundings, read once for every session.
        auto environment = std::make_shared<const AppEnvironment>(readAppEnvironment());
        if (services_.dataFolder.empty()) services_.dataFolder = environment->dataFolder;
        if (!services_.sessionInputs) {
            // The function shares ownership of both objects, so they live as long as it does. The
            // login environment is the very one that restoreSavedSessions warms up.
            services_.sessionInputs = [environment, login = services_.loginEnvironment] {
                return currentSessionInputs(*environment, login.get());
            };
        }
    }
    if (!services_.now) services_.now = [] { return orvane::now(); };

    projects_ = new ProjectList(this);
    SessionRoster::Hooks hooks;
    hooks.makeSession = services_.makeSession;
    // The store's sessions compete with one another for their transcripts.
    hooks.sessionInputs = [inputs = services_.sessionInputs, claims = std::make_shared<TranscriptClaims>()] {
        SessionInputs in = inputs();
        // Inputs that bring claims of their own keep them; the others share the one set made
        // together with this hook.
        if (!in.transcriptClaims) in.transcriptClaims = claims;
        return in;
    };
    hooks.sessionHooks = [this] {
        SessionHooks h;
        h.clearDelivered = services_.clearDelivered;
        h.notifyResumed = services_.notifyResumed;
        h.quotaWindows = services_.quotaWindows;
        h.refreshQuota = services_.refreshQuota;
        // Read again at each call, so a change of the setting reaches sessions that already run.
        // Unset counts as on.
        h.autoResumeEnabled = [this] { return boolSetting("resume.auto").value_or(true); };
        return h;
    };
    hooks.seenAlready = [this](const SessionController& s) {
        // With nothing selected the empty optional equals no id. A selected session in an inactive
        // application does not count as seen either.
        return selectedSessionID_ == s.id() && isApplicationActive();
    };
    hooks.notify = [this](const SessionController& s) { notify(s); };
    hooks.clearDelivered = [this](const Uuid& id) {
        if (services_.clearDelivered) services_.clearDelivered(id);
    };
    // The roster must be a child of the store: AppStore::of finds the store by going from a
    // session to its parent and on to that one's parent.
    sessions_ = new SessionRoster(std::move(hooks), this);
    layouts_ = new PaneLayouts(this);
    overlay_ = new OverlayState(this);
    branches_ = new BranchWatcher(*projects_, this);
    connectOwners();
    // Set on the overlay itself: the store's own setSidebarHidden would write the setting back and
    // count a use of the feature at every launch.
    overlay_->setSidebarHidden(boolSetting("sidebarHidden").value_or(false));

    // A folder that cannot be made shows at the first save, which fails too.
    (void)ensurePrivateFolder(services_.dataFolder);
    stateFile_ = std::make_unique<StateFileStore>(services_.dataFolder);
    load();
    // Only the saver's thread writes through the file store from here on.
    saver_ = new StateSaver([file = stateFile_.get()](const SavedState& state) { return file->save(state); }, this);
    connect(saver_, &StateSaver::written, this, [this](const std::optional<FileFailure>& failure) {
        // An empty failure replaces the last one too, so a later write without a failure clears
        // what an earlier one left.
        lastSaveFailure_ = failure;
        emit stateWritten(failure);
    });
    // Every save asked for in one turn of the loop takes one snapshot.
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(0);
    connect(saveTimer_, &QTimer::timeout, this, &AppStore::takeSnapshot);

    if (services_.followApplicationState) {
        // With a plain QCoreApplication the cast gives null, and nothing is connected.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // Queued: the timer starts or stops on a later turn of the loop.
            connect(app, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) { applicationActivityChanged(state == Qt::ApplicationActive); },
                    Qt::QueuedConnection);
        }
    }
    // Linux only tells of activation once a window is shown; the branches are
    // read once now, and the timer runs while the application is active.
    if (isApplicationActive()) {
        startBranchTimer();
    } else {
        refreshGitBranches();
    }

    // With restoreLater set, the sessions start only when restoreSavedSessions is called. Until
    // then each snapshot carries the loaded list on, so a save in between does not lose them.
    if (!services_.restoreLater) restoreSavedSessions();
}

// Works once. The flag goes down before any session starts, so a second call returns at once, and
// snapshots from then on list the running sessions instead of the pending ones.
void AppStore::restoreSavedSessions() {
    if (!restorePending_) return;
    restorePending_ = false;
    // Asked for before the restore, since the default session inputs use this same object, and
    // also when there is nothing to restore, for the sessions started later.
    if (services_.captureLoginEnvironment) services_.loginEnvironment->warmUp(loginShellPath(), processEnvironment());
    if (!pendingRestore_.empty()) restoreSessions();
    pendingRestore_.clear();
}

AppStore::~AppStore() {
    // The sessions are children; none may call back into a store half gone.
    sessions_->detachAll();
    // What was asked for is written before the saver goes, and the saver
    // goes before the file store it writes through.
    if (saveTimer_->isActive()) takeSnapshot();
    // Left to its parent, the saver would go only in the QObject destructor, which runs after the
    // members are destroyed, stateFile_ among them; its write function holds a bare pointer to
    // that one.
    delete saver_;
    saver_ = nullptr;
}

// A signal of an owner is passed on first and then noted as a change, so listeners to the narrow
// signal hear it before changed(). The roster's revision is the exception: it goes to a service
// and is no change of the store.
void AppStore::connectOwners() {
    connect(projects_, &ProjectList::projectsChanged, this, [this] {
        emit projectsChanged();
        noteChange();
    });
    connect(sessions_, &SessionRoster::sessionChanged, this, [this](const Uuid& id) {
        emit sessionChanged(id);
        noteChange();
    });
    connect(sessions_, &SessionRoster::revisionChanged, this, [this] {
        if (services_.remoteSnapshotChanged) services_.remoteSnapshotChanged();
    });
    connect(layouts_, &PaneLayouts::layoutChanged, this, [this](const Uuid& id) {
        emit layoutChanged(id);
        noteChange();
    });
    connect(layouts_, &PaneLayouts::templatesChanged, this, [this] {
        emit templatesChanged();
        noteChange();
    });
    connect(overlay_, &OverlayState::overlayChanged, this, [this] {
        emit overlayChanged();
        noteChange();
    });
    connect(branches_, &BranchWatcher::gitBranchesChanged, this, [this] {
        emit gitBranchesChanged();
        noteChange();
    });
}

// Ten changes inside an Edit raise one flag and give one changed() at its end; outside an Edit
// each gives its own at once.
void AppStore::noteChange() {
    if (editDepth_ > 0) {
        changeHeld_ = true;
    } else {
        emit changed();
    }
}

// Call it after the selection fields are set: outside an Edit the slots run before it returns and
// read those fields. It compares nothing, so a call with the same selection is announced as well.
void AppStore::selectionDidChange() {
    if (editDepth_ > 0) {
        selectionHeld_ = true;
        changeHeld_ = true;
    } else {
        emit selectionChanged();
        emit changed();
    }
}

// --- Queries -------------------------------------------------------------------

const std::vector<Project>& AppStore::projects() const { return projects_->all(); }
// Like the other getters here that return a reference, this shows the owner's own container. Copy
// it before a call that may add or remove entries while you walk through it.
const std::vector<SessionController*>& AppStore::sessions() const { return sessions_->all(); }
const std::map<Uuid, PaneNode>& AppStore::layouts() const { return layouts_->all(); }
const std::map<Uuid, Uuid>& AppStore::focusedPanes() const { return layouts_->focused(); }
const std::vector<PaneTemplate>& AppStore::templates() const { return layouts_->templates(); }
const std::set<Uuid>& AppStore::collapsedProjects() const { return projects_->collapsed(); }
const std::map<std::string, std::int64_t>& AppStore::usageCounts() const { return projects_->startCounts(); }
const std::map<Uuid, std::string>& AppStore::gitBranches() const { return branches_->branches(); }
std::int64_t AppStore::remoteRevision() const { return sessions_->revision(); }
void AppStore::bumpRemoteRevision() { sessions_->bumpRevision(); }
bool AppStore::branchTimerRunning() const { return branches_->timerRunning(); }
PaneNode::Size AppStore::paneArea() const { return layouts_->area(); }
void AppStore::setPaneArea(PaneNode::Size area) { layouts_->setArea(area); }

SessionController* AppStore::sessionWithID(const Uuid& id) const { return sessions_->withID(id); }

const Project* AppStore::projectWithID(const Uuid& id) const { return projects_->withID(id); }

std::vector<SessionController*> AppStore::liveSessions() const { return sessions_->live(); }

int AppStore::attentionCount() const { return sessions_->attentionCount(); }

// Null when no project is selected and also when the stored id names none in the list, so a set id
// does not spare the caller the check.
const Project* AppStore::selectedProject() const {
    return selectedProjectID_ ? projectWithID(*selectedProjectID_) : nullptr;
}

SessionController* AppStore::selectedSession() const {
    return selectedSessionID_ ? sessionWithID(*selectedSessionID_) : nullptr;
}

// Null once the project has left the list. The pointer leads into that list, so take what you need
// from it before the list changes.
const Project* AppStore::projectForSession(const SessionController& session) const {
    return projectWithID(session.projectID());
}

std::vector<SessionController*> AppStore::sessionsOfProject(const Uuid& projectID) const {
    return sessions_->ofProject(projectID);
}

AppStore::Peaks AppStore::peaks() const {
    Peaks p;
    p.projects = static_cast<std::int64_t>(projects().size());
    p.sessions = static_cast<std::int64_t>(sessions().size());
    // Empty panes count too, since each leaf has an id whether or not it holds a session: layouts
    // with 3 leaves and 1 leaf give 4 panes.
    for (const auto& [id, tree] : layouts()) p.panes += static_cast<std::int64_t>(tree.leafIDs().size());
    return p;
}

void AppStore::recordUsagePeaks() {
    const Peaks p = peaks();
    UsageRecorders::recordPeaks(p.projects, p.sessions, p.panes);
}

bool AppStore::isApplicationActive() const {
    if (services_.applicationActive) return services_.applicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Without the service the answer is empty, not false, so that each caller picks its own default:
// on for resuming and restoring, off for a hidden sidebar.
std::optional<bool> AppStore::boolSetting(const char* key) const {
    if (!services_.boolSetting) return std::nullopt;
    return services_.boolSetting(QString::fromLatin1(key));
}

// --- Plain fields --------------------------------------------------------------

void AppStore::setSidebarHidden(bool hidden) {
    if (services_.setBoolSetting) services_.setBoolSetting(QStringLiteral("sidebarHidden"), hidden);
    if (hidden) recordFeatureUse("sidebarHidden");
    overlay_->setSidebarHidden(hidden);
}

void AppStore::setSearchingSessionID(std::optional<Uuid> id) { overlay_->setSearchingSessionID(id); }

void AppStore::setSessionPendingClose(std::optional<Uuid> id) { overlay_->setSessionPendingClose(id); }

void AppStore::setConfirmingQuit(bool confirming) { overlay_->setConfirmingQuit(confirming); }

// --- Panels --------------------------------------------------------------------

void AppStore::setPanelShown(Panel panel, bool shown) { overlay_->setPanelShown(panel, shown); }

bool AppStore::isPanelShown(Panel panel) const { return overlay_->isPanelShown(panel); }

void AppStore::closeOverlays() { overlay_->closeOverlays(); }

bool AppStore::isOverlayShown() const { return overlay_->isOverlayShown(); }

// Closes the search only when it is open on the selected session. With the search on A and B
// selected, it moves to B instead of closing.
void AppStore::toggleSearch() {
    if (!selectedSessionID_) return;
    setSearchingSessionID(searchingSessionID() == selectedSessionID_ ? std::nullopt : selectedSessionID_);
}

// One call closes one thing, the topmost: open overlays first, then the selected session, and the
// window only when no session is selected.
void AppStore::closeSelectedSession() {
    if (isOverlayShown()) {
        closeOverlays();
        return;
    }
    if (SessionController* s = selectedSession()) {
        // An unset setting is empty and so not equal to false: it asks before closing a live
        // session, just as true does.
        if (boolSetting("confirmSessionClose") == false) {
            closeSession(s->id());
        } else if (live(*s)) {
            setSessionPendingClose(s->id());
        } else {
            closeSession(s->id());
        }
        return;
    }
    if (services_.closeWindow) services_.closeWindow();
}

// The pending flag goes down before the reply, so one quit request gets one reply, even when the
// service calls back in here. Without a pending request only the question is taken away.
void AppStore::resolveQuit(bool confirmed) {
    setConfirmingQuit(false);
    if (!quitReplyPending()) return;
    setQuitReplyPending(false);
    if (services_.replyToQuit) services_.replyToQuit(confirmed);
}

// --- Selection -----------------------------------------------------------------

void AppStore::selectSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Edit edit(*this);
    selectedSessionID_ = sessionID;
    closeOverlays();
    if (const Project* p = projectForSession(*s)) {
        // The id is copied out before expand and the calls after it, so nothing below relies on a
        // pointer into the project list.
        const Uuid projectID = p->id;
        selectedProjectID_ = projectID;
        projects_->expand(projectID);
        // No split here: selecting a session must not add a pane, while revealSession allows it.
        placeSessionInLayout(*s, projectID, false);
    }
    s->acknowledgeAttention();
    projects_->announce();
    selectionDidChange();
    layouts_->announce(s->projectID());
    save();
}

// Goes further than selectSession in that the layout may be split to make room for the session. It
// also needs the project to be in the list and changes nothing otherwise, where selectSession
// would still select the session.
void AppStore::revealSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Project* p = projectForSession(*s);
    if (p == nullptr) return;
    const Uuid projectID = p->id;
    const Edit edit(*this);
    selectedProjectID_ = projectID;
    closeOverlays();
    projects_->expand(projectID);
    placeSessionInLayout(*s, projectID, true);
    selectedSessionID_ = sessionID;
    s->acknowledgeAttention();
    projects_->announce();
    selectionDidChange();
    layouts_->announce(projectID);
    save();
}

// Focus and reveal share one Edit, so the held signals go out only when both are done.
void AppStore::showSessionInPane(const Uuid& sessionID, const Uuid& leafID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Project* p = projectForSession(*s);
    if (p == nullptr) return;
    const auto leaves = layoutForProject(p->id).leafIDs();
    // A leaf that is no longer in the project's layout ends the call here, before the focus or the
    // selection has changed.
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    const Edit edit(*this);
    layouts_->focus(p->id, leafID);
    revealSession(sessionID);
}

void AppStore::selectProject(const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    const Edit edit(*this);
    selectedProjectID_ = projectID;
    closeOverlays();
    ensureLayout(projectID);
    const SessionController* selected = selectedSession();
    // A selected session that already belongs to this project stays selected. Otherwise the one in
    // the focused pane takes over, and an empty pane, or no focused one, leaves no session
    // selected.
    if (selected == nullptr || selected->projectID() != projectID) {
        const auto leaf = focusedLeafOfProject(projectID);
        selectedSessionID_ = leaf ? layoutForProject(projectID).sessionIDOfLeaf(*leaf) : std::nullopt;
    }
    selectionDidChange();
    layouts_->announce(projectID);
    save();
}

void AppStore::sessionFocused(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    // Also when it is selected already but another pane is the focused one,
    // as a restore can leave it: the keys go where the frame says.
    std::optional<std::pair<Uuid, Uuid>> pane;
    if (const Project* p = projectForSession(*s)) {
        if (auto leaf = layoutForProject(p->id).leafIDOfSession(sessionID); leaf && focusedLeafOfProject(p->id) != leaf)
            pane.emplace(p->id, *leaf);
    }
    // Focus events that change nothing end here, so they send no signals. Past this line no save
    // is asked for: takeSnapshot takes neither the selected session nor the focused pane.
    if (selectedSessionID_ == sessionID && !pane) return;
    const Edit edit(*this);
    selectedSessionID_ = sessionID;
    if (pane) layouts_->focus(pane->first, pane->second);
    s->acknowledgeAttention();
    selectionDidChange();
    layouts_->announce(s->projectID());
}

// Relies on the chain of parents session, roster, store. A session with another parent, or with
// none, gives null.
AppStore* AppStore::of(const SessionController& session) {
    auto* roster = qobject_cast<SessionRoster*>(session.parent());
    return roster == nullptr ? nullptr : qobject_cast<AppStore*>(roster->parent());
}

// --- Sessions ------------------------------------------------------------------

SessionController* AppStore::addSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                        std::string title, std::optional<std::string> folder) {
    // The session is made but not started, which lets a restore show a crashed one as failed
    // without running it. Without a folder it gets the project's path.
    return sessions_->add(
        SessionRequest{project.id, folder.value_or(project.path), kind, std::move(command), std::move(title), {}});
}

SessionController* AppStore::startSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                          std::string title, std::optional<std::string> folder, bool restoring) {
    const Project p = project;  // the reference may point into the project list
    const Edit edit(*this);
    SessionController* session = addSession(kind, p, std::move(command), std::move(title), std::move(folder));
    session->start();
    sessions_->announce(session->id());
    // A restore ends here: it counts no start, selects nothing and places nothing, because
    // restoreSessions fills the layouts and sets the selection once for all its sessions.
    if (restoring) return session;

    projects_->countStart(kind);
    recordUsagePeaks();
    selectedSessionID_ = session->id();
    selectedProjectID_ = p.id;
    closeOverlays();
    projects_->expand(p.id);
    placeSessionInLayout(*session, p.id, true);
    session->acknowledgeAttention();
    projects_->announce();
    selectionDidChange();
    layouts_->announce(p.id);
    save();
    return session;
}

// The session leaves the roster first but stays a valid object to the end of this method, which
// still reads its id, kind, start time and project.
void AppStore::closeSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Edit edit(*this);
    // Its end is the user's own doing: no "finished" or "crashed" notice.
    sessions_->remove(sessionID);
    s->terminate();
    UsageRecorders::recordSessionSeconds(s->kind(), s->startedAt());
    recordFeatureUse("session_close");
    if (projectForSession(*s) != nullptr) layouts_->detachSession(s->projectID(), sessionID);
    if (selectedSessionID_ == sessionID) {
        // The session is already out of the roster, so the last one there is another, from
        // whichever project. With none left the selection is empty.
        selectedSessionID_ = sessions().empty() ? std::nullopt : std::optional(sessions().back()->id());
    }
    overlay_->forgetSession(sessionID);
    // The process is handed to the reaper when its controller goes; a caller
    // up the stack may still be inside one of its signals.
    s->deleteLater();
    sessions_->announce(sessionID);
    selectionDidChange();
    // Reading s is still fine: deleteLater waits until control is back in the event loop.
    layouts_->announce(s->projectID());
    save();
}

void AppStore::startSetupSession(const std::string& command, const std::string& title) {
    const Edit edit(*this);
    // The sessions' home, not whatever this process holds now.
    const std::string home = homeFolder();
    if (home.empty()) return;
    Uuid projectID;
    // One project on the home folder serves all setups. It is made and named only when no project
    // has that path yet, so an existing one keeps its name.
    if (const Project* existing = projects_->withPath(home)) {
        projectID = existing->id;
    } else {
        auto added = addProject(home);
        if (!added) return;
        projectID = added->id;
        projects_->setName(projectID, "Setup");
        save();
    }
    // Looked up again by its id, because what addProject returned is a copy from before the name
    // was set.
    if (const Project* p = projectWithID(projectID)) startSession(SessionKind::service, *p, command, title);
    setPanelShown(Panel::discover, false);
}

// The save arms the timer and the flush takes its snapshot at once, so this needs no further turn
// of the event loop. Terminating comes last, or the snapshot could show the sessions as already
// ended.
void AppStore::prepareForTermination() {
    save();
    // The sessions' states as they are now; quitting waits for the write.
    flushSaves();
    // Quitting ends them; nobody is to be told.
    sessions_->detachAll();
    for (SessionController* s : sessions()) s->terminate();
}

void AppStore::notify(const SessionController& session) {
    if (services_.notifyStatus) services_.notifyStatus(session, projectForSession(session));
}

// --- Notifications -------------------------------------------------------------

void AppStore::answerNotificationDecision(const Uuid& sessionID, ApprovalPolicy::Decision decision,
                                          std::uint64_t waitID, const ApprovalPolicy::Request& request) {
    // The session decides whether the answer still applies (its wait, its
    // request, not too late, not answered yet).
    if (SessionController* s = sessionWithID(sessionID)) s->typing().answerApproval(decision, services_.now(), waitID, request);
}

void AppStore::revealFromNotification(const Uuid& sessionID) {
    // A notification can outlive its session; the window then stays where it is.
    if (sessionWithID(sessionID) == nullptr) return;
    if (services_.activateWindow) services_.activateWindow();
    selectSession(sessionID);
}

// --- Projects ------------------------------------------------------------------

std::optional<Project> AppStore::addProject(const std::string& path) {
    // A path that is already in the list gives back its project, with nothing counted or saved. A
    // path with a problem gives nothing, and no project is made.
    if (const Project* existing = projects_->withPath(path)) return *existing;
    if (projectPathProblem(path)) return std::nullopt;
    Project project = projects_->append(path);
    recordFeatureUse("project_add");
    recordUsagePeaks();
    save();
    // Asked for here so that the new project need not wait for the branch timer, which may be
    // stopped.
    refreshGitBranches();
    return project;
}

// This and the setters below save only when the project list reports that it changed something.
void AppStore::renameProject(const Uuid& projectID, std::string_view name) {
    if (projects_->rename(projectID, name)) save();
}

void AppStore::setProjectColorIndex(const Uuid& projectID, std::int64_t index) {
    if (projects_->setColorIndex(projectID, index)) save();
}

// With saveNow false the colour changes in memory alone and reaches the file with the next
// snapshot, whoever asks for it.
void AppStore::setProjectCustomColor(const Uuid& projectID, const std::string& hex, bool saveNow) {
    if (projects_->setCustomColor(projectID, hex) && saveNow) save();
}

void AppStore::toggleProjectCollapsed(const Uuid& projectID) {
    projects_->toggleCollapsed(projectID);
    save();
}

bool AppStore::allProjectsCollapsed() const { return projects_->allCollapsed(); }

void AppStore::setAllProjectsCollapsed(bool collapsed) {
    projects_->setAllCollapsed(collapsed);
    save();
}

void AppStore::moveProject(const Uuid& dragged, const Uuid& target) {
    if (projects_->move(dragged, target)) save();
}

void AppStore::removeProject(const Uuid& projectID) {
    const Edit edit(*this);
    // The loop walks a list returned by value, so closing sessions does not disturb it. The
    // sessions must go before the project: closeSession takes a session out of its panes only
    // while the project is still found.
    for (SessionController* s : sessionsOfProject(projectID)) closeSession(s->id());
    projects_->remove(projectID);
    branches_->forget(projectID);
    projects_->announce();
    layouts_->announce(projectID);
    save();
}

// --- Panes ---------------------------------------------------------------------

PaneNode AppStore::layoutForProject(const Uuid& projectID) const { return layouts_->layoutFor(projectID); }

void AppStore::ensureLayout(const Uuid& projectID) { layouts_->ensure(projectID); }

std::optional<Uuid> AppStore::focusedLeafOfProject(const Uuid& projectID) const {
    return layouts_->focusedLeaf(projectID);
}

void AppStore::focusPane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    const Edit edit(*this);
    layouts_->focus(projectID, leafID);
    // An empty pane can take the focus too; the selected session then stays as it was.
    if (auto sessionID = layoutForProject(projectID).sessionIDOfLeaf(leafID)) {
        if (SessionController* s = sessionWithID(*sessionID)) {
            selectedSessionID_ = s->id();
            s->acknowledgeAttention();
        }
    }
    selectionDidChange();
}

void AppStore::placeSessionInLayout(const SessionController& session, const Uuid& projectID, bool allowSplit) {
    std::optional<Uuid> pendingLeaf;
    // A pending pane counts only for its own project: one waiting in project A is not used for a
    // session placed in B, yet it is dropped all the same.
    if (pendingPane() && pendingPane()->project == projectID) pendingLeaf = pendingPane()->leaf;
    // Used once, or dropped when it belongs elsewhere.
    setPendingPane(std::nullopt);
    layouts_->place(projectID, session.id(), pendingLeaf, allowSplit);
}

// Takes only the shape of the tree and fills its leaves in order with the project's live sessions.
// With three leaves and the sessions A live, B ended and C live, A gets the first leaf, C the
// second, and the third stays empty. Live sessions beyond the last leaf run on without a pane.
void AppStore::applyLayout(const PaneNode& tree, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    const Edit edit(*this);
    PaneNode fresh = tree.emptyShapeCopy();
    // The ids come from the copy, as it is the copy that becomes the layout. They are read once,
    // so filling a leaf must keep its id.
    const auto leaves = fresh.leafIDs();
    std::size_t i = 0;
    for (SessionController* s : sessionsOfProject(projectID)) {
        if (i == leaves.size()) break;
        if (!live(*s)) continue;
        fresh = fresh.assigningSession(leaves[i++], s->id());
    }
    layouts_->set(projectID, std::move(fresh));
    if (leaves.empty()) {
        layouts_->clearFocus(projectID);
    } else {
        layouts_->focus(projectID, leaves.front());
    }
    save();
}

void AppStore::moveSessionToPane(const Uuid& sessionID, const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    PaneNode tree = layoutForProject(projectID);
    const SessionController* s = sessionWithID(sessionID);
    if (s == nullptr || s->projectID() != projectID) return;
    const auto leaves = tree.leafIDs();
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    const auto occupant = tree.sessionIDOfLeaf(leafID);
    const auto from = tree.leafIDOfSession(sessionID);
    if (from == leafID) return;
    // The two panes swap: with A in pane 1 and B in pane 2, moving A to pane 2 puts B into pane 1.
    // An empty target leaves pane 1 empty. A session that had no pane takes the target, and the
    // occupant runs on without one.
    if (from) tree = tree.assigningSession(*from, occupant);
    const Edit edit(*this);
    layouts_->set(projectID, tree.assigningSession(leafID, sessionID));
    layouts_->focus(projectID, leafID);
    selectedSessionID_ = sessionID;
    selectionDidChange();
    save();
}

// The centre swaps or fills through moveSessionToPane; an edge puts the session beside the pane.
// The top edge, for instance, gives the vertical axis with the new pane before the old one.
void AppStore::dropSessionOnPane(const Uuid& sessionID, const Uuid& leafID, PaneDropZone zone,
                                 const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    if (zone == PaneDropZone::center) {
        moveSessionToPane(sessionID, leafID, projectID);
        return;
    }
    const PaneAxis axis =
        zone == PaneDropZone::leading || zone == PaneDropZone::trailing ? PaneAxis::horizontal : PaneAxis::vertical;
    const bool before = zone == PaneDropZone::leading || zone == PaneDropZone::top;
    ensureLayout(projectID);
    PaneNode tree = layoutForProject(projectID);
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr || s->projectID() != projectID) return;
    const auto leaves = tree.leafIDs();
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    const auto from = tree.leafIDOfSession(sessionID);
    // Dropped on an edge of its own pane, the session stays where it is; removing that pane first
    // would take away the very leaf to insert beside.
    if (from == leafID) return;
    // The old pane goes before the new one comes, so the session never has two. With A left of B,
    // dropping A on B's trailing edge leaves B alone and then inserts A after it. The target is a
    // different leaf, so it has to be found by its id after the removal.
    if (from) {
        if (auto removed = tree.removingLeaf(*from)) tree = std::move(*removed);
    }
    const Edit edit(*this);
    // An empty pane is filled whichever edge was hit; only an occupied one is split.
    if (!tree.sessionIDOfLeaf(leafID)) {
        layouts_->set(projectID, tree.assigningSession(leafID, sessionID));
        layouts_->focus(projectID, leafID);
        selectedSessionID_ = sessionID;
    } else {
        // The id is chosen here, not by the tree, so that the new leaf can be focused right after.
        const Uuid newLeaf = Uuid::random();
        layouts_->set(projectID, tree.insertingLeaf(newLeaf, sessionID, leafID, axis, before));
        layouts_->focus(projectID, newLeaf);
        selectedSessionID_ = sessionID;
        s->acknowledgeAttention();
    }
    selectionDidChange();
    save();
}

void AppStore::splitPane(const Uuid& leafID, PaneAxis axis, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    layouts_->split(projectID, leafID, axis);
    recordFeatureUse("split");
    // Taken after the split, so that the new pane is counted.
    recordUsagePeaks();
    save();
}

// Nothing here ends the session in the pane; closePaneAndSession does that as well.
void AppStore::closePane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    layouts_->close(projectID, leafID);
    save();
}

void AppStore::closePaneAndSession(const Uuid& leafID, const Uuid& projectID) {
    const Edit edit(*this);
    // The session is looked up and closed first, while the leaf can still tell which one it holds.
    if (auto sessionID = layoutForProject(projectID).sessionIDOfLeaf(leafID)) {
        if (sessionWithID(*sessionID) != nullptr) closeSession(*sessionID);
    }
    closePane(leafID, projectID);
}

// The pane stays and the session runs on; only the link between them goes.
void AppStore::hideSessionFromPane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    layouts_->empty(projectID, leafID);
    save();
}

// Asks for no save of its own: the new fractions are part of the layout and go out with the next
// snapshot.
void AppStore::setSplitFractions(const Uuid& splitID, std::vector<double> fractions, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    layouts_->setFractions(projectID, splitID, std::move(fractions));
}

void AppStore::saveLayoutAsTemplate(const std::string& name, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    layouts_->addTemplate(name, projectID);
    save();
}

void AppStore::deleteTemplate(const Uuid& templateID) {
    layouts_->deleteTemplate(templateID);
    save();
}

// --- State file ----------------------------------------------------------------

void AppStore::load() {
    auto loaded = stateFile_->load();
    // With any other outcome the store starts empty, with nothing to restore.
    if (loaded.status != StateFileStore::Load::Status::loaded) return;
    LoadedState& state = loaded.state;
    projects_->load(std::move(state.projects), std::move(state.collapsedProjects), std::move(state.usageCounts));
    // No session starts here. The list waits for restoreSavedSessions, which the constructor calls
    // after the saver is ready.
    pendingRestore_ = std::move(state.pendingRestore);
    layouts_->load(std::move(state.layouts), std::move(state.templates));
    selectedProjectID_ = state.selectedProjectID;
}

// A timer that already runs is left alone, so several saves before it fires share one snapshot.
// The saved() signal tells of the request; stateWritten tells how the write went.
void AppStore::save() {
    if (!saveTimer_->isActive()) saveTimer_->start();
    emit saved();
}

// Takes the waiting snapshot now, and stops the timer first so that it is not taken again. The
// saver is flushed in either case, since it may still have an earlier state to write.
void AppStore::flushSaves() {
    if (saveTimer_->isActive()) {
        saveTimer_->stop();
        takeSnapshot();
    }
    saver_->flush();
}

// Copies what the file needs out of the live objects on the store's thread, so the saver's thread
// works on values alone and never reads a session that is changing.
void AppStore::takeSnapshot() {
    StoreValues values;
    values.projects = projects();
    values.layouts = layouts();
    values.templates = templates();
    values.usageCounts = usageCounts();
    values.selectedProjectID = selectedProjectID_;
    values.collapsedProjects = collapsedProjects();
    for (const SessionController* s : sessions()) {
        SessionSnapshot snap;
        snap.id = s->id();
        snap.projectID = s->projectID();
        snap.kind = s->kind();
        snap.status = s->status();
        snap.userTitle = s->userTitle();
        snap.command = s->command();
        snap.resumeID = s->resumeID();
        if (s->tintIndex()) snap.tintIndex = *s->tintIndex();
        snap.fontSize = s->fontSize();
        values.sessions.push_back(std::move(snap));
    }
    SavedState state = savedState(values);
    // A save before the restore keeps the sessions it is to start.
    if (restorePending_) state.restorable = pendingRestore_;
    // Encoded and written on the saver's thread. A failed save leaves the
    // state in memory; the next one tries again.
    saver_->save(std::move(state));
}

std::filesystem::path AppStore::stateFilePath() const { return stateFile_->file(); }

bool AppStore::restoreEnabled() const { return boolSetting("restore.enabled").value_or(true); }

// The plan is worked out from the loaded data, then each start gets a new session with a new id.
// The layouts are filled in a copy and handed over once at the end, with all their sessions in
// place.
void AppStore::restoreSessions() {
    const RestorePlan plan =
        restorePlan(pendingRestore_, projects(), layouts(), selectedProjectID_, restoreEnabled());
    const Edit edit(*this);
    std::map<Uuid, PaneNode> layouts = plan.layouts;
    std::vector<Uuid> started;
    for (const RestorePlan::Start& start : plan.starts) {
        const Project* p = projectWithID(start.projectID);
        if (p == nullptr) {
            // The empty id keeps the places in step with plan.starts, which plan.selected counts
            // in. With three starts and the second one's project gone, place 2 still means the
            // third session; without the filler it would lie past the end.
            started.push_back(Uuid{});
            continue;
        }
        SessionController* s = nullptr;
        if (start.exitCode) {
            // A crashed agent keeps its pane: failed, with the command that
            // continues it, run when the user wants.
            s = addSession(start.kind, *p, start.command, start.title, std::nullopt);
            // The code is read as 64 bits and shown as 32, so 3000000000 becomes 2147483647
            // instead of wrapping to a negative number.
            s->showFailedBeforeRestart(static_cast<std::int32_t>(
                std::clamp<std::int64_t>(*start.exitCode, INT32_MIN, INT32_MAX)));
        } else {
            s = startSession(start.kind, *p, start.command, start.title, std::nullopt, true);
        }
        // A hand-edited tint beyond an int is no tint; a font size outside
        // what the terminal can show is brought within it.
        std::optional<int> tint;
        if (start.tintIndex && *start.tintIndex >= INT_MIN && *start.tintIndex <= INT_MAX) {
            tint = static_cast<int>(*start.tintIndex);
        }
        s->setTintIndex(tint);
        s->setFontSize(std::clamp(start.fontSize, SessionController::minimumFontSize,
                                  SessionController::maximumFontSize));
        // A start without a leaf, or in a project without a planned layout, is given no pane here
        // but is kept all the same.
        if (auto tree = layouts.find(start.projectID); start.leafID && tree != layouts.end()) {
            tree->second = tree->second.assigningSession(*start.leafID, s->id());
        }
        started.push_back(s->id());
    }
    for (auto& [projectID, tree] : layouts) layouts_->set(projectID, std::move(tree));
    if (plan.selected && *plan.selected < started.size()) selectedSessionID_ = started[*plan.selected];
    recordFeatureUse("session_restore");
    for (const Uuid& id : started) {
        // The fillers for missing projects name no session, so they are passed over.
        if (id != Uuid{}) sessions_->announce(id);
    }
    selectionDidChange();
    for (const Project& p : projects()) layouts_->announce(p.id);
}

// --- Git branches --------------------------------------------------------------

void AppStore::applicationActivityChanged(bool active) {
    // The constructor connects this only with followApplicationState set; otherwise the branch
    // timer keeps the state it was given there until something else changes it.
    if (active) {
        startBranchTimer();
    } else {
        stopBranchTimer();
    }
}

void AppStore::startBranchTimer() { branches_->start(); }

void AppStore::stopBranchTimer() { branches_->stop(); }

void AppStore::refreshGitBranches() { branches_->refresh(); }

std::optional<std::string> AppStore::readGitBranch(const std::string& path) { return BranchWatcher::read(path); }

}  // namespace orvane
