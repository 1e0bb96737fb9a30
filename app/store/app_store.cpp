#include "app/store/app_store.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/platform/data_folder.hpp"
#include "app/platform/files.hpp"
#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "app/sessions/login_env.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/sessions/session_hooks.hpp"
#include "app/store/state_file_store.hpp"
#include "app/store/state_saver.hpp"
#include "app/store/usage_recorders.hpp"
#include "core/foundation/text.hpp"
#include "core/shell/git_head.hpp"
#include "core/shell/pane_placement.hpp"
#include "core/shell/project_edits.hpp"
#include "core/shell/restore_plan.hpp"
#include "core/shell/state_file.hpp"

namespace orvane {
namespace {

using UsageRecorders::recordFeatureUse;

constexpr std::size_t kPanelCount = 13;
constexpr std::size_t kFirstOverlay = 4;

// The feature each panel reports when it is opened, in Panel order.
constexpr std::string_view kPanelFeatures[kPanelCount] = {
    "launcher", "worktree", "palette", "tour", "config", "radar", "settings",
    "quotas", "servers", "shipped", "diff", "history", "cost",
};

// A link file or HEAD is a line of text; anything larger is no git file.
constexpr std::size_t kGitFileCap = 64 * 1024;

std::optional<std::string> readSmallText(const std::filesystem::path& file) {
    auto read = readFileBounded(file, kGitFileCap);
    if (read.status != BoundedRead::Status::ok || !text::isValidUtf8(read.bytes)) return std::nullopt;
    return std::move(read.bytes);
}

bool live(const SessionController& s) { return isLive(s.status()); }

}  // namespace

AppStore::AppStore(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (!services_.makeSession) {
        services_.makeSession = [](SessionRequest wanted, QObject* owner) {
            return new SessionController(wanted.projectID, std::move(wanted.workingDirectory), wanted.kind,
                                         std::move(wanted.command), std::move(wanted.title), std::move(wanted.inputs),
                                         owner);
        };
    }
    if (!services_.loginEnvironment) services_.loginEnvironment = std::make_shared<LoginEnvironment>();
    if (!services_.sessionInputs) {
        // This process's surroundings, read once for every session.
        services_.sessionInputs = [environment = std::make_shared<const AppEnvironment>(readAppEnvironment()),
                                   login = services_.loginEnvironment] {
            return currentSessionInputs(*environment, login.get());
        };
    }
    if (!services_.now) services_.now = [] { return orvane::now(); };
    sidebarHidden_ = boolSetting("sidebarHidden").value_or(false);

    // A folder that cannot be made shows at the first save, which fails too.
    (void)DataFolder::ensure();
    stateFile_ = std::make_unique<StateFileStore>();
    load();
    // Only the saver's thread writes through the file store from here on.
    saver_ = new StateSaver([file = stateFile_.get()](const SavedState& state) { return file->save(state); }, this);
    connect(saver_, &StateSaver::written, this, [this](const std::optional<FileFailure>& failure) {
        lastSaveFailure_ = failure;
        emit stateWritten(failure);
    });
    // Every save asked for in one turn of the loop takes one snapshot.
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(0);
    connect(saveTimer_, &QTimer::timeout, this, &AppStore::takeSnapshot);

    if (services_.captureLoginEnvironment) services_.loginEnvironment->warmUp(loginShellPath(), processEnvironment());

    if (services_.followApplicationState) {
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

    if (!pendingRestore_.empty()) restoreSessions();
    pendingRestore_.clear();
}

AppStore::~AppStore() {
    // The sessions are children; none may call back into a store half gone.
    for (SessionController* s : sessions_) detachSession(*s);
    // What was asked for is written before the saver goes, and the saver
    // goes before the file store it writes through.
    if (saveTimer_->isActive()) takeSnapshot();
    delete saver_;
    saver_ = nullptr;
}

// --- Queries -------------------------------------------------------------------

SessionController* AppStore::sessionWithID(const Uuid& id) const {
    auto it = std::ranges::find_if(sessions_, [&](const SessionController* s) { return s->id() == id; });
    return it == sessions_.end() ? nullptr : *it;
}

const Project* AppStore::projectWithID(const Uuid& id) const {
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.id == id; });
    return it == projects_.end() ? nullptr : &*it;
}

