// What the Radar screen holds besides the services' data: the tab, the four
// repository filters, the catalogue view and the search text; and what it
// asks of the services: a load when the tab or a filter changes, a search
// 0.45 s after the last key, the refresh button and the result areas' retry.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

#include "core/foundation/time.hpp"
#include "core/radar/discover_screen.hpp"

namespace orvane {

namespace DiscoverService {
class Service;
}
namespace NewsService {
class Service;
}
namespace SkillsHubService {
class Service;
}

class DiscoverController : public QObject {
    Q_OBJECT
public:
    struct Services {
        DiscoverService::Service* discover = nullptr;
        NewsService::Service* news = nullptr;
        SkillsHubService::Service* hub = nullptr;
    };
    explicit DiscoverController(Services services,
                                std::chrono::milliseconds searchDelay = std::chrono::milliseconds(
                                    DiscoverScreen::searchDelayMs),
                                QObject* parent = nullptr);

    [[nodiscard]] const Services& services() const { return services_; }
    [[nodiscard]] DiscoverTab tab() const { return tab_; }
    [[nodiscard]] const DiscoverScreen::Filters& filters() const { return filters_; }
    [[nodiscard]] SkillsHubView hubView() const { return hubView_; }
    [[nodiscard]] const QString& searchText() const { return searchText_; }

    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] std::string repoPageKey() const;
    [[nodiscard]] std::string skillsPageKey() const;
    // The shown content of the current tab is loading.
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] std::string headerSubtitle(Date now) const;
    // The shown key's failure, for the result areas.
    [[nodiscard]] std::optional<std::string> repoError() const;
    [[nodiscard]] std::optional<std::string> skillsError() const;
    [[nodiscard]] std::optional<std::string> publishersError() const;

    void setTab(DiscoverTab tab);
    // A category or catalogue chip ends a search, then selects.
    void chooseCategory(RepoCategory category);
    void chooseHubView(SkillsHubView view);
    // Inert while searching, as their row is.
    void setRange(TimeRange range);
    void setSort(SortMode sort);
    void setModel(ModelFilter model);
    void setSearchText(const QString& text);

    // What the current tab needs; the services decide about freshness.
    void load();
    // The filter page or catalogue view, also while a search is shown.
    void refreshCurrentTab();
    // The shown key again: a failed search is searched again.
    void retryRepos();
    void retrySkills();

signals:
    void tabChanged();
    void filtersChanged();
    void hubViewChanged();
    void searchTextChanged();

private:
    void setFilters(const DiscoverScreen::Filters& filters);
    void searchNow();

    Services services_;
    DiscoverTab tab_ = DiscoverTab::ecosystem;
    DiscoverScreen::Filters filters_;
    SkillsHubView hubView_ = SkillsHubView::verified;
    QString searchText_;
    QTimer searchTimer_;
    // What the pending search captured at its last key.
    QString pendingText_;
    DiscoverTab pendingTab_ = DiscoverTab::ecosystem;
};

}  // namespace orvane
