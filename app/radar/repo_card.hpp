// One repository of a result list: avatar, owner and name, the rank and NEW
// badges, stars, the description kept to two lines, language and two
// topics, and either the last push or the clone and open actions. A double
// click opens the repository's page.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/foundation/time.hpp"
#include "core/radar/trending_repo.hpp"

class QHBoxLayout;
class QLabel;

namespace orvane {

class HoverFade;
class RadarImages;

namespace DiscoverService {
class Service;
}

namespace radar {

class PillButton;

struct CardContext {
    DiscoverService::Service* discover = nullptr;
    RadarImages* images = nullptr;
    // Adds a finished clone as a project: false when it is refused.
    std::function<bool(const std::string& path)> addProject;
    std::function<Date()> now;
};

class RepoCard : public QWidget {
    Q_OBJECT
public:
    RepoCard(const CardContext& context, TrendingRepo repo, std::optional<int> rank, QWidget* parent = nullptr);

    [[nodiscard]] const TrendingRepo& repo() const { return repo_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] QString rankText() const;
    [[nodiscard]] bool showsNewBadge() const;
    // What the trailing part shows: the date, the status text, the buttons.
    [[nodiscard]] QString trailingDate() const;
    [[nodiscard]] QString cloneStatus() const;
    [[nodiscard]] PillButton* cloneButton() const { return clone_; }
    [[nodiscard]] QWidget* openButton() const { return open_; }
    void setHovering(bool hovering);
    void startClone();
    void openOnGitHub() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void syncTrailing();

    CardContext context_;
    TrendingRepo repo_;
    std::optional<int> rank_;
    bool hovering_ = false;
    HoverFade* fade_;
    QLabel* rankBadge_ = nullptr;
    QLabel* newBadge_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* status_;
    PillButton* clone_;
    QWidget* open_;
};

}  // namespace radar
}  // namespace orvane
