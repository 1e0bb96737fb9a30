/*
 * Checks that a path is a folder, then asks the desktop over D-Bus to show it, with a callback for
 * when that fails. reveal() does the check and hands a file URL to askFileManager(), which sends
 * the call and leaves the answer to a watcher that outlives the function.
 */
#include "app/platform/folder_reveal.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>

#include <sys/stat.h>

namespace orvane::FolderReveal {

bool reveal(const QString& folder, QDBusConnection bus, Fallback fallback) {
    struct stat info {};
    // stat() follows links, so a link to a folder passes, while an empty or missing path stops
    // here.
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    askFileManager(QStringLiteral("ShowFolders"), QUrl::fromLocalFile(folder), std::move(bus), std::move(fallback));
    return true;
}

void askFileManager(const QString& method, const QUrl& url, QDBusConnection bus, Fallback fallback) {
    if (!fallback) fallback = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    if (!bus.isConnected()) {
        fallback(url);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName), method);
    // The method takes a list of URLs and a startup id, which stays empty here.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // A file manager that is slow to start must not hold the window: the
    // answer arrives later, and only an error leads to the fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10'000));
    // The watcher has no parent, so it deletes itself once answered.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, url, fallback = std::move(fallback)] {
                         if (watcher->isError()) fallback(url);
                         watcher->deleteLater();
                     });
}

}  // namespace orvane::FolderReveal
