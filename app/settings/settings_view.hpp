// The settings screen: one scrolling column of the notification switches
// and the test notification, the agent tools with their install log, the
// interface language, the four session preferences, the remote slot, the
// updates and the usage statistics. Every control writes its key the moment
// it changes; the components that act on a key read it themselves. A change
// of language rewrites the screen's texts in place.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings_widgets.hpp"
#include "app/ui/panel_frame.hpp"
#include "core/settings/notification_settings.hpp"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class AppStore;
class Notifier;
class SettingsStore;
class ToolStatusRow;
class ToolsManager;
class UpdateControls;

struct SettingsServices {
    SettingsStore* settings = nullptr;       // required
    ToolsManager* tools = nullptr;           // none: the agents section has no rows
    Notifier* notifier = nullptr;            // none: the status stays unknown, the test does nothing
    UpdateControls* updates = nullptr;       // none: "Check now" stays disabled
    // The terminal fonts installed now, in the candidates' order.
    std::function<QStringList()> installedFonts;
    // The product site the privacy page lives on; empty: the button is off.
    QString productSite;
    // The desktop's notification settings; empty: the button is hidden.
    std::vector<std::string> notificationSettingsCommand;
    // QDesktopServices::openUrl unless a test listens.
    std::function<void(const QUrl&)> openUrl;
    // QProcess::startDetached unless a test listens.
    std::function<void(const std::vector<std::string>&)> startProgram;
};

// $XDG_CURRENT_DESKTOP's notification settings, when their program is on PATH.
[[nodiscard]] std::vector<std::string> desktopNotificationSettingsCommand();

class SettingsView : public ScrollingPanel {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kTestFlashMs = 1800;

    SettingsView(AppStore& store, SettingsServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Reads the notification status again (on show and at each activation).
    void refreshNotifStatus();
    [[nodiscard]] std::optional<NotificationStatus> notifStatus() const { return notifStatus_; }

    // For tests: the controls by their settings key, and the parts that come and go.
    [[nodiscard]] SettingsSwitch* switchFor(std::string_view key) const;
    [[nodiscard]] QWidget* notificationDetails() const { return details_; }
    [[nodiscard]] QWidget* notificationHint() const { return hint_; }
    [[nodiscard]] QWidget* notificationTypes() const { return types_; }
    [[nodiscard]] QPushButton* testButton() const { return testButton_; }
    [[nodiscard]] QWidget* testSentLabel() const { return testSent_; }
    [[nodiscard]] QWidget* testUnavailableLabel() const { return testUnavailable_; }
    [[nodiscard]] QWidget* npmWarning() const { return npmWarning_; }
    [[nodiscard]] const std::vector<ToolStatusRow*>& toolRows() const { return toolRows_; }
    [[nodiscard]] QWidget* installLogBox() const { return logBox_; }
    [[nodiscard]] QPlainTextEdit* installLog() const { return log_; }
    [[nodiscard]] QPushButton* rescanButton() const { return rescan_; }
    [[nodiscard]] QComboBox* languagePicker() const { return language_; }
    [[nodiscard]] QComboBox* fontPicker() const { return font_; }
    [[nodiscard]] QPushButton* checkNowButton() const { return checkNow_; }
    [[nodiscard]] QLabel* versionLabel() const { return version_; }
    [[nodiscard]] QPushButton* privacyButton() const { return privacy_; }
    [[nodiscard]] QPushButton* openSystemSettingsButton() const { return openSettings_; }
    // Where the remote-access section goes, between the sessions and the updates.
    [[nodiscard]] QVBoxLayout* remoteSlot() const { return remoteSlot_; }
    [[nodiscard]] QLabel* titleLabel() const;

private:
    QWidget* section(std::string_view titleKey, int spacing, QVBoxLayout** content);
    SettingsSwitch* boundSwitch(std::string_view key, SettingsSwitch::Size size = SettingsSwitch::Size::small);
    void settingChanged(const QString& key);

    void buildNotifications(QVBoxLayout* content);
    void syncNotifications();
    void sendTestNotification();
    void buildAgents(QVBoxLayout* content);
    void syncAgents();
    void syncInstallLog();
    void buildLanguage(QVBoxLayout* content);
    void buildSessions(QVBoxLayout* content);
    void fillLanguagePicker();
    void fillFontPicker();
    void buildUpdates(QVBoxLayout* content);
    void syncUpdates();
    void buildPrivacy(QVBoxLayout* content);
    void retranslate();

    AppStore& store_;
    SettingsServices services_;
    ScreenTexts texts_;
    PanelHeader* header_ = nullptr;
    std::vector<std::pair<std::string, SettingsSwitch*>> switches_;
    std::optional<NotificationStatus> notifStatus_;

    QLabel* bellIcon_ = nullptr;
    QWidget* details_ = nullptr;
    QWidget* hint_ = nullptr;
    QLabel* hintIcon_ = nullptr;
    QLabel* hintText_ = nullptr;
    QPushButton* allow_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    QWidget* types_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QWidget* testSent_ = nullptr;
    QLabel* testUnavailable_ = nullptr;

    QWidget* npmWarning_ = nullptr;
    std::vector<ToolStatusRow*> toolRows_;
    QWidget* logBox_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* rescan_ = nullptr;

    QComboBox* language_ = nullptr;
    QComboBox* font_ = nullptr;
    QVBoxLayout* remoteSlot_ = nullptr;

    SettingsSwitch* autoUpdates_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* privacy_ = nullptr;
};

}  // namespace orvane
