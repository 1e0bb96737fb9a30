// Small file helpers the application tests share.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>

#include "app/sessions/session_inputs.hpp"
#include "tests/app/app_test_main.hpp"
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

// The JSON object a file holds; empty when it cannot be read.
inline QJsonObject readJsonObject(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A session's inputs in a test: bash, C.UTF-8, `home`, the pinned terminal
// font, and a captured login environment whose PATH is `searchPath`.
inline SessionInputs testSessionInputs(const QString& home, const std::string& searchPath = "/usr/bin:/bin") {
    SessionInputs in;
    in.loginEnvironment = std::vector<std::string>{"PATH=" + searchPath};
    in.loginShell = "/bin/bash";
    in.locale = "C.UTF-8";
    in.homeFolder = home.toStdString();
    in.terminalFont = pinnedTerminalFont();
    return in;
}

inline Date plus(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

}  // namespace orvane::testing