Project* AppStore::mutableProject(const Uuid& id) {
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.id == id; });
    return it == projects_.end() ? nullptr : &*it;
}

std::vector<SessionController*> AppStore::liveSessions() const {
    std::vector<SessionController*> out;
    for (SessionController* s : sessions_) {
        if (live(*s)) out.push_back(s);
    }
    return out;
}

int AppStore::attentionCount() const {
    return static_cast<int>(std::ranges::count_if(sessions_, [](const SessionController* s) { return s->needsAttention(); }));
}

const Project* AppStore::selectedProject() const {
    return selectedProjectID_ ? projectWithID(*selectedProjectID_) : nullptr;
}

SessionController* AppStore::selectedSession() const {
    return selectedSessionID_ ? sessionWithID(*selectedSessionID_) : nullptr;
}

const Project* AppStore::projectForSession(const SessionController& session) const {
    return projectWithID(session.projectID());
}

std::vector<SessionController*> AppStore::sessionsOfProject(const Uuid& projectID) const {
    std::vector<SessionController*> out;
    for (SessionController* s : sessions_) {
        if (s->projectID() == projectID) out.push_back(s);
    }
    return out;
}

AppStore::Peaks AppStore::peaks() const {
    Peaks p;
    p.projects = static_cast<std::int64_t>(projects_.size());
    p.sessions = static_cast<std::int64_t>(sessions_.size());
    for (const auto& [id, tree] : layouts_) p.panes += static_cast<std::int64_t>(tree.leafIDs().size());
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

std::optional<bool> AppStore::boolSetting(const char* key) const {
    if (!services_.boolSetting) return std::nullopt;
    return services_.boolSetting(QString::fromLatin1(key));
}

// --- Plain fields --------------------------------------------------------------

void AppStore::setSidebarHidden(bool hidden) {
    sidebarHidden_ = hidden;
    if (services_.setBoolSetting) services_.setBoolSetting(QStringLiteral("sidebarHidden"), sidebarHidden_);
    if (sidebarHidden_) recordFeatureUse("sidebarHidden");
    didChange(overlayPart);
}

void AppStore::setSearchingSessionID(std::optional<Uuid> id) {
    searchingSessionID_ = id;
    didChange(overlayPart);
}

void AppStore::setSessionPendingClose(std::optional<Uuid> id) {
    sessionPendingClose_ = id;
    didChange(overlayPart);
}

void AppStore::setConfirmingQuit(bool confirming) {
    confirmingQuit_ = confirming;
    didChange(overlayPart);
}

// --- Panels --------------------------------------------------------------------

bool* AppStore::panelFlag(Panel panel) {
    const auto index = static_cast<std::size_t>(panel);
    return index < kPanelCount ? &panels_[index] : nullptr;
}

void AppStore::setPanelShown(Panel panel, bool shown) {
    bool* flag = panelFlag(panel);
    if (flag == nullptr) return;
    *flag = shown;
    didChange(overlayPart);
    if (*flag) recordFeatureUse(kPanelFeatures[static_cast<std::size_t>(panel)]);
}

bool AppStore::isPanelShown(Panel panel) const {
    const auto index = static_cast<std::size_t>(panel);
    return index < kPanelCount && panels_[index];
}

void AppStore::closeOverlays() {
    for (std::size_t i = kFirstOverlay; i < kPanelCount; ++i) setPanelShown(static_cast<Panel>(i), false);
}

bool AppStore::isOverlayShown() const {
    for (std::size_t i = kFirstOverlay; i < kPanelCount; ++i) {
        if (panels_[i]) return true;
    }
    return false;
}

void AppStore::toggleSearch() {
    if (!selectedSessionID_) return;
    setSearchingSessionID(searchingSessionID_ == selectedSessionID_ ? std::nullopt : selectedSessionID_);
}

void AppStore::closeSelectedSession() {
    if (isOverlayShown()) {
        closeOverlays();
        return;
    }
    if (SessionController* s = selectedSession()) {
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

void AppStore::resolveQuit(bool confirmed) {
    setConfirmingQuit(false);
    if (!quitReplyPending_) return;
    quitReplyPending_ = false;
    if (services_.replyToQuit) services_.replyToQuit(confirmed);
}

// --- Selection -----------------------------------------------------------------

void AppStore::selectSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    selectedSessionID_ = sessionID;
    closeOverlays();
    if (const Project* p = projectForSession(*s)) {
        const Uuid projectID = p->id;
        selectedProjectID_ = projectID;
        collapsedProjects_.erase(projectID);
        placeSessionInLayout(*s, projectID, false);
    }
    s->acknowledgeAttention();
    didChange(selectionPart | projectsPart | layoutPart, s->projectID());
    save();
}

void AppStore::revealSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Project* p = projectForSession(*s);
    if (p == nullptr) return;
    const Uuid projectID = p->id;
    selectedProjectID_ = projectID;
    closeOverlays();
    collapsedProjects_.erase(projectID);
    placeSessionInLayout(*s, projectID, true);
    selectedSessionID_ = sessionID;
    s->acknowledgeAttention();
    didChange(selectionPart | projectsPart | layoutPart, projectID);
    save();
}

void AppStore::showSessionInPane(const Uuid& sessionID, const Uuid& leafID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    const Project* p = projectForSession(*s);
    if (p == nullptr) return;
    const auto leaves = layoutForProject(p->id).leafIDs();
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    focusedPanes_[p->id] = leafID;
    revealSession(sessionID);
}

void AppStore::selectProject(const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    selectedProjectID_ = projectID;
    closeOverlays();
    ensureLayout(projectID);
    const SessionController* selected = selectedSession();
    if (selected == nullptr || selected->projectID() != projectID) {
        const auto leaf = focusedLeafOfProject(projectID);
        selectedSessionID_ = leaf ? layoutForProject(projectID).sessionIDOfLeaf(*leaf) : std::nullopt;
    }
    didChange(selectionPart | layoutPart, projectID);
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
    if (selectedSessionID_ == sessionID && !pane) return;
    selectedSessionID_ = sessionID;
    if (pane) focusedPanes_[pane->first] = pane->second;
    s->acknowledgeAttention();
    didChange(selectionPart | layoutPart, s->projectID());
}

AppStore* AppStore::of(const SessionController& session) { return qobject_cast<AppStore*>(session.parent()); }

// --- Sessions ------------------------------------------------------------------

SessionController* AppStore::addSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                        std::string title, std::optional<std::string> folder) {
    SessionRequest wanted{project.id, folder.value_or(project.path), kind, std::move(command), std::move(title),
                     services_.sessionInputs()};
    SessionController* session = services_.makeSession(std::move(wanted), this);
    SessionHooks hooks;
    hooks.clearDelivered = services_.clearDelivered;
    hooks.notifyResumed = services_.notifyResumed;
    hooks.quotaWindows = services_.quotaWindows;
    hooks.refreshQuota = services_.refreshQuota;
    hooks.autoResumeEnabled = [this] { return boolSetting("resume.auto").value_or(true); };
    session->setHooks(std::move(hooks));
    connectSession(*session);
    sessions_.push_back(session);
    return session;
}

