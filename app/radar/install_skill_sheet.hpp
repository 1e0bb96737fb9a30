// Before a skill is installed: its name, the audit's verdict said plainly
// and the exact command that will run in a new Setup session.
#pragma once

#include <QDialog>

#include <string>

#include "core/radar/skills_hub.hpp"

class QLabel;
class QPushButton;

namespace orvane::radar {

class InstallSkillSheet : public QDialog {
    Q_OBJECT
public:
    InstallSkillSheet(const HubSkill& skill, const std::string& command, AuditVerdict verdict, QWidget* window);
    [[nodiscard]] QString commandText() const;
    [[nodiscard]] QString verdictText() const;
    [[nodiscard]] QPushButton* installButton() const { return install_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* command_;
    QLabel* verdict_;
    QPushButton* install_;
    QPushButton* cancel_;
};

}  // namespace orvane::radar
