// The user's settings: one JSON object in $XDG_CONFIG_HOME/Orvane/settings.json
// (default ~/.config), read and written through QSettings with a JSON format
// of our own, so that a stored false comes back as the Boolean false and a
// hand-edited file stays readable. Keys are the dotted names the components
// use ("notif.enabled") and sit at the top level of the object.
//
// Reads are typed: a value stored with another JSON type reads as nothing,
// so "notif.enabled": "no" is no answer and the caller's default applies.
// The folder is kept at mode 0700 and the file at 0600.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <optional>

class QSettings;

namespace orvane {

class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(std::filesystem::path file = defaultPath(), QObject* parent = nullptr);
    ~SettingsStore() override;

    // $XDG_CONFIG_HOME/Orvane/settings.json when XDG_CONFIG_HOME is an
    // absolute path, else $HOME/.config/Orvane/settings.json.
    [[nodiscard]] static std::filesystem::path defaultPath();

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    [[nodiscard]] std::optional<bool> boolValue(const QString& key) const;
    // Any JSON number.
    [[nodiscard]] std::optional<double> doubleValue(const QString& key) const;
    // A whole number within qint64 (5 and 5.0 alike).
    [[nodiscard]] std::optional<qint64> intValue(const QString& key) const;
    [[nodiscard]] std::optional<QString> stringValue(const QString& key) const;

    // Takes a bool, a number, a string or a list of these; any other value
    // is ignored. Written to disk at the next sync (or by the event loop).
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    [[nodiscard]] bool contains(const QString& key) const;
    // Writes pending changes and reads what another process wrote.
    void sync();

signals:
    void changed(const QString& key);

private:
    // Before QSettings first writes the file, so that it inherits mode 0600.
    void preparePrivateFile();

    std::filesystem::path file_;
    std::unique_ptr<QSettings> settings_;
    bool prepared_ = false;
};

}  // namespace orvane