SessionController* AppStore::startSession(SessionKind kind, const Project& project, std::optional<std::string> command,
                                          std::string title, std::optional<std::string> folder, bool restoring) {
    const Project p = project;  // the reference may point into projects_
    SessionController* session = addSession(kind, p, std::move(command), std::move(title), std::move(folder));
    session->start();
    emit sessionChanged(session->id());
    emit changed();
    if (restoring) return session;

    ++usageCounts_[std::string(rawValue(kind))];
    recordUsagePeaks();
    selectedSessionID_ = session->id();
    selectedProjectID_ = p.id;
    closeOverlays();
    collapsedProjects_.erase(p.id);
    placeSessionInLayout(*session, p.id, true);
    session->acknowledgeAttention();
    didChange(selectionPart | projectsPart | layoutPart, p.id);
    save();
    return session;
}

void AppStore::connectSession(SessionController& session) {
    connect(&session, &SessionController::changed, this, [this, s = &session] { sessionDidChange(*s); });
    connect(&session, &SessionController::attentionNeeded, this,
            [this](SessionController* s) { sessionNeedsAttention(*s); });
    connect(&session, &SessionController::waitAnsweredInTerminal, this, [this](const Uuid& id) {
        if (services_.clearDelivered) services_.clearDelivered(id);
    });
}

