// The weekly report screen: the title, the week switcher (this week and the
// four before it), the share button while the week has activity, and then
// the report's sections, the indexing card during the first refresh or the
// empty card. Every figure is the report service's; each showing asks it
// for a refresh with the store's project folders.
#pragma once

#include <QString>

#include <string_view>

#include "app/report/share_popover.hpp"
#include "app/ui/panel_frame.hpp"

class QLabel;
class QToolButton;

namespace orvane {

class AppStore;
namespace ShippedService {
class Service;
}

class ShippedPanel : public ScrollingPanel {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;

    ShippedPanel(AppStore& store, ShippedService::Service& service, SharePopoverButton::Options shareOptions = {},
                QWidget* parent = nullptr);

    // The week has a report with a minute of agent time or a commit.
    [[nodiscard]] bool hasActivity() const;
    [[nodiscard]] SharePopoverButton* shareButton() const { return share_; }
    [[nodiscard]] QToolButton* previousWeekButton() const { return previous_; }
    [[nodiscard]] QToolButton* nextWeekButton() const { return next_; }
    [[nodiscard]] QLabel* weekLabel() const { return weekLabel_; }
    [[nodiscard]] QWidget* body() const { return body_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void serviceChanged();
    void storeChanged();
    void syncHeader();
    void rebuildBody();
    [[nodiscard]] QString bodySignature() const;

    QWidget* buildSections();
    QWidget* buildHero();
    QWidget* buildGit();
    QWidget* buildHeatmap();
    QWidget* buildMoments();
    QWidget* buildIdentity();
    QWidget* buildProjects();
    QWidget* buildMethodology();
    QWidget* buildIndexing();
    QWidget* buildEmpty();

    AppStore& store_;
    ShippedService::Service& service_;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* weekLabel_ = nullptr;
    SharePopoverButton* share_ = nullptr;
    QWidget* body_ = nullptr;
    QString signature_;
};

}  // namespace orvane
