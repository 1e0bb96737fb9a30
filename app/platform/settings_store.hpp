// The user's settings: one JSON object in settings.json of the config folder
// ($XDG_CONFIG_HOME/Orvane, default ~/.config/Orvane), kept so that a stored
// false comes back as the Boolean false and a hand-edited file stays readable. Keys are the dotted names the
// components use ("notif.enabled") and sit at the top level of the object.
//
// Reads are typed: a value stored with another JSON type reads as nothing,
// so "notif.enabled": "no" is no answer and the caller's default applies.
// Numbers keep their JSON kind and value exactly (a 64-bit integer stays
// one, -0.0 stays negative), and keys keep the file's order.
//
// A file that is not a JSON object (a comment, a trailing comma, a typo) is
// never written over: it is renamed once to settings.json.broken-<time>,
// setAsideFile() names it for the user, and the defaults apply. The folder
// is kept at mode 0700 and the file at 0600; a symbolic link is written
// through to its target.
//
// The file is written on a thread of the store's own, never on the caller's:
// a write waits for the disk (fsync), which on a busy disk takes a good part
// of a second. At most one write runs; what changes meanwhile follows it.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/files.hpp"
#include "app/platform/serial_writer.hpp"

namespace orvane {

class SettingsStore : public QObject {
    Q_OBJECT
public:
    // Puts the bytes in place of the file at `target` (the file, or the
    // target of its link); runs on the store's writing thread.
    using DiskWrite = std::function<std::optional<FileFailure>(const std::filesystem::path& target,
                                                               std::string_view bytes)>;
    explicit SettingsStore(std::filesystem::path file, QObject* parent = nullptr);
    SettingsStore(std::filesystem::path file, DiskWrite write, QObject* parent = nullptr);
    // Everything changed is on disk when it returns.
    ~SettingsStore() override;

    // settings.json in the config folder.
    [[nodiscard]] static std::filesystem::path fileIn(const std::filesystem::path& configFolder);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    [[nodiscard]] std::optional<bool> boolValue(const QString& key) const;
    // Any JSON number.
    [[nodiscard]] std::optional<double> doubleValue(const QString& key) const;
    // A whole number within qint64 (5 and 5.0 alike).
    [[nodiscard]] std::optional<qint64> intValue(const QString& key) const;
    [[nodiscard]] std::optional<QString> stringValue(const QString& key) const;
    // An object of numbers, every member whole (for integerObject) or any
    // number; one member of another type makes the whole object nothing.
    [[nodiscard]] std::optional<std::map<std::string, std::int64_t>> integerObject(const QString& key) const;
    [[nodiscard]] std::optional<std::map<std::string, double>> numberObject(const QString& key) const;

    // Takes a bool, a number, a string or a list of these; any other value
    // is ignored. Handed to the disk at the next sync (or by the event loop).
    void setValue(const QString& key, const QVariant& value);
    void setIntegerObject(const QString& key, const std::map<std::string, std::int64_t>& object);
    // Nothing is written when a value is not finite.
    void setNumberObject(const QString& key, const std::map<std::string, double>& object);
    void remove(const QString& key);
    [[nodiscard]] bool contains(const QString& key) const;
    // Reads what another process wrote and hands the pending changes to the
    // disk; returns without waiting for it.
    void sync();
    // Returns once every change made so far is on disk (or its write failed).
    void flush();

    // Where an unreadable settings file was moved, once it was; the store
    // runs on the defaults and the next write starts a new file.
    [[nodiscard]] std::optional<std::filesystem::path> setAsideFile() const;
    // Why the file can be neither read nor moved aside (nothing is written
    // then; the values live until quit).
    [[nodiscard]] std::optional<QString> unwritableReason() const;

signals:
    void changed(const QString& key);
    // An unreadable file was just moved aside (at a sync after another
    // program broke it); setAsideFile() names it.
    void fileSetAside();

private:
    struct State;
    void load();
    void startWrite();
    void collectWrite(const std::optional<FileFailure>& failure);
    void scheduleWrite();
    void setJson(const QString& key, nlohmann::ordered_json value);

    std::filesystem::path file_;
    std::unique_ptr<State> state_;
    DiskWrite diskWrite_;
    std::unique_ptr<SerialWriter> writer_;
};

}  // namespace orvane