void AppStore::detachSession(SessionController& session) { QObject::disconnect(&session, nullptr, this, nullptr); }

void AppStore::closeSession(const Uuid& sessionID) {
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr) return;
    // Its end is the user's own doing: no "finished" or "crashed" notice.
    detachSession(*s);
    s->terminate();
    UsageRecorders::recordSessionSeconds(s->kind(), s->startedAt());
    recordFeatureUse("session_close");
    if (projectForSession(*s) != nullptr) {
        layouts_.insert_or_assign(s->projectID(), layoutForProject(s->projectID()).detachingSession(sessionID));
    }
    std::erase_if(sessions_, [&](const SessionController* other) { return other->id() == sessionID; });
    notified_.erase(sessionID);
    if (selectedSessionID_ == sessionID) {
        selectedSessionID_ = sessions_.empty() ? std::nullopt : std::optional(sessions_.back()->id());
    }
    if (sessionPendingClose_ == sessionID) sessionPendingClose_.reset();
    if (searchingSessionID_ == sessionID) searchingSessionID_.reset();
    // The process is handed to the reaper when its controller goes; a caller
    // up the stack may still be inside one of its signals.
    s->deleteLater();
    emit sessionChanged(sessionID);
    didChange(selectionPart | overlayPart | layoutPart, s->projectID());
    save();
}

void AppStore::startSetupSession(const std::string& command, const std::string& title) {
    // The sessions' home, not whatever this process holds now.
    const std::string home = homeFolder();
    if (home.empty()) return;
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.path == home; });
    Uuid projectID;
    if (it != projects_.end()) {
        projectID = it->id;
    } else {
        auto added = addProject(home);
        if (!added) return;
        projectID = added->id;
        if (Project* p = mutableProject(projectID)) p->name = "Setup";
        didChange(projectsPart);
        save();
    }
    if (const Project* p = projectWithID(projectID)) startSession(SessionKind::service, *p, command, title);
    setPanelShown(Panel::discover, false);
}

void AppStore::prepareForTermination() {
    save();
    // The sessions' states as they are now; quitting waits for the write.
    flushSaves();
    for (SessionController* s : sessions_) {
        // Quitting ends them; nobody is to be told.
        detachSession(*s);
        s->terminate();
    }
}

void AppStore::didChange(unsigned parts, const std::optional<Uuid>& projectID) {
    if ((parts & projectsPart) != 0) emit projectsChanged();
    if ((parts & selectionPart) != 0) emit selectionChanged();
    if ((parts & overlayPart) != 0) emit overlayChanged();
    if ((parts & templatesPart) != 0) emit templatesChanged();
    if ((parts & layoutPart) != 0) {
        if (projectID) {
            emit layoutChanged(*projectID);
        } else {
            for (const Project& p : projects_) emit layoutChanged(p.id);
        }
    }
    emit changed();
}

void AppStore::sessionDidChange(SessionController& session) {
    emit sessionChanged(session.id());
    emit changed();
    bumpRemoteRevision();
    // A request that arrives, or changes, after the wait was notified.
    if (session.status() == SessionStatus::waiting && session.needsAttention() && session.pendingRequest()) {
        const NotifiedWait now{session.waitID(), session.pendingRequest()};
        const auto it = notified_.find(session.id());
        if (it == notified_.end() || it->second != now) notify(session);
    }
}

