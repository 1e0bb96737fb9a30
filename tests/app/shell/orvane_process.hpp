// The environment a test gives a real `orvane` process: offscreen, its own
// home, config and data folders, a session bus of the test's choosing, and a
// fresh model-catalogue cache so that nothing fetches the catalogue.
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace orvane::testing {

// A model catalogue fetched just now, in $XDG_DATA_HOME/Orvane.
inline void writeFreshCatalogueCache(const QString& dataHome) {
    QDir().mkpath(dataHome + QStringLiteral("/Orvane"));
    QFile cache(dataHome + QStringLiteral("/Orvane/models.json"));
    if (!cache.open(QIODevice::WriteOnly)) return;
    // Seconds since 2001-01-01, as the cache keeps them.
    const qint64 fetchedAt = QDateTime::currentSecsSinceEpoch() - 978307200;
    cache.write(QStringLiteral("{\"models\":{},\"fetchedAt\":%1}").arg(fetchedAt).toUtf8());
}

inline QProcessEnvironment orvaneEnvironment(const QString& home, const QString& busAddress) {
    writeFreshCatalogueCache(home + QStringLiteral("/data"));
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    return env;
}

// A bus address where no bus listens.
inline QString noBusAddress(const QString& home) { return QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"); }

}  // namespace orvane::testing
