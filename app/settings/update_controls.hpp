// What the settings screen needs of the update service: whether a check by
// hand may start now, the check itself, and the automatic-update switch.
// The shell hands in its service behind this; without one "Check now" stays
// disabled and the switch keeps its two stored switches only.
#pragma once

#include <QObject>

namespace orvane {

class UpdateControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    // Reads the automatic check only; writing sets the automatic check and
    // the automatic download together.
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;

signals:
    void changed();
};

}  // namespace orvane
