// One skill of the catalogue: its rank or the skill symbol, name and
// source, install count, audit badge with the audit as tooltip, the change
// of its installs, the installed mark, and while hovered Install and the
// page button. Drawn, it asks the service for its audit.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/radar/skills_hub.hpp"

class QHBoxLayout;
class QLabel;

namespace orvane {

class HoverFade;

namespace SkillsHubService {
class Service;
}

namespace radar {

class PillButton;

// Asks before an install: the skill, its command and its verdict.
using InstallRequest = std::function<void(const HubSkill& skill, const std::string& command)>;

class SkillCard : public QWidget {
    Q_OBJECT
public:
    SkillCard(SkillsHubService::Service& hub, HubSkill skill, std::optional<int> rank, InstallRequest install,
              QWidget* parent = nullptr);

    [[nodiscard]] const HubSkill& skill() const { return skill_; }
    [[nodiscard]] QString leadingText() const;
    [[nodiscard]] QColor leadingColor() const;
    [[nodiscard]] QString auditText() const;
    [[nodiscard]] QString auditToolTip() const;
    [[nodiscard]] QColor auditColor() const;
    [[nodiscard]] QString changeText() const;
    [[nodiscard]] bool showsInstalled() const;
    [[nodiscard]] PillButton* installButton() const { return install_; }
    [[nodiscard]] QWidget* openButton() const { return open_; }
    void setHovering(bool hovering);
    void install();
    void openPage() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAudit();
    void syncInstalled();

    SkillsHubService::Service& hub_;
    HubSkill skill_;
    std::optional<int> rank_;
    InstallRequest request_;
    bool hovering_ = false;
    bool auditAsked_ = false;
    HoverFade* fade_;
    QLabel* leading_;
    QColor leadingColor_;
    QLabel* auditIcon_;
    QLabel* auditLabel_;
    QWidget* audit_;
    QWidget* change_ = nullptr;
    QLabel* changeText_ = nullptr;
    QWidget* installed_;
    PillButton* install_;
    QWidget* open_;
};

}  // namespace radar
}  // namespace orvane
