// A navigation row of the sidebar: an icon tile, a title over a one-line
// subtitle, an optional pill at the trailing end and, for the quota row,
// mini gauges under the text. The whole row is one button; its active look
// mirrors the flag of the panel it opens. The compact strip's icon tiles are
// NavTile.
#pragma once

#include <QAbstractButton>

#include <optional>
#include <string>
#include <vector>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"
#include "core/model/color.hpp"

class QLabel;
class QVBoxLayout;

namespace orvane {

class HoverFade;
class MiniGauge;

class NavRow : public QAbstractButton {
    Q_OBJECT
public:
    NavRow(std::string symbol, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setActive(bool active);
    void setSubtitle(const QString& subtitle);
    // None hides the pill.
    void setPill(const std::optional<QString>& text, const Color& color);
    // One gauge per window, in order; none hides the gauge block.
    void setGauges(const std::vector<QuotaWindow>& windows, Date now);

    [[nodiscard]] bool isActive() const { return active_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    // Empty while hidden.
    [[nodiscard]] std::optional<QString> pill() const;
    [[nodiscard]] std::vector<MiniGauge*> gauges() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateIcon();

    std::string symbol_;
    bool active_ = false;
    bool hovering_ = false;
    HoverFade* fade_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* pill_;
    QWidget* gaugeBlock_;
    QVBoxLayout* gaugeColumn_;
    std::vector<QuotaWindow> gaugeWindows_;
};

// An icon tile of the compact strip: the symbol in a 30 × 26 rounded tile,
// accent while its panel is open; no hover look.
class NavTile : public QAbstractButton {
    Q_OBJECT
public:
    NavTile(std::string symbol, const QString& tooltip, QWidget* parent = nullptr);
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return active_; }
    [[nodiscard]] QSize sizeHint() const override { return {30, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    bool active_ = false;
};

}  // namespace orvane
