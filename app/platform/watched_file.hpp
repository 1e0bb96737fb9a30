// Tells when one file's content changes. Every watched file goes through one
// inotify watcher that the process shares, so twenty sessions cost one
// descriptor in the event loop, not twenty.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace orvane {

class WatchedFile : public QObject {
    Q_OBJECT
public:
    explicit WatchedFile(QObject* parent = nullptr);
    ~WatchedFile() override;

    // Watches `path` in place of the file before; nothing stops watching. A
    // file that does not exist yet is not watched.
    void setPath(const std::optional<std::string>& path);

signals:
    // Written to, replaced or removed.
    void changed();

private:
    QString path_;
};

}  // namespace orvane
