// The sidebar: the app mark, the projects with their sessions, the rows
// that open the overlay panels and the bottom bar. Only the project list
// scrolls; the navigation section turns into a strip of icon tiles when the
// column is shorter than 940 points.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <set>
#include <vector>

#include "app/sidebar/project_section.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/sidebar/navigation.hpp"

class QDropEvent;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AppStore;
class LiveNumber;
class LiveQuotaWindows;
class NavRow;
class NavTile;
class ToolsManager;

// What the sidebar reads beyond the store; a null source shows its row's
// empty form.
struct SidebarSources {
    ToolsManager* tools = nullptr;
    LiveQuotaWindows* quotaWindows = nullptr;
    LiveNumber* weekHours = nullptr;
    LiveNumber* serverCount = nullptr;
    // The folder the user picked, none when cancelled; a directory dialog
    // when empty.
    std::function<std::optional<std::string>(QWidget* parent)> chooseFolder;
    // The wall clock when empty.
    std::function<Date()> now;
    // Where a drag dropped on a project header comes from; the drag
    // manager's source when empty (none for another program's drag).
    std::function<const QObject*(const QDropEvent& event)> dragSource;
};

class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppStore& store, SidebarSources sources, QWidget* parent = nullptr);
    ~SidebarView() override;

    // What tests and the window read.
    [[nodiscard]] const NavLayout& navLayout() const { return nav_; }
    [[nodiscard]] NavRow* navRow(NavItem item) const;
    [[nodiscard]] NavTile* navTile(NavItem item) const;
    [[nodiscard]] ProjectSection* section(const Uuid& projectID) const;
    // The sections top to bottom.
    [[nodiscard]] std::vector<Uuid> sectionOrder() const;
    // Hidden while there is no project.
    [[nodiscard]] QWidget* projectList() const { return list_; }
    [[nodiscard]] QToolButton* foldAllButton() const { return foldAll_; }
    [[nodiscard]] QToolButton* addProjectButton() const { return addProject_; }
    [[nodiscard]] QToolButton* settingsButton() const { return settings_; }
    [[nodiscard]] QToolButton* configButton() const { return config_; }
    [[nodiscard]] QToolButton* newSessionButton() const { return newSession_; }
    // "rectangle.expand.vertical" or "rectangle.compress.vertical".
    [[nodiscard]] const std::string& foldAllSymbol() const { return foldAllSymbol_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBottomBar();
    void refresh();
    void refreshProjects();
    void refreshNavigation();
    void rebuildNavigation();
    void refreshLiveRows();
    void refreshSessionProject(const Uuid& sessionID);
    // Builds the sections on screen and a screen's height either side; the
    // window's screen stands in for a list not laid out yet.
    void buildSectionsInView();
    // The placeholders' heights, from a section built for a project
    // without sessions; false when there is none to build.
    bool measurePlaceholder();
    [[nodiscard]] std::set<Uuid> projectsWithSessions() const;
    // The built sections in order, each run of sections not built between
    // them one gap of their height.
    void placeList();
    // Each section's height in the list, as built or as its placeholder.
    [[nodiscard]] std::vector<int> sectionHeights() const;
    void addProjectFromChooser();
    void toggle(NavItem item);
    [[nodiscard]] Date now() const;

    AppStore& store_;
    SidebarSources sources_;
    // The measured height; 1000 until the first layout, so the first look
    // is the full rows.
    double height_ = 1000;
    NavLayout nav_;
    bool navBuilt_ = false;

    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    QWidget* heading_;
    QToolButton* foldAll_;
    std::string foldAllSymbol_;
    std::map<Uuid, ProjectSection*> sections_;
    SectionPlaceholder placeholder_;
    bool placeholderMeasured_ = false;
    // While sections are built in a batch the list is placed once, after.
    bool batching_ = false;
    // What the list holds after its heading: a section, or a gap's height.
    std::vector<std::pair<ProjectSection*, int>> placed_;
    std::vector<Uuid> order_;
    // The sections of order_, and whether each project is folded.
    std::vector<ProjectSection*> ordered_;
    std::vector<bool> folded_;
    // Holds the sections not built yet, out of the list's own children: a
    // paint or a layout of the list walks only what is on it.
    QWidget* unbuilt_;

    QWidget* navSection_;
    QVBoxLayout* navColumn_;
    std::map<NavItem, NavRow*> rows_;
    std::map<NavItem, NavTile*> tiles_;

    QToolButton* addProject_;
    QToolButton* settings_;
    QToolButton* config_;
    QToolButton* newSession_;
};

}  // namespace orvane
