// Small file helpers the application tests share.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>

#include "core/foundation/time.hpp"

namespace orvane::testing {

// Writes `content` to `path`, making its folder first; `executable` adds the
// owner's execute bit, for scripts put on a test PATH.
inline void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    if (executable) QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
}

inline Date plus(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

}  // namespace orvane::testing
