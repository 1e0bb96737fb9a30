/*
 * Drives the real store and window through scripted scenarios and a seeded random run, then ends
 * the process. run() is one coroutine that changes the store, pauses so the event loop can lay out
 * and start shells, and then checks the result. The scenarios run in the order A to F, H, I, J, G
 * and share the project p1_ and its session s1_, so each must leave s1_ alive for the next. The
 * exit code is 2 for an abort, 3 when the random run ends on a lasting layout failure and 0
 * otherwise; scenario results are told by the checks.
 */
#include "app/shell/self_test.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

#include "app/sessions/login_env.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "core/model/pane_drop_zone.hpp"
#include "core/model/pane_node.hpp"
#include "core/shell/fuzz_operations.hpp"
#include "core/shell/self_test_lines.hpp"

namespace orvane {

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty text. The view points into the
// environment itself, so it holds only while that variable is not changed.
std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

// The leaf gets a new random id on each call, so ids remembered from an earlier layout do not
// match it.
PaneNode singleEmptyLeaf() { return PaneNode::Leaf{Uuid::random(), std::nullopt}; }

PaneNode presetTree(FuzzPreset preset) {
    switch (preset) {
        case FuzzPreset::singleEmptyLeaf: return singleEmptyLeaf();
        case FuzzPreset::twoColumns: return PaneNode::twoColumns();
        case FuzzPreset::twoRows: return PaneNode::twoRows();
        case FuzzPreset::onePlusTwo: return PaneNode::onePlusTwo();
        case FuzzPreset::grid: return PaneNode::grid();
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new preset is not handled.
    return singleEmptyLeaf();
}

// Can still be null when the platform has no screen at all, so the result has to be tested before
// its geometry is read.
QScreen* screenOf(const QWidget& window) {
    QScreen* screen = window.screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The shell loop that keeps a terminal busy redrawing 40 full lines.
constexpr std::string_view noisyLoop =
    "while true; do printf '\\e[H'; for i in {1..40}; do printf '\\e[K'; printf '#%.0s' {1..220}; "
    "printf '\\n'; done; sleep 0.03; done";

// Set once and not reset, so a second call of runIfRequested() in the same process starts nothing.
bool started = false;

}  // namespace

// The window owns the test as its QObject parent, which keeps the members alive while the detached
// coroutine uses them. Nobody waits for the task: run() ends the process itself through finish().
void SelfTest::runIfRequested(AppStore& store, QWidget& window) {
    if (started || !diagnosticSwitchOn(environmentValue("ORVANE_SELFTEST"))) return;
    started = true;
    auto* test = new SelfTest(store, window);
    test->run().startDetached();
}

// The checks get the window through a QPointer, so they see null and not a dangling pointer once
// it is gone. Their lines go through say(), in order with the test's own.
SelfTest::SelfTest(AppStore& store, QWidget& window)
    : QObject(&window),
      store_(store),
      window_(window),
      checks_([w = QPointer<QWidget>(&window)]() -> QWidget* { return w.data(); },
              [this](const std::string& line) { say(line); }) {}

void SelfTest::say(const std::string& line) const {
    // Flushed at once, so the lines stay in order with anything else the
    // process prints and are all out when it ends.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Does not return, since finish() ends the process. The callers rely on this: they dereference an
// optional right after the test that aborts on an empty one.
void SelfTest::abortRun(std::string_view line) {
    say(std::string(line));
    finish(2);
}

// _Exit runs no destructors and no atexit handlers and need not flush stdio, so everything that
// must survive is written out by hand first. It also means that the coroutine calling this is not
// unwound.
void SelfTest::finish(int exitCode) {
    // What the store changed is on disk before the process goes.
    store_.flushSaves();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

// Needs base_ to be set. An error in making the folder is ignored here, and the store's answer
// decides whether there is a project.
std::optional<Uuid> SelfTest::addProject(const std::string& folderName) {
    const std::filesystem::path folder = base_ / folderName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::optional<Project> project = store_.addProject(folder.string());
    if (!project) return std::nullopt;
    return project->id;
}

SessionController* SelfTest::start(const Uuid& projectID, std::string title, SessionKind kind,
                                   std::optional<std::string> command) {
    const Project* project = store_.projectWithID(projectID);
    if (project == nullptr) return nullptr;
    // projectWithID() returns a pointer to the store's project. The copy stays valid even if
    // starting a session changes what that pointer refers to.
    const Project copy = *project;
    return store_.startSession(kind, copy, std::move(command), std::move(title));
}

// An empty result means that the session is in no pane of its own project's layout. The scenarios
// use this to tell a hidden session from a shown one, whether or not its process runs.
std::optional<Uuid> SelfTest::leafOf(const SessionController* session) const {
    if (session == nullptr) return std::nullopt;
    return store_.layoutForProject(session->projectID()).leafIDOfSession(session->id());
}

std::optional<Uuid> SelfTest::firstEmptyLeaf(const Uuid& projectID) const {
    return store_.layoutForProject(projectID).firstEmptyLeafID();
}

// Empty when the whole layout is a single leaf. The tree is held in a local because asSplit()
// returns a pointer, which must not outlive it.
std::optional<Uuid> SelfTest::rootSplit(const Uuid& projectID) const {
    const PaneNode layout = store_.layoutForProject(projectID);
    if (const PaneNode::Split* root = layout.asSplit()) return root->id;
    return std::nullopt;
}

std::size_t SelfTest::leafCount(const Uuid& projectID) const {
    return store_.layoutForProject(projectID).leafIDs().size();
}

// Whatever has not ended counts as alive, including a session that is idle or waiting for an
// answer. A QPointer cleared by the session's deletion arrives as null and reads as not alive.
bool SelfTest::alive(const SessionController* session) {
    if (session == nullptr) return false;
    switch (session->status().which()) {
        case SessionStatus::Case::ready:
        case SessionStatus::Case::working:
        case SessionStatus::Case::waiting:
        case SessionStatus::Case::idle: return true;
        case SessionStatus::Case::done:
        case SessionStatus::Case::failed: return false;
    }
    return false;
}

bool SelfTest::attached(const SessionController* session) {
    return session != nullptr && SelfTestChecks::attached(*session);
}

void SelfTest::dump(std::string_view label) const { checks_.dumpState(store_, p1_, s1_.data(), label); }

void SelfTest::pendTo(const Uuid& projectID, const std::optional<Uuid>& leaf) {
    if (leaf) store_.setPendingPane(AppStore::PendingPane{projectID, *leaf});
}

void SelfTest::setFrame(const QRect& frame) {
    // A frame is the normal state's: a maximised window would keep its size.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Takes away just the two bits and keeps the others, such as the active state.
        window_.setWindowState(window_.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    window_.setGeometry(frame);
}

// Toggles between maximised and normal, so the effect depends on the state the window was left in.
void SelfTest::zoom() {
    if (window_.isMaximized()) {
        window_.showNormal();
    } else {
        window_.showMaximized();
    }
}

// Anything may change during a pause. Sessions are therefore held in QPointers and tested again
// after it, and leaf ids are looked up afresh once the layout was replaced.
Task<bool> SelfTest::run() {
    co_await pause(2.0);
    say("[selftest] === START ===");

    // Inside a folder of our own: a fixed name in the shared temporary folder
    // could be another user's, who would then own a project's folder.
    std::string pattern = (QDir::tempPath() + QStringLiteral("/orvane-selftest-XXXXXX")).toStdString();
    // mkdtemp() creates the folder for this user alone and writes the chosen name over the X
    // characters, so afterwards pattern holds the real path. It needs a writable buffer, hence
    // data() of a std::string that is not const.
    if (::mkdtemp(pattern.data()) == nullptr) abortRun("[selftest] ABORT: pas de dossier temporaire");
    base_ = pattern;

    const std::optional<Uuid> p1 = addProject("ql-selftest");
    if (!p1) abortRun("[selftest] ABORT: pas de projet");
    p1_ = *p1;
    store_.selectProject(p1_);
    s1_ = start(p1_, "selftest");
    co_await pause(2.5);

    // --- A: closing an empty pane keeps the terminal.
    dump("après launch");
    checks_.check("terminal attaché après launch", attached(s1_));
    std::optional<Uuid> leaf = leafOf(s1_);
    if (!leaf) abortRun("[selftest] ABORT: pas de leaf pour la session");
    store_.splitPane(*leaf, PaneAxis::horizontal, p1_);
    co_await pause(1.5);
    dump("après split");
    // The split leaves the session in one half and gives the other half a new empty leaf, which is
    // the one to close.
    const std::optional<Uuid> empty = firstEmptyLeaf(p1_);
    if (!empty) abortRun("[selftest] ABORT: pas de leaf vide après split");
    store_.closePane(*empty, p1_);
    co_await pause(1.5);
    dump("après closePane(vide)");
    checks_.check("scénario A — terminal visible et session vivante après fermeture du pane vide",
                  attached(s1_) && alive(s1_));

    // --- B: a hidden session lives on and comes back.
    if (const auto l = leafOf(s1_)) store_.closePane(*l, p1_);
    co_await pause(1.5);
    dump("après closePane(session) → masquée");
    {
        // Signal 0 sends nothing and only asks whether the process exists. The fallback 0 must be
        // kept out by pid >= 1, because kill(0, 0) addresses the caller's own process group and
        // would succeed without any shell.
        const pid_t pid = s1_ ? s1_->engine().processId().value_or(0) : 0;
        checks_.check("scénario B — session masquée toujours vivante (process OK)",
                      alive(s1_) && pid >= 1 && ::kill(pid, 0) == 0);
    }
    {
        const auto& sessions = store_.sessions();
        const bool inStore = s1_ && std::any_of(sessions.begin(), sessions.end(), [&](const SessionController* s) {
                                 return s->id() == s1_->id();
                             });
        checks_.check("scénario B — session toujours dans le store", inStore);
    }
    // The session has no pane at this point, so selecting it has to give it one again; the check
    // after the pause looks for the terminal in it.
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(1.5);
    dump("après re-sélection");
    checks_.check("scénario B — terminal ré-attaché après re-sélection", attached(s1_));

    // --- C: grid and shrinking back.
    store_.applyLayout(PaneNode::grid(), p1_);
    co_await pause(1.5);
    dump("après grille 2×2");
    checks_.check("scénario C — terminal attaché en grille", attached(s1_));
    // The only pane, when empty, gives way to a new empty one: closing it
    // again would never end.
    for (int k = 1; leafCount(p1_) > 1; ++k) {
        const std::optional<Uuid> next = firstEmptyLeaf(p1_);
        // Several panes with none empty would otherwise loop for ever. With one terminal in the
        // 2×2 grid, the passes close three empty panes, #1 to #3, and the loop ends at one leaf.
        if (!next) break;
        store_.closePane(*next, p1_);
        co_await pause(1.0);
        dump("après fermeture pane vide #" + std::to_string(k));
        checks_.check("scénario C — terminal attaché après fermeture #" + std::to_string(k), attached(s1_));
    }
    checks_.check("scénario C — retour à un seul pane", leafCount(p1_) == 1);

    // --- D: login environment and a service session.
    const LoginEnvironment& login = store_.loginEnvironment();
    if (!login.captured()) {
        // The capture ends in its own time, and login is a reference, so each pass sees the
        // current result. It looks every half second, at most 20 times, and counts only the
        // nominal pauses.
        for (double elapsed = 0; !login.captured() && elapsed < 10.0;) {
            co_await pause(0.5);
            elapsed += 0.5;
        }
    }
    checks_.check("scénario D — environnement de login capturé", login.captured().has_value());
    // Nothing listens on the port: the command only prints a line that names it, so 9876 can come
    // from the output alone. The sleep keeps the process alive for the checks two seconds later.
    QPointer<SessionController> svc =
        start(p1_, "svc", SessionKind::service, std::string("echo listening on localhost:9876; sleep 60"));
    co_await pause(2.0);
    checks_.check("scénario D — session service vivante (fast path)", alive(svc));
    checks_.check("scénario D — port détecté via prescan octets", svc && svc->detectedPort() == 9876);
    if (svc) store_.closeSession(svc->id());
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(1.0);

    // --- E: two terminals through window sizes, fractions and presets.
    leaf = leafOf(s1_);
    if (!leaf) abortRun("[selftest] ABORT: pas de leaf scénario E");
    store_.splitPane(*leaf, PaneAxis::horizontal, p1_);
    co_await pause(0.8);
    // Aims the second session at the new empty half, so that it stands beside the first and does
    // not take its pane.
    pendTo(p1_, firstEmptyLeaf(p1_));
    QPointer<SessionController> s2 = start(p1_, "selftest2");
    co_await pause(2.0);
    checks_.check("scénario E — deux terminaux attachés", attached(s1_) && attached(s2));
    checks_.check("scénario E — pas de chevauchement initial", checks_.noOverlap("initial"));
    // Put back at the end of the scenario, so the later ones run at the size the window had
    // before.
    const QRect savedFrame = window_.geometry();
    if (QScreen* screen = screenOf(window_)) {
        // The available area leaves out panels and docks, so the large frame below is one the
        // desktop has room for.
        const QRect visible = screen->availableGeometry();
        setFrame(QRect(visible.x() + 40, visible.y() + 40, 980, 620));
        co_await pause(0.8);
        checks_.check("scénario E — pas de chevauchement après réduction fenêtre", checks_.noOverlap("réduction"));
        setFrame(visible);
        co_await pause(0.8);
        checks_.check("scénario E — pas de chevauchement après maximisation", checks_.noOverlap("maximisation"));
        // setFrame() has just left the window in its normal state, so this maximises it. The
        // setFrame(savedFrame) further down takes that state away again before it sets the size.
        zoom();
        co_await pause(0.8);
        checks_.check("scénario E — pas de chevauchement après performZoom", checks_.noOverlap("zoom"));
    }
    if (const std::optional<Uuid> root = rootSplit(p1_)) {
        // New fractions do not replace the split, so one id serves both calls. Each list has one
        // share for each of the two children, adding up to 1.
        const Uuid rootID = *root;
        store_.setSplitFractions(rootID, {0.85, 0.15}, p1_);
        co_await pause(0.8);
        checks_.check("scénario E — pas de chevauchement fractions 85/15", checks_.noOverlap("fractions 85/15"));
        store_.setSplitFractions(rootID, {0.15, 0.85}, p1_);
        co_await pause(0.8);
        checks_.check("scénario E — pas de chevauchement fractions 15/85", checks_.noOverlap("fractions 15/85"));
    }
    const std::pair<const char*, PaneNode (*)(const PaneNode::IdSource&)> presets[] = {
        {"grille", &PaneNode::grid},
        {"1+2", &PaneNode::onePlusTwo},
        {"2 lignes", &PaneNode::twoRows},
        {"2 colonnes", &PaneNode::twoColumns},
    };
    // Runs from four panes down to two, so even the smallest preset has a leaf for each of the two
    // sessions.
    for (const auto& preset : presets) {
        // A pointer to a function carries no default arguments, so the id source is passed
        // outright, as an empty one.
        store_.applyLayout(preset.second({}), p1_);
        co_await pause(1.0);
        checks_.check(std::string("scénario E — pas de chevauchement preset ") + preset.first,
                      checks_.noOverlap(std::string("preset ") + preset.first));
    }
    if (const auto free = firstEmptyLeaf(p1_); free && s1_) {
        store_.moveSessionToPane(s1_->id(), *free, p1_);
        co_await pause(1.0);
        checks_.check("scénario E — pas de chevauchement après moveSession", checks_.noOverlap("moveSession"));
    }
    setFrame(savedFrame);
    if (s2) store_.closeSession(s2->id());
    co_await pause(1.0);
    // Two columns for the one session left: the second column is the empty leaf that scenario F
    // aims its new session at.
    store_.applyLayout(PaneNode::twoColumns(), p1_);
    co_await pause(0.8);
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(0.8);

    // --- F: closing an occupied pane and replacing a session.
    pendTo(p1_, firstEmptyLeaf(p1_));
    QPointer<SessionController> s3 = start(p1_, "selftest3");
    co_await pause(2.0);
    // Judged before anything is closed, so a fault found later in this scenario can be told from
    // one that was there at the start.
    checks_.check("scénario F — état initial sain",
                  checks_.noOverlap("F initial") && checks_.containersHealthy("F initial"));
    // Unlike in scenario A the closed pane holds a terminal, so its view has to leave the window
    // while the session goes on in the background.
    if (const auto l = leafOf(s3)) store_.closePane(*l, p1_);
    co_await pause(1.2);
    checks_.check("scénario F — pas de chevauchement après fermeture pane occupé", checks_.noOverlap("close occupé"));
    checks_.check("scénario F — conteneurs sains après fermeture pane occupé",
                  checks_.containersHealthy("close occupé"));
    checks_.check("scénario F — terminal de la session masquée détaché", !attached(s3));
    // Only the pane of the first session is left, so bringing this one back has to displace the
    // other.
    if (s3) store_.selectSession(s3->id());
    co_await pause(1.2);
    checks_.check("scénario F — pas de chevauchement après remplacement de session", checks_.noOverlap("remplacement"));
    checks_.check("scénario F — conteneurs sains après remplacement", checks_.containersHealthy("remplacement"));
    // Two outcomes pass: the first session's terminal is detached, or it still has a leaf in the
    // layout. What fails is a terminal attached to the window with no pane of its own.
    checks_.check("scénario F — terminal displacé détaché",
                  !attached(s1_) || store_.layoutForProject(p1_).leafIDOfSession(s1_ ? s1_->id() : Uuid()));
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(1.2);
    checks_.check("scénario F — retour session 1 sain", checks_.noOverlap("retour") && checks_.containersHealthy("retour"));
    if (s3) store_.closeSession(s3->id());
    co_await pause(0.8);
    // Back to one pane with the first session in it, which is where scenario H starts splitting.
    store_.applyLayout(singleEmptyLeaf(), p1_);
    co_await pause(0.5);
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(0.5);

    // --- H: busy terminals during an extreme divider drag.
    if (s1_) s1_->engine().sendText(std::string(noisyLoop) + "\r");
    co_await pause(2.0);
    leaf = leafOf(s1_);
    if (!leaf) abortRun("[selftest] ABORT: leaf H introuvable");
    store_.splitPane(*leaf, PaneAxis::horizontal, p1_);
    co_await pause(0.6);
    pendTo(p1_, firstEmptyLeaf(p1_));
    // Runs the same loop as the command of the session, while the first session had it typed into
    // its shell with a carriage return. Both halves then redraw during the drag.
    QPointer<SessionController> noisy = start(p1_, "noisy", SessionKind::shell, std::string(noisyLoop));
    co_await pause(3.0);
    if (const std::optional<Uuid> root = rootSplit(p1_)) {
        const Uuid rootID = *root;
        store_.setSplitFractions(rootID, {0.52, 0.48}, p1_);
        // Imitates dragging the divider: from 0.52 the first share goes to 0.54, 0.56 and so on
        // every 40 ms, until position reaches 0.88 and the first pane has close to nine tenths.
        // The second share is always the rest to 1.
        for (double position = 0.5;;) {
            co_await pause(0.04);
            position += 0.02;
            if (position >= 0.88) break;
            store_.setSplitFractions(rootID, {position + 0.02, 1 - (position + 0.02)}, p1_);
        }
    }
    say("[selftest] H prêt pour capture");
    // The line above announces the moment for a screen capture; the pause holds the extreme layout
    // on screen, with both terminals still drawing, before it is judged.
    co_await pause(4.0);
    checks_.check("scénario H — pas de chevauchement après drag extrême (TUIs actifs)", checks_.noOverlap("H drag"));
    checks_.check("scénario H — clipping intact sur tous les conteneurs", checks_.clipIntact("H drag"));
    checks_.check("scénario H — conteneurs sains", checks_.containersHealthy("H drag"));
    // The byte 3 is Ctrl-C, which interrupts the loop and gives the shell its prompt back. This
    // session is used again later, so it is stopped and not closed like the other.
    if (s1_) s1_->engine().sendText("\x03");
    if (noisy) store_.closeSession(noisy->id());
    co_await pause(1.0);
    store_.applyLayout(singleEmptyLeaf(), p1_);
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(0.8);

    // --- I: two projects.
    const std::optional<Uuid> pi = addProject("ql-selftest-i");
    // A missing second project does not abort the run: the steps that need it are skipped, and the
    // checks that depend on it fail.
    if (pi) store_.selectProject(*pi);
    co_await pause(0.6);
    {
        // The new project has no session yet, so no selection is right too; only a selected
        // session of the first project fails.
        const SessionController* selected = store_.selectedSession();
        checks_.check("scénario I — la session sélectionnée suit le projet affiché",
                      selected == nullptr || selected->projectID() != p1_);
    }
    // A stale target in the other project must not pull the new session there.
    pendTo(p1_, leafOf(s1_));
    QPointer<SessionController> si = pi ? start(*pi, "selftestI") : nullptr;
    co_await pause(2.0);
    checks_.check("scénario I — nouvelle session dans le projet affiché", si && pi && si->projectID() == *pi);
    {
        const std::vector<Uuid> shown = store_.layoutForProject(p1_).sessionIDs();
        checks_.check("scénario I — terminal de l'autre projet toujours à l'écran",
                      s1_ && std::find(shown.begin(), shown.end(), s1_->id()) != shown.end());
    }
    // Drops the stale target, so the second session has no pane named for it and the store has to
    // open one.
    store_.setPendingPane(std::nullopt);
    QPointer<SessionController> si2 = pi ? start(*pi, "selftestI2") : nullptr;
    co_await pause(2.0);
    {
        const PaneNode layout = pi ? store_.layoutForProject(*pi) : singleEmptyLeaf();
        const std::vector<Uuid> shown = layout.sessionIDs();
        auto lists = [&](const SessionController* s) {
            return s != nullptr && std::find(shown.begin(), shown.end(), s->id()) != shown.end();
        };
        checks_.check("scénario I — « + » ouvre un pane de plus", layout.leafIDs().size() == 2);
        checks_.check("scénario I — les deux sessions restent à l'écran", lists(si) && lists(si2));
        checks_.check("scénario I — pas de chevauchement après ouverture auto", checks_.noOverlap("I auto-split"));
    }
    // Names a session of the first project and a pane of the second. The store must refuse the
    // move, so the second layout may not list the session afterwards.
    if (const auto target = leafOf(si); target && pi && s1_) {
        store_.moveSessionToPane(s1_->id(), *target, *pi);
        co_await pause(0.8);
        checks_.check("scénario I — drop inter-projets refusé",
                      !store_.layoutForProject(*pi).leafIDOfSession(s1_ ? s1_->id() : Uuid()));
    }
    // Removed before the first project is selected again, so that scenario J starts with neither
    // its panes nor its sessions.
    if (pi) store_.removeProject(*pi);
    store_.selectProject(p1_);
    co_await pause(1.0);

    // --- J: drop zones.
    const struct {
        const char* label;
        // The pointer's place (x, y) inside a pane of w by h. In a pane of 1200 by 800, x = 1188
        // is 12 from the right edge and gives trailing; y = 792 is 8 from the bottom and gives
        // bottom. At a width of 700 even x = 8 gives center, as the halves would be too narrow,
        // while y = 6 still gives top because the height allows it.
        double x, y, w, h;
        PaneDropZone zone;
    } zones[] = {
        {"scénario J : bord gauche visé", 12, 400, 1200, 800, PaneDropZone::leading},
        {"scénario J : bord droit visé", 1188, 400, 1200, 800, PaneDropZone::trailing},
        {"scénario J : bord haut visé", 600, 8, 1200, 800, PaneDropZone::top},
        {"scénario J : bord bas visé", 600, 792, 1200, 800, PaneDropZone::bottom},
        {"scénario J : centre visé au milieu", 600, 400, 1200, 800, PaneDropZone::center},
        {"scénario J : split horizontal refusé sous le plancher", 8, 400, 700, 800, PaneDropZone::center},
        {"scénario J : axe vertical toujours actif sur un pane étroit", 350, 6, 700, 800, PaneDropZone::top},
    };
    for (const auto& z : zones) checks_.check(z.label, hitTestDropZone(z.x, z.y, z.w, z.h) == z.zone);
    store_.applyLayout(singleEmptyLeaf(), p1_);
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(1.0);
    QPointer<SessionController> sj = start(p1_, "selftestJ");
    co_await pause(2.0);
    // Hides the second terminal without ending it, so the first drop brings in a session from the
    // background and not one already on screen.
    if (const auto l = leafOf(sj)) store_.closePane(*l, p1_);
    co_await pause(1.2);
    leaf = leafOf(s1_);
    if (!leaf) abortRun("[selftest] ABORT: pas de leaf scénario J");
    // Both ids are fixed here so that the expected orders below can be written as plain lists,
    // even if a session should go away during a pause.
    const Uuid s1ID = s1_ ? s1_->id() : Uuid();
    const Uuid sjID = sj ? sj->id() : Uuid();
    // Reads the layout anew at each call, so every check sees the state after the latest drop. The
    // order of the ids is that of the panes.
    auto sessionsInLayout = [&] { return store_.layoutForProject(p1_).sessionIDs(); };
    checks_.check("scénario J : départ à un seul pane", leafCount(p1_) == 1);
    {
        const std::vector<Uuid> shown = sessionsInLayout();
        checks_.check("scénario J : le second terminal est bien en arrière-plan",
                      std::find(shown.begin(), shown.end(), sjID) == shown.end());
    }
    // The session has no pane yet, so a drop on an edge has to split the target: one leaf becomes
    // two, with the dropped session second.
    store_.dropSessionOnPane(sjID, *leaf, PaneDropZone::trailing, p1_);
    co_await pause(1.5);
    checks_.check("scénario J : le drop sur un bord a splitté", leafCount(p1_) == 2);
    checks_.check("scénario J : la session en place n'a pas été évincée", leafOf(s1_).has_value());
    checks_.check("scénario J : le terminal déposé est à l'écran", leafOf(sj).has_value());
    checks_.check("scénario J : inséré à droite, dans l'ordre demandé", sessionsInLayout() == std::vector{s1ID, sjID});
    checks_.check("scénario J : les deux terminaux sont attachés", attached(s1_) && attached(sj));
    checks_.check("scénario J : pas de chevauchement après insertion", checks_.noOverlap("J insert"));
    if (const auto l = leafOf(s1_)) {
        // Now the dropped session is already on screen, so its old pane must go as the new one is
        // made: still two leaves, none empty, and the order turns from s1, sj to sj, s1.
        store_.dropSessionOnPane(sjID, *l, PaneDropZone::leading, p1_);
        co_await pause(1.5);
        checks_.check("scénario J : déplacement à l'écran sans pane en plus", leafCount(p1_) == 2);
        checks_.check("scénario J : ordre inversé après un drop à gauche",
                      sessionsInLayout() == std::vector{sjID, s1ID});
        checks_.check("scénario J : aucun pane vide orphelin", !firstEmptyLeaf(p1_).has_value());
        checks_.check("scénario J : pas de chevauchement après déplacement", checks_.noOverlap("J move"));
    }
    if (const auto l = leafOf(s1_)) {
        // A drop in the middle makes no pane. The two sessions change places, which brings the
        // order from sj, s1 back to s1, sj.
        store_.dropSessionOnPane(sjID, *l, PaneDropZone::center, p1_);
        co_await pause(1.2);
        checks_.check("scénario J : drop au centre, échange, toujours deux panes",
                      leafCount(p1_) == 2 && sessionsInLayout() == std::vector{s1ID, sjID});
        checks_.check("scénario J : pas de chevauchement après échange", checks_.noOverlap("J center"));
    }
    if (sj) store_.closeSession(sjID);
    co_await pause(1.0);
    store_.applyLayout(singleEmptyLeaf(), p1_);
    if (s1_) store_.selectSession(s1_->id());
    co_await pause(0.8);

    // --- G: the seeded random run.
    const FuzzResult fuzz = co_await runFuzz(p1_);

    // Both projects go before the folder tree that holds them is deleted, so no session is left
    // working in it.
    store_.removeProject(p1_);
    store_.removeProject(fuzz.project);
    say("[selftest] === END ===");
    // Its sessions are closed; nothing of ours is left in it.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
    finish(fuzz.completed ? 0 : 3);
    // finish() does not return; this only gives the Task<bool> its value in form.
    co_return false;
}

// Each round takes a snapshot of the store, lets nextFuzzStep() choose an operation from it,
// carries that out and judges the geometry. The seed is printed before the first step, so that a
// run can be started again with the same one.
Task<SelfTest::FuzzResult> SelfTest::runFuzz(Uuid mainProject) {
    const std::uint64_t seed = fuzzSeedFrom(environmentValue("ORVANE_FUZZ_SEED"));
    const std::int64_t count = fuzzCountFrom(environmentValue("ORVANE_FUZZ_OPS"));
    FuzzGenerator generator(seed);
    const Uuid pf = addProject("ql-selftest-2").value_or(Uuid());
    store_.selectProject(pf);
    say(fuzzSeedLine(seed, count));

    std::vector<std::string> history;
    bool completed = true;
    for (std::int64_t i = 0; i < count; ++i) {
        const Project* selected = store_.selectedProject();
        // With no project selected the step acts on the main project, so current names a project
        // in every round.
        const Uuid current = selected != nullptr ? selected->id : mainProject;
        const PaneNode layout = store_.layoutForProject(current);
        FuzzSnapshot snapshot;
        snapshot.leaves = layout.leafIDs();
        snapshot.firstEmptyLeaf = layout.firstEmptyLeafID();
        // With a single pane there is no root split, and both fields keep their defaults. The
        // child count tells how many shares a change of fractions needs.
        if (const PaneNode::Split* root = layout.asSplit()) {
            snapshot.rootSplit = root->id;
            snapshot.rootChildCount = root->children.size();
        }
        for (const SessionController* s : store_.sessions()) {
            // Both lists are needed: the store also holds sessions whose process has ended, and
            // those belong only in the first.
            snapshot.sessions.push_back(s->id());
            if (alive(s)) snapshot.aliveSessions.push_back(s->id());
        }
        snapshot.radarShown = store_.isPanelShown(AppStore::Panel::discover);
        snapshot.currentIsMainProject = current == mainProject;
        QScreen* screen = screenOf(window_);
        snapshot.hasWindow = true;
        // The resize case below uses the screen without testing it, so nextFuzzStep() must not
        // return an acting resize when this is false.
        snapshot.hasScreen = screen != nullptr;

        const FuzzStep step = nextFuzzStep(generator, snapshot, i);
        // A step that does not act changes nothing, but it is still recorded, waited for and
        // judged, so the numbering keeps pace with the generator.
        if (step.acts) {
            switch (step.operation) {
                case FuzzOperation::split: store_.splitPane(step.leaf, step.axis, current); break;
                case FuzzOperation::closePane: store_.closePane(step.leaf, current); break;
                case FuzzOperation::preset: store_.applyLayout(presetTree(step.preset), current); break;
                case FuzzOperation::select: store_.selectSession(step.session); break;
                case FuzzOperation::launch:
                    pendTo(current, step.pendingLeaf);
                    start(current, step.title);
                    break;
                case FuzzOperation::closeSession: store_.closeSession(step.session); break;
                // Here step.leaf carries the id of a split and not of a leaf, because
                // setSplitFractions() looks for the split whose shares it sets.
                case FuzzOperation::fractions: store_.setSplitFractions(step.leaf, step.fractions, current); break;
                case FuzzOperation::radar: store_.setPanelShown(AppStore::Panel::discover, step.turnOn); break;
                case FuzzOperation::switchProject: store_.selectProject(step.turnOn ? mainProject : pf); break;
                case FuzzOperation::resize: {
                    const QRect visible = screen->availableGeometry();
                    setFrame(QRect(visible.x() + 20, visible.y() + 20, step.width, step.height));
                    break;
                }
                case FuzzOperation::zoom: zoom(); break;
                case FuzzOperation::moveSession: store_.moveSessionToPane(step.session, step.leaf, current); break;
                case FuzzOperation::insertSession:
                    store_.dropSessionOnPane(step.session, step.leaf, step.zone, current);
                    break;
            }
        }
        // Recorded before the geometry is judged, so the history printed on a failure includes the
        // step that led to it.
        history.push_back(fuzzHistoryEntry(i, step.label));
        co_await pause(0.35);

        // The Radar covers the workspace: its geometry is not judged then.
        if (store_.isPanelShown(AppStore::Panel::discover)) continue;
        // The step's label and number go into the name, so a line from the checks can be traced to
        // its step. A step made under the Radar is judged only through the first later one that
        // leaves it hidden.
        const std::string name = "fuzz " + step.label + " #" + std::to_string(i);
        if (checks_.noOverlap(name) && checks_.containersHealthy(name)) continue;
        // A layout may still be settling after the 0.35 seconds, so a failure gets one more second
        // and a second look. If that passes, it is noted as a glitch and the run goes on; if not,
        // the history and the containers are printed and the run stops.
        co_await pause(1.0);
        const std::string again = "recheck #" + std::to_string(i);
        if (checks_.noOverlap(again) && checks_.containersHealthy(again)) {
            say(fuzzGlitchLine(i, step.label));
            continue;
        }
        say(fuzzPersistentFailureLine(history));
        checks_.dumpContainers();
        completed = false;
        break;
    }
    // The whole random run counts as one check, and glitches that went away do not fail it. With a
    // count of 0 the loop does not run and the check passes.
    checks_.check(fuzzSummaryLabel(count, seed), completed);
    co_return FuzzResult{pf, completed};
}

}  // namespace orvane
