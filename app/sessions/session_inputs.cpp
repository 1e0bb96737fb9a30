#include "app/sessions/session_inputs.hpp"

#include <QDir>
#include <QFile>

#include "app/platform/installed_locale.hpp"
#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "app/sessions/login_env.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

bool userStatusLineConfigured(const QString& home) {
    QFile file(QDir(home).filePath(QStringLiteral(".claude/settings.json")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.read(kMaxSettingsBytes);
    return SessionLaunch::definesStatusLine(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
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
