// Tells the user, once for each kind of trouble in a run, that one of their
// files could not be read or written: a settings file set aside, a state
// file that no longer saves. A window-modal box over the main window that
// does not hold up the event loop.
#pragma once

#include <QObject>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <set>
#include <string>

#include "app/platform/files.hpp"

class QWidget;

namespace orvane {

class SettingsStore;

class FileNotices : public QObject {
    Q_OBJECT
public:
    enum class Kind { settingsSetAside, settingsUnwritable, stateNotSaved };

    explicit FileNotices(QWidget& window, QObject* parent = nullptr);

    // Opens the box unless this kind was shown already in this run.
    void show(Kind kind, const QString& title, const QString& message);
    // What the settings store found at its load or since.
    void showSettingsTrouble(const SettingsStore& settings);
    // A state save that wrote nothing: the file and the reason.
    void showStateNotSaved(const std::string& file, const FileFailure& failure);

    // Each shown title and message, "title\nmessage", for the tests.
    [[nodiscard]] const QStringList& shown() const { return shown_; }
    [[nodiscard]] QMessageBox* openBox() const { return box_; }

private:
    QWidget& window_;
    std::set<Kind> done_;
    QStringList shown_;
    QPointer<QMessageBox> box_;
};

}  // namespace orvane
