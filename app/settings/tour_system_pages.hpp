// The tour's last two pages, the only ones that look at the machine: the
// agent tools found on it, with Install for a missing one and Re-scan, and
// the notification status, with what can be done about it. Both follow
// their sources as they change and start nothing of their own.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace orvane {

class AppStore;
class SmallSpinner;
class ToolStatusRow;
class ToolsManager;
class WelcomeTour;

class TourToolsPage : public QWidget {
    Q_OBJECT
public:
    // Without the tools or the store the page has no rows.
    TourToolsPage(QPointer<ToolsManager> tools, AppStore* store, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* npmWarning() const { return npmWarning_; }
    [[nodiscard]] const std::vector<ToolStatusRow*>& rows() const { return rows_; }
    [[nodiscard]] QPushButton* rescanButton() const { return rescan_; }

private:
    void refresh();

    QPointer<ToolsManager> tools_;
    QWidget* npmWarning_;
    std::vector<ToolStatusRow*> rows_;
    QPushButton* rescan_;
};

class TourPermissionsPage : public QWidget {
    Q_OBJECT
public:
    TourPermissionsPage(WelcomeTour& tour, QWidget* parent = nullptr);

    [[nodiscard]] SmallSpinner* spinner() const { return spinner_; }
    [[nodiscard]] QWidget* grantedBadge() const { return granted_; }
    [[nodiscard]] QPushButton* allowButton() const { return allow_; }
    [[nodiscard]] QPushButton* openSettingsButton() const { return openSettings_; }
    [[nodiscard]] QLabel* deniedHint() const { return deniedHint_; }
    [[nodiscard]] QLabel* unavailableLine() const { return unavailable_; }

private:
    void refresh();

    WelcomeTour& tour_;
    SmallSpinner* spinner_;
    QWidget* granted_;
    QPushButton* allow_;
    QPushButton* openSettings_;
    QLabel* deniedHint_;
    QLabel* unavailable_;
};

}  // namespace orvane
