// The Radar screen: a title over the freshness line, the search field and
// the close button; the tab bar with refresh; and the Ecosystem, News and
// Skills tabs. It owns no data: it shows what the three services publish
// and asks them through its controller.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/radar/discover_controller.hpp"
#include "app/radar/repo_card.hpp"
#include "app/radar/skill_card.hpp"
#include "app/ui/panel_frame.hpp"
#include "core/radar/skills_hub.hpp"

// Forward declarations are enough here because the header handles these widgets only through
// pointers. Code that calls their methods needs the real Qt headers.
class QAbstractButton;
class QLineEdit;

namespace orvane {

class AppStore;
class RadarImages;

namespace radar {
class Dimmer;
class FilterChip;
class SegmentedPills;
class NewsTeaser;
class NewsContent;
// This class and SkillsResults are named early because DiscoverView holds pointers to them, while
// their definitions follow it further down in this header.
class RepoResults;
class SkillsResults;
}  // namespace radar

// What the view is given at construction. The pointers are plain and start as null, so the struct
// keeps nothing alive: whoever fills it must keep the services and the images alive for as long as
// they are used.
struct DiscoverViewSources {
    DiscoverService::Service* discover = nullptr;
    NewsService::Service* news = nullptr;
    SkillsHubService::Service* hub = nullptr;
    RadarImages* images = nullptr;
    std::function<Date()> now;  // empty: the system clock
    // A field rather than a fixed constant, so a caller can pass another delay; left alone it is
    // the screen's own value in milliseconds.
    std::chrono::milliseconds searchDelay{DiscoverScreen::searchDelayMs};
    // Shows the install confirmation; true to run the command. Empty: the sheet.
    std::function<bool(const HubSkill& skill, const std::string& command, AuditVerdict verdict)> confirmInstall;
};

class DiscoverView : public ScrollingPanel {
    Q_OBJECT
public:
    // The store comes in by reference and has to outlive the view. The sources come in by value,
    // so a caller's later change to its own struct has no effect here.
    DiscoverView(AppStore& store, DiscoverViewSources sources, QWidget* parent = nullptr);

    // Dereferences the pointer without a check, so it relies on the constructor having set
    // controller_.
    [[nodiscard]] DiscoverController& controller() { return *controller_; }
    [[nodiscard]] QString subtitle() const;
    // Hands out the field itself. It starts as null, so the result is useful only once the search
    // field has been built; the other accessors that return a field directly work the same way.
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QAbstractButton* clearButton() const { return clear_; }
    [[nodiscard]] QAbstractButton* refreshButton() const { return refresh_; }
    [[nodiscard]] QAbstractButton* tabButton(DiscoverTab tab) const;
    [[nodiscard]] radar::FilterChip* categoryChip(RepoCategory category) const;
    [[nodiscard]] radar::FilterChip* hubChip(SkillsHubView view) const;
    [[nodiscard]] radar::FilterChip* modelChip(ModelFilter model) const;
    [[nodiscard]] radar::SegmentedPills* rangePills() const { return range_; }
    [[nodiscard]] radar::SegmentedPills* sortPills() const { return sort_; }
    [[nodiscard]] QWidget* filterRow() const { return filterRow_; }
    [[nodiscard]] QWidget* categoryRow() const { return categoryRow_; }
    [[nodiscard]] radar::NewsTeaser* teaser() const { return teaser_; }
    [[nodiscard]] radar::NewsContent* newsContent() const { return newsContent_; }
    [[nodiscard]] radar::RepoResults* repoResults() const { return repoResults_; }
    [[nodiscard]] radar::SkillsResults* skillsResults() const { return skillsResults_; }

protected:
    // Qt can call this many times in the life of a widget, so work meant for the first showing
    // needs a flag to guard it.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSearchField();
    QWidget* buildTabBar();
    QWidget* buildEcosystem();
    QWidget* buildSkills();
    void syncHeader();
    void syncTabs();
    void syncFilters();
    void syncSearch();
    // sources_.now may be empty, and calling an empty std::function throws, so code that needs the
    // time has this method to go through.
    [[nodiscard]] Date now() const;
    void install(const HubSkill& skill, const std::string& command);

    AppStore& store_;
    DiscoverViewSources sources_;
    // This pointer and header_ have no default value, unlike the ones below, so the constructor
    // has to set both before anything reads them.
    DiscoverController* controller_;
    PanelHeader* header_;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    // The vectors hold plain pointers and own nothing: clearing one does not delete its widgets,
    // and a widget deleted elsewhere leaves a dangling entry behind.
    std::vector<QAbstractButton*> tabs_;
    std::vector<QWidget*> pages_;
    std::vector<radar::FilterChip*> categoryChips_;
    std::vector<radar::FilterChip*> modelChips_;
    std::vector<radar::FilterChip*> hubChips_;
    radar::SegmentedPills* range_ = nullptr;
    radar::SegmentedPills* sort_ = nullptr;
    QWidget* categoryRow_ = nullptr;
    QWidget* filterRow_ = nullptr;
    QWidget* hubRow_ = nullptr;
    radar::NewsTeaser* teaser_ = nullptr;
    radar::NewsContent* newsContent_ = nullptr;
    radar::RepoResults* repoResults_ = nullptr;
    radar::SkillsResults* skillsResults_ = nullptr;
    bool loaded_ = false;
};

namespace radar {

// The repositories of the shown key in the order of its forms.
class RepoResults : public QWidget {
    Q_OBJECT
public:
    // The controller is held by reference and must outlive this widget, while the context is kept
    // as a copy.
    RepoResults(DiscoverController& controller, CardContext context, QWidget* parent = nullptr);
    // Tells the form that was last stored, not a fresh look at the controller; before the first
    // one is stored it is `nothing`.
    [[nodiscard]] DiscoverScreen::ResultForm form() const { return form_; }
    [[nodiscard]] std::vector<RepoCard*> cards() const;
    [[nodiscard]] int placeholderCount() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] double pageOpacity() const;
    void sync();

private:
    DiscoverController& controller_;
    CardContext context_;
    QWidget* body_ = nullptr;
    Dimmer* dimmer_ = nullptr;
    DiscoverScreen::ResultForm form_ = DiscoverScreen::ResultForm::nothing;
    std::string signature_;
};

// The catalogue view, the search results or the publishers.
class SkillsResults : public QWidget {
    Q_OBJECT
public:
    // Takes the controller on the same terms as RepoResults, by reference, and keeps its own copy
    // of the install request.
    SkillsResults(DiscoverController& controller, InstallRequest install, QWidget* parent = nullptr);
    [[nodiscard]] DiscoverScreen::ResultForm form() const { return form_; }
    [[nodiscard]] std::vector<SkillCard*> cards() const;
    [[nodiscard]] int placeholderCount() const;
    [[nodiscard]] QStringList publisherTitles() const;
    [[nodiscard]] double pageOpacity() const;
    void sync();

private:
    DiscoverController& controller_;
    InstallRequest install_;
    QWidget* body_ = nullptr;
    Dimmer* dimmer_ = nullptr;
    DiscoverScreen::ResultForm form_ = DiscoverScreen::ResultForm::nothing;
    std::string signature_;
};

}  // namespace radar
}  // namespace orvane
