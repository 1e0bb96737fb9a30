#include "app/sessions/session_inputs.hpp"

#include <QDir>
#include <QFile>

#include "app/platform/files.hpp"
#include "app/platform/installed_locale.hpp"
#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "app/sessions/login_env.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

constexpr std::size_t kMaxSettingsBytes = 4 * 1024 * 1024;

// Read on the main thread: a FIFO or a huge file in its place must neither
// block nor be read.
bool userStatusLineConfigured(const QString& home) {
    const BoundedRead settings =
        readFileBounded(QFile::encodeName(QDir(home).filePath(QStringLiteral(".claude/settings.json"))).toStdString(),
                        kMaxSettingsBytes);
    return settings.status == BoundedRead::Status::ok && SessionLaunch::definesStatusLine(settings.bytes);
}

}  // namespace

SessionInputs currentSessionInputs() {
    SessionInputs inputs;
    inputs.now = [] { return orvane::now(); };
    inputs.environment = SessionLaunch::inheritedEnvironment(processEnvironment());
    inputs.loginEnvironment = LoginEnv::captured();
    inputs.loginShell = loginShellPath();
    inputs.language = L10n::language();
    const QString home = QDir::homePath();
    inputs.homeFolder = home.toStdString();
    inputs.hasStatusLine = userStatusLineConfigured(home);
    inputs.locale = localeInstalled(SessionLaunch::preferredLanguage.data()) ? SessionLaunch::preferredLanguage
                                                                              : SessionLaunch::fallbackLanguage;
    return inputs;
}

}  // namespace orvane
