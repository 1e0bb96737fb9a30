// The cost panel: this week's cost at public API rates, by token class,
// project, model and session, with the change against last week, a 30-day
// projection and notes on prices and privacy. Everything shown is the cost
// service's; the panel asks it for a refresh when shown and rebuilds its
// content whenever the service or the store's projects and sessions change.
#pragma once

#include <QString>

#include "app/ui/panel_frame.hpp"

namespace orvane {

class AppStore;
namespace CostService {
class Service;
}

class CostView : public ScrollingPanel {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 700;

    CostView(AppStore& store, CostService::Service& service, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void storeChanged();
    [[nodiscard]] QString storeSignature() const;

    QWidget* buildDashboard();
    QWidget* buildHero();
    QWidget* buildDisclaimer();
    QWidget* buildProjects();
    QWidget* buildModels();
    QWidget* buildSessions();
    QWidget* buildProjection();
    QWidget* buildNote(std::string_view symbol, const QColor& color, const QString& text);
    QWidget* buildWaiting(bool indexing);

    AppStore& store_;
    CostService::Service& service_;
    QWidget* body_ = nullptr;
    QString signature_;
    bool refreshed_ = false;
};

}  // namespace orvane