void AppStore::sessionNeedsAttention(SessionController& session) {
    if (selectedSessionID_ == session.id() && isApplicationActive()) {
        session.acknowledgeAttention();
        return;
    }
    notify(session);
}

void AppStore::notify(const SessionController& session) {
    notified_[session.id()] = {session.waitID(), session.pendingRequest()};
    if (services_.notifyStatus) services_.notifyStatus(session, projectForSession(session));
}

void AppStore::bumpRemoteRevision() {
    ++remoteRevision_;
    snapshotDidChange();
}

// --- Notifications -------------------------------------------------------------

void AppStore::answerNotificationDecision(const Uuid& sessionID, ApprovalPolicy::Decision decision,
                                          std::uint64_t waitID, const ApprovalPolicy::Request& request) {
    // The session decides whether the answer still applies (its wait, its
    // request, not too late, not answered yet).
    if (SessionController* s = sessionWithID(sessionID)) s->answerApproval(decision, services_.now(), waitID, request);
}

void AppStore::revealFromNotification(const Uuid& sessionID) {
    if (sessionWithID(sessionID) == nullptr) return;
    if (services_.activateWindow) services_.activateWindow();
    selectSession(sessionID);
}

// --- Projects ------------------------------------------------------------------

std::optional<Project> AppStore::addProject(const std::string& path) {
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.path == path; });
    if (it != projects_.end()) return *it;
    if (projectPathProblem(path)) return std::nullopt;
    Project project = Project::make(path, static_cast<std::int64_t>(projects_.size()));
    projects_.push_back(project);
    recordFeatureUse("project_add");
    recordUsagePeaks();
    didChange(projectsPart);
    save();
    refreshGitBranches();
    return project;
}

void AppStore::renameProject(const Uuid& projectID, std::string_view name) {
    Project* p = mutableProject(projectID);
    if (p == nullptr) return;
    auto renamed = ProjectEdits::renamed(p->name, name);
    if (!renamed) return;
    p->name = std::move(*renamed);
    didChange(projectsPart);
    save();
}

void AppStore::setProjectColorIndex(const Uuid& projectID, std::int64_t index) {
    Project* p = mutableProject(projectID);
    if (p == nullptr || (p->colorIndex == index && !p->customColorHex)) return;
    p->colorIndex = index;
    p->customColorHex.reset();
    didChange(projectsPart);
    save();
}

void AppStore::setProjectCustomColor(const Uuid& projectID, const std::string& hex, bool saveNow) {
    Project* p = mutableProject(projectID);
    if (p == nullptr) return;
    p->customColorHex = hex;
    didChange(projectsPart);
    if (saveNow) save();
}

void AppStore::toggleProjectCollapsed(const Uuid& projectID) {
    if (!collapsedProjects_.erase(projectID)) collapsedProjects_.insert(projectID);
    didChange(projectsPart);
    save();
}

bool AppStore::allProjectsCollapsed() const {
    return !projects_.empty() &&
           std::ranges::all_of(projects_, [&](const Project& p) { return collapsedProjects_.contains(p.id); });
}

void AppStore::setAllProjectsCollapsed(bool collapsed) {
    collapsedProjects_.clear();
    if (collapsed) {
        for (const Project& p : projects_) collapsedProjects_.insert(p.id);
    }
    didChange(projectsPart);
    save();
}

void AppStore::moveProject(const Uuid& dragged, const Uuid& target) {
    auto moved = ProjectEdits::moving(projects_, dragged, target);
    if (!moved) return;
    projects_ = std::move(*moved);
    didChange(projectsPart);
    save();
}

void AppStore::removeProject(const Uuid& projectID) {
    for (SessionController* s : sessionsOfProject(projectID)) closeSession(s->id());
    std::erase_if(projects_, [&](const Project& p) { return p.id == projectID; });
    // A read still on its way for it finds no start and is dropped.
    gitBranches_.erase(projectID);
    branchReadsStarted_.erase(projectID);
    didChange(projectsPart | layoutPart, projectID);
    save();
}

// --- Panes ---------------------------------------------------------------------

