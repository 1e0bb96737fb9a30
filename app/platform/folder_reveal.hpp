// Shows a folder in the desktop's file manager: org.freedesktop.FileManager1
// ShowFolders over D-Bus, else the desktop's handler for the folder. Only a
// path that is a folder at the moment of the call is shown; a file is never
// opened, so a skill folder swapped for a script runs nothing.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

namespace orvane::FolderReveal {

inline constexpr const char* serviceName = "org.freedesktop.FileManager1";
inline constexpr const char* objectPath = "/org/freedesktop/FileManager1";
inline constexpr const char* interfaceName = "org.freedesktop.FileManager1";

using Fallback = std::function<void(const QUrl& folder)>;

// False, doing nothing, when `folder` is not a folder now. Otherwise the call
// goes out without waiting; a bus without a file manager, or an error
// answer, hands the folder's URL to `fallback` (QDesktopServices::openUrl
// when empty). The answer is not looked at beyond that.
bool reveal(const QString& folder, QDBusConnection bus = QDBusConnection::sessionBus(), Fallback fallback = {});

// Asks the file manager to `method` ("ShowFolders", "ShowItems") the one
// `url`, as reveal does but without looking at what the URL names.
void askFileManager(const QString& method, const QUrl& url, QDBusConnection bus, Fallback fallback);

}  // namespace orvane::FolderReveal
