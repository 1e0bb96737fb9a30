/*
 * Measures the live widgets and hands the numbers to plain helpers that judge overlap or overflow
 * and word the report lines, which then go to the output callback. The container looks start at
 * the content root found through the window callback, while the session looks go from a session to
 * its host and on to the terminal view. Nothing is kept between calls, so a result describes the
 * widgets as they stand at that moment.
 */
#include "app/shell/self_test_checks.hpp"

#include <QWidget>

#include <signal.h>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/shell/layout_walk.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "core/shell/self_test_lines.hpp"

namespace orvane {

namespace LI = LayoutWalk;

namespace {

// Null when the session has no host. Callers test only the returned view, which also covers a host
// that has none to give.
TerminalView* terminalOf(const SessionController& session) {
    const TerminalHost* host = TerminalHost::find(session);
    return host != nullptr ? host->terminalView() : nullptr;
}

// QWidget::window() returns the widget itself when it has no parent, so a view taken out of its
// pane counts as outside. Visibility plays no part: a view in a hidden window still passes.
bool inAWindow(const QWidget& widget) { return widget.window() != &widget; }

}  // namespace

SelfTestChecks::SelfTestChecks(std::function<QWidget*()> window, Output output)
    : window_(std::move(window)), output_(std::move(output)) {}

// An unset callback is treated like one that returns no window: contentRoot receives null either
// way.
QWidget* SelfTestChecks::root() const { return LI::contentRoot(window_ ? window_() : nullptr); }

bool SelfTestChecks::attached(const SessionController& session) {
    const TerminalView* view = terminalOf(session);
    return view != nullptr && inAWindow(*view);
}

void SelfTestChecks::check(std::string_view label, bool ok) const { output_(checkLine(label, ok)); }

void SelfTestChecks::dumpState(const AppStore& store, const Uuid& projectID, SessionController* session,
                               std::string_view label) const {
    const PaneNode layout = store.layoutForProject(projectID);
    SessionStateDump dump;
    dump.label = std::string(label);
    dump.leaves = layout.leafIDs().size();
    dump.sessionsInLayout = layout.sessionIDs().size();
    // Not narrowed to projectID, unlike the two counts above, so it may be larger than they
    // suggest.
    dump.storeSessions = store.sessions().size();
    if (session != nullptr) {
        dump.status = session->status();
        // A missing process id becomes 0 and is reported as not alive. Signal 0 delivers nothing
        // and only tests for the pid, so a child that has exited but is not yet reaped still reads
        // as alive.
        dump.pid = static_cast<std::int32_t>(session->engine().processId().value_or(0));
        // No probe for 0 or below: those name process groups.
        dump.processAlive = dump.pid >= 1 && ::kill(dump.pid, 0) == 0;
        if (const TerminalView* view = terminalOf(*session)) {
            if (const QWidget* parent = view->parentWidget()) dump.superviewType = LI::typeName(*parent);
            dump.inWindow = inAWindow(*view);
            dump.terminalFrame = LI::frame(*view);
        }
    }
    for (const std::string& line : stateDumpLines(dump)) output_(line);
}

std::vector<SelfTestChecks::ContainerRecord> SelfTestChecks::visibleContainerFrames() const {
    std::vector<ContainerRecord> records;
    for (TerminalContainerView* container : LI::containers(root())) {
        // A container under a hidden ancestor is still in the window, and would be counted as
        // overlapping whatever is shown in its place.
        if (!container->isInWindow() || LI::isHiddenOrHasHiddenAncestor(*container)) continue;
        records.push_back({LI::address(*container), LI::inWindow(*container)});
        const LayoutRect bounds = LI::bounds(*container);
        for (const QWidget* sub : LI::subviews(*container)) {
            // Information only: the container is recorded all the same, and the line changes no
            // verdict.
            if (LI::frame(*sub) != bounds) output_(deriveLine(LI::typeName(*sub), LI::frame(*sub), bounds));
        }
    }
    return records;
}

bool SelfTestChecks::noOverlap(std::string_view label) const {
    const std::vector<ContainerRecord> records = visibleContainerFrames();
    std::vector<LayoutRect> rects;
    for (const ContainerRecord& r : records) rects.push_back(r.rect);
    // The pairs are indices into rects, which has the order of records, so a pair of 1 and 2 names
    // the second and third container. Filtering one list without the other would put wrong names
    // in the report.
    const std::vector<OverlapPair> pairs = overlappingPairs(rects);
    for (const OverlapPair& p : pairs) {
        output_(overlapLine(label, records[p.first].name, records[p.first].rect, records[p.second].name,
                            records[p.second].rect, p.shared));
    }
    return pairs.empty();
}

bool SelfTestChecks::containersHealthy(std::string_view label) const {
    QWidget* content = root();
    if (content == nullptr) return false;
    bool healthy = true;
    for (TerminalContainerView* container : LI::containers(content)) {
        if (!container->isInWindow()) continue;
        std::size_t terminals = 0;
        for (const QWidget* sub : LI::subviews(*container)) terminals += LI::isTerminalView(*sub) ? 1 : 0;
        // Both an empty container and one with two terminals fail. The loop goes on after a
        // failure, so one call reports each bad container.
        if (terminals != 1) {
            output_(containerLine(label, terminals, LI::frame(*container)));
            healthy = false;
        }
    }
    return healthy;
}

bool SelfTestChecks::clipIntact(std::string_view label) const {
    QWidget* content = root();
    if (content == nullptr) return false;
    // Qt clips every child to its parent, so only an oversized subview can
    // spill out of its pane.
    bool intact = true;
    for (TerminalContainerView* container : LI::containers(content)) {
        if (!container->isInWindow()) continue;
        const LayoutRect bounds = LI::bounds(*container);
        for (const QWidget* sub : LI::subviews(*container)) {
            const LayoutRect f = LI::frame(*sub);
            // Only sizes go in, so an offset is not noticed here. A 400 by 300 subview placed 20
            // pixels low in a container of that size passes, though visibleContainerFrames writes
            // a line for it if the container is visible.
            if (overflowsBounds({f.width, f.height}, {bounds.width, bounds.height})) {
                output_(clipOverflowLine(label, LI::typeName(*sub), f, bounds));
                intact = false;
            }
        }
    }
    return intact;
}

void SelfTestChecks::dumpContainers() const {
    // No filter here: containers that are hidden or outside the window are listed too, which can
    // explain one the other looks passed over.
    for (TerminalContainerView* container : LI::containers(root())) {
        std::vector<std::string> types;
        for (const QWidget* sub : LI::subviews(*container)) types.push_back(LI::typeName(*sub));
        output_(dumpContainerLine(LI::address(*container), LI::inWindow(*container),
                                  LI::isHiddenOrHasHiddenAncestor(*container), types));
    }
}

}  // namespace orvane