PaneNode AppStore::layoutForProject(const Uuid& projectID) const {
    auto it = layouts_.find(projectID);
    if (it != layouts_.end()) return it->second;
    return PaneNode::Leaf{Uuid::random(), std::nullopt};
}

void AppStore::ensureLayout(const Uuid& projectID) {
    if (!layouts_.contains(projectID)) layouts_.emplace(projectID, PaneNode::Leaf{Uuid::random(), std::nullopt});
}

void AppStore::setLayout(const Uuid& projectID, PaneNode tree) { layouts_.insert_or_assign(projectID, std::move(tree)); }

std::optional<Uuid> AppStore::focusedLeafOfProject(const Uuid& projectID) const {
    auto entry = focusedPanes_.find(projectID);
    return PanePlacement::focusedLeaf(layoutForProject(projectID),
                                      entry == focusedPanes_.end() ? std::nullopt : std::optional(entry->second));
}

void AppStore::focusPane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    focusedPanes_[projectID] = leafID;
    if (auto sessionID = layoutForProject(projectID).sessionIDOfLeaf(leafID)) {
        if (SessionController* s = sessionWithID(*sessionID)) {
            selectedSessionID_ = s->id();
            s->acknowledgeAttention();
        }
    }
    didChange(selectionPart | layoutPart, projectID);
}

void AppStore::placeSessionInLayout(const SessionController& session, const Uuid& projectID, bool allowSplit) {
    ensureLayout(projectID);
    PanePlacement::Request request;
    request.sessionID = session.id();
    if (pendingPane_ && pendingPane_->project == projectID) request.pendingLeaf = pendingPane_->leaf;
    // Used once, or dropped when it belongs elsewhere.
    pendingPane_.reset();
    if (auto f = focusedPanes_.find(projectID); f != focusedPanes_.end()) request.focusedEntry = f->second;
    request.allowSplit = allowSplit;
    request.area = paneArea_;
    auto placement = PanePlacement::place(layouts_.at(projectID), request);
    if (!placement.focus) return;
    setLayout(projectID, std::move(placement.tree));
    focusedPanes_[projectID] = *placement.focus;
}

void AppStore::applyLayout(const PaneNode& tree, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    PaneNode fresh = tree.emptyShapeCopy();
    const auto leaves = fresh.leafIDs();
    std::size_t i = 0;
    for (SessionController* s : sessionsOfProject(projectID)) {
        if (i == leaves.size()) break;
        if (!live(*s)) continue;
        fresh = fresh.assigningSession(leaves[i++], s->id());
    }
    setLayout(projectID, std::move(fresh));
    if (leaves.empty()) {
        focusedPanes_.erase(projectID);
    } else {
        focusedPanes_[projectID] = leaves.front();
    }
    didChange(layoutPart, projectID);
    save();
}

void AppStore::moveSessionToPane(const Uuid& sessionID, const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    PaneNode tree = layouts_.at(projectID);
    const SessionController* s = sessionWithID(sessionID);
    if (s == nullptr || s->projectID() != projectID) return;
    const auto leaves = tree.leafIDs();
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    const auto occupant = tree.sessionIDOfLeaf(leafID);
    const auto from = tree.leafIDOfSession(sessionID);
    if (from == leafID) return;
    if (from) tree = tree.assigningSession(*from, occupant);
    setLayout(projectID, tree.assigningSession(leafID, sessionID));
    focusedPanes_[projectID] = leafID;
    selectedSessionID_ = sessionID;
    didChange(selectionPart | layoutPart, projectID);
    save();
}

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
    PaneNode tree = layouts_.at(projectID);
    SessionController* s = sessionWithID(sessionID);
    if (s == nullptr || s->projectID() != projectID) return;
    const auto leaves = tree.leafIDs();
    if (std::ranges::find(leaves, leafID) == leaves.end()) return;
    const auto from = tree.leafIDOfSession(sessionID);
    if (from == leafID) return;
    if (from) {
        if (auto removed = tree.removingLeaf(*from)) tree = std::move(*removed);
    }
    if (!tree.sessionIDOfLeaf(leafID)) {
        setLayout(projectID, tree.assigningSession(leafID, sessionID));
        focusedPanes_[projectID] = leafID;
        selectedSessionID_ = sessionID;
    } else {
        const Uuid newLeaf = Uuid::random();
        setLayout(projectID, tree.insertingLeaf(newLeaf, sessionID, leafID, axis, before));
        focusedPanes_[projectID] = newLeaf;
        selectedSessionID_ = sessionID;
        s->acknowledgeAttention();
    }
    didChange(selectionPart | layoutPart, projectID);
    save();
}

