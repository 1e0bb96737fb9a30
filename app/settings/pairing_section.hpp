// The settings' remote-access section: the switch that starts and stops the
// phone remote, the port it listens on, and while it runs the pairing link
// as a QR code with copy and regenerate buttons; the server's last error and
// the privacy note. The section keeps nothing: it shows the server's state
// and redraws at each of its changes.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/settings/settings_widgets.hpp"

class QLabel;
class QPushButton;
class QTimer;

namespace orvane {

class ElidedLabel;
class QrCodeView;
class RemoteServer;
class SettingsStore;

class PairingSection : public QWidget {
    Q_OBJECT
public:
    // "Copied" goes back to "Copy link" after this long.
    static constexpr int kCopiedMs = 1600;

    // `settings` (may be none) tells of a change of language.
    PairingSection(RemoteServer& server, SettingsStore* settings, QWidget* parent = nullptr);
    ~PairingSection() override;

    // For tests: the parts that come and go.
    [[nodiscard]] SettingsSwitch* toggle() const { return toggle_; }
    [[nodiscard]] QLabel* statusLabel() const { return status_; }
    [[nodiscard]] QWidget* pairingBlock() const { return pairing_; }
    [[nodiscard]] QrCodeView* qrCode() const { return qr_; }
    [[nodiscard]] ElidedLabel* linkLabel() const { return link_; }
    [[nodiscard]] QPushButton* copyButton() const { return copy_; }
    [[nodiscard]] QPushButton* regenerateButton() const { return regenerate_; }
    [[nodiscard]] QLabel* errorLabel() const { return error_; }
    [[nodiscard]] QLabel* privacyLabel() const { return privacy_; }
    [[nodiscard]] bool copied() const { return copied_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void copyPairingLink();
    void setCopied(bool copied);

    RemoteServer& server_;
    ScreenTexts texts_;
    SettingsSwitch* toggle_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* pairing_ = nullptr;
    QrCodeView* qr_ = nullptr;
    ElidedLabel* link_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* privacy_ = nullptr;
    QTimer* copiedReset_ = nullptr;
    bool copied_ = false;
    std::optional<QString> shownLink_;
};

}  // namespace orvane
