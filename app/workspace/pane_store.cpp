/*
 * Binds the pane view's callbacks to the application store, so a pane reaches the store only
 * through the functions it is given. One function fills the callback set with lambdas that forward
 * to the store, and the other returns a factory that gives each leaf a pane with its own set. The
 * lambdas hold the store by address, so it must outlive every pane and the factory.
 */
#include "app/workspace/pane_store.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "app/store/app_store.hpp"

namespace orvane {

PaneStore paneStoreFor(AppStore& store) {
    PaneStore p;
    AppStore* s = &store;
    p.sessionWithID = [s](const Uuid& id) { return s->sessionWithID(id); };
    p.focusedLeaf = [s](const Uuid& project) { return s->focusedLeafOfProject(project); };
    p.leafCount = [s](const Uuid& project) { return static_cast<int>(s->layoutForProject(project).leafIDs().size()); };
    p.searchingSessionID = [s] { return s->searchingSessionID(); };
    p.closeSearch = [s] { s->setSearchingSessionID(std::nullopt); };
    p.selectedSessionID = [s] { return s->selectedSessionID(); };
    p.focusPane = [s](const Uuid& leaf, const Uuid& project) { s->focusPane(leaf, project); };
    p.openLauncherFor = [s](const Uuid& project, const Uuid& leaf) {
        // The target pane is recorded before the launcher is shown, so it is already known when
        // the sheet hands over its request.
        s->setPendingPane(AppStore::PendingPane{project, leaf});
        s->setPanelShown(AppStore::Panel::launcher, true);
    };
    p.dropSessionOnPane = [s](const Uuid& session, const Uuid& leaf, PaneDropZone zone, const Uuid& project) {
        s->dropSessionOnPane(session, leaf, zone, project);
    };
    p.splitPane = [s](const Uuid& leaf, PaneAxis axis, const Uuid& project) { s->splitPane(leaf, axis, project); };
    p.closePane = [s](const Uuid& leaf, const Uuid& project) { s->closePane(leaf, project); };
    p.closePaneAndSession = [s](const Uuid& leaf, const Uuid& project) { s->closePaneAndSession(leaf, project); };
    p.closeSession = [s](const Uuid& session) { s->closeSession(session); };
    p.hideFromPane = [s](const Uuid& leaf, const Uuid& project) { s->hideSessionFromPane(leaf, project); };
    // The store keeps no dragged project yet: the sidebar that sets one does not exist.
    p.clearDraggingProject = [] {};
    p.projectName = [&store](const Uuid& id) {
        // An id the store does not know yields an empty name rather than a null dereference.
        const Project* project = store.projectWithID(id);
        return project ? project->name : std::string();
    };
    p.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    return p;
}

PaneLeafFactory paneLeafFactory(AppStore& store) {
    return [&store](const Uuid& projectID, const PaneNode& node, QWidget* parent) -> QWidget* {
        const PaneNode::Leaf* leaf = node.asLeaf();
        // A split node yields null, for which PaneTreeView::place substitutes a plain widget.
        if (!leaf) return nullptr;
        auto* pane = new PaneView(paneStoreFor(store), projectID, *leaf, parent);
        // With the pane as receiver, Qt drops the connection when the pane is deleted.
        QObject::connect(&store, &AppStore::changed, pane, &PaneView::scheduleRefresh);
        return pane;
    };
}

}  // namespace orvane