void AppStore::splitPane(const Uuid& leafID, PaneAxis axis, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    setLayout(projectID, layouts_.at(projectID).splittingLeaf(leafID, axis));
    recordFeatureUse("split");
    recordUsagePeaks();
    didChange(layoutPart, projectID);
    save();
}

void AppStore::closePane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    auto rest = layouts_.at(projectID).removingLeaf(leafID);
    setLayout(projectID, rest ? std::move(*rest) : PaneNode(PaneNode::Leaf{Uuid::random(), std::nullopt}));
    didChange(layoutPart, projectID);
    save();
}

void AppStore::closePaneAndSession(const Uuid& leafID, const Uuid& projectID) {
    if (auto sessionID = layoutForProject(projectID).sessionIDOfLeaf(leafID)) {
        if (sessionWithID(*sessionID) != nullptr) closeSession(*sessionID);
    }
    closePane(leafID, projectID);
}

void AppStore::hideSessionFromPane(const Uuid& leafID, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    setLayout(projectID, layouts_.at(projectID).assigningSession(leafID, std::nullopt));
    didChange(layoutPart, projectID);
    save();
}

void AppStore::setSplitFractions(const Uuid& splitID, std::vector<double> fractions, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    ensureLayout(projectID);
    setLayout(projectID, layouts_.at(projectID).settingFractions(splitID, std::move(fractions)));
    didChange(layoutPart, projectID);
}

void AppStore::saveLayoutAsTemplate(const std::string& name, const Uuid& projectID) {
    if (projectWithID(projectID) == nullptr) return;
    templates_.push_back({Uuid::random(), name, layoutForProject(projectID).emptyShapeCopy()});
    didChange(templatesPart);
    save();
}

void AppStore::deleteTemplate(const Uuid& templateID) {
    std::erase_if(templates_, [&](const PaneTemplate& t) { return t.id == templateID; });
    didChange(templatesPart);
    save();
}

// --- State file ----------------------------------------------------------------

void AppStore::load() {
    auto loaded = stateFile_->load();
    if (loaded.status != StateFileStore::Load::Status::loaded) return;
    LoadedState& state = loaded.state;
    projects_ = std::move(state.projects);
    pendingRestore_ = std::move(state.pendingRestore);
    layouts_ = std::move(state.layouts);
    templates_ = std::move(state.templates);
    usageCounts_ = std::move(state.usageCounts);
    collapsedProjects_ = std::move(state.collapsedProjects);
    selectedProjectID_ = state.selectedProjectID;
}

void AppStore::save() {
    if (!saveTimer_->isActive()) saveTimer_->start();
    emit saved();
}

void AppStore::flushSaves() {
    if (saveTimer_->isActive()) {
        saveTimer_->stop();
        takeSnapshot();
    }
    saver_->flush();
}

void AppStore::takeSnapshot() {
    StoreValues values;
    values.projects = projects_;
    values.layouts = layouts_;
    values.templates = templates_;
    values.usageCounts = usageCounts_;
    values.selectedProjectID = selectedProjectID_;
    values.collapsedProjects = collapsedProjects_;
    for (const SessionController* s : sessions_) {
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
    // Encoded and written on the saver's thread. A failed save leaves the
    // state in memory; the next one tries again.
    saver_->save(savedState(values));
}

std::filesystem::path AppStore::stateFilePath() const { return stateFile_->file(); }

bool AppStore::restoreEnabled() const { return boolSetting("restore.enabled").value_or(true); }

void AppStore::restoreSessions() {
    const RestorePlan plan =
        restorePlan(pendingRestore_, projects_, layouts_, selectedProjectID_, restoreEnabled());
    std::map<Uuid, PaneNode> layouts = plan.layouts;
    std::vector<Uuid> started;
    for (const RestorePlan::Start& start : plan.starts) {
        const Project* p = projectWithID(start.projectID);
        if (p == nullptr) {
            started.push_back(Uuid{});
            continue;
        }
        SessionController* s = nullptr;
        if (start.exitCode) {
            // A crashed agent keeps its pane: failed, with the command that
            // continues it, run when the user wants.
            s = addSession(start.kind, *p, start.command, start.title, std::nullopt);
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
        if (auto tree = layouts.find(start.projectID); start.leafID && tree != layouts.end()) {
            tree->second = tree->second.assigningSession(*start.leafID, s->id());
        }
        started.push_back(s->id());
    }
    for (auto& [projectID, tree] : layouts) setLayout(projectID, std::move(tree));
    if (plan.selected && *plan.selected < started.size()) selectedSessionID_ = started[*plan.selected];
    recordFeatureUse("session_restore");
    for (const Uuid& id : started) {
        if (id != Uuid{}) emit sessionChanged(id);
    }
    didChange(selectionPart | layoutPart);
}

// --- Git branches --------------------------------------------------------------

void AppStore::applicationActivityChanged(bool active) {
    if (active) {
        startBranchTimer();
    } else {
        stopBranchTimer();
    }
}

void AppStore::startBranchTimer() {
    if (branchTimer_ != nullptr) return;
    refreshGitBranches();
    branchTimer_ = new QTimer(this);
    branchTimer_->setInterval(branchRefreshMs);
    connect(branchTimer_, &QTimer::timeout, this, &AppStore::refreshGitBranches);
    branchTimer_->start();
}

void AppStore::stopBranchTimer() {
    delete branchTimer_;
    branchTimer_ = nullptr;
}

void AppStore::refreshGitBranches() {
    QPointer<AppStore> self(this);
    for (const Project& p : projects_) {
        const std::uint64_t read = ++branchReadCounter_;
        branchReadsStarted_.insert_or_assign(p.id, read);
        // Reads of a slow or hung file system stay off the main thread; the
        // answer is handed back to it and dropped once the store is gone.
        (void)QtConcurrent::run(QThreadPool::globalInstance(), [self, id = p.id, path = p.path, read] {
            auto branch = readGitBranch(path);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, id, read, branch = std::move(branch)]() mutable {
                    if (self) self->gitBranchRead(id, read, std::move(branch));
                },
                Qt::QueuedConnection);
        });
    }
}

void AppStore::gitBranchRead(const Uuid& projectID, std::uint64_t read, std::optional<std::string> branch) {
    const auto started = branchReadsStarted_.find(projectID);
    if (started == branchReadsStarted_.end() || started->second != read) return;
    auto it = gitBranches_.find(projectID);
    if (branch) {
        if (it != gitBranches_.end() && it->second == *branch) return;
        gitBranches_.insert_or_assign(projectID, std::move(*branch));
    } else {
        if (it == gitBranches_.end()) return;
        gitBranches_.erase(it);
    }
    emit gitBranchesChanged();
    emit changed();
}

std::optional<std::string> AppStore::readGitBranch(const std::string& path) {
    const std::filesystem::path git = std::filesystem::path(path) / GitHead::gitEntry;
    struct stat st {};
    if (::stat(git.c_str(), &st) != 0) return std::nullopt;
    std::string folder;
    if (S_ISDIR(st.st_mode)) {
        folder = git.string();
    } else {
        auto link = readSmallText(git);
        if (!link) return std::nullopt;
        auto linked = GitHead::gitFolderFromLink(path, *link);
        if (!linked) return std::nullopt;
        folder = std::move(*linked);
    }
    auto head = readSmallText(std::filesystem::path(folder) / GitHead::headFile);
    if (!head) return std::nullopt;
    return GitHead::branchFromHead(*head);
}

}  // namespace orvane
