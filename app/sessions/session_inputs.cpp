/*
 * Gathers what a new session takes from the program into one value: clock, environment, shell,
 * language, home, zone and locale. The Claude settings are read here, once per call, so a later
 * change to them does not reach inputs already made.
 */
#include "app/sessions/session_inputs.hpp"

#include <QDir>
#include <QFile>

#include "app/platform/files.hpp"
#include "app/platform/installed_locale.hpp"
#include "app/platform/login_shell.hpp"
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
    // Any status but ok counts as no status line, so a failed read does not stop a session from
    // being created.
    return settings.status == BoundedRead::Status::ok && SessionLaunch::definesStatusLine(settings.bytes);
}

}  // namespace

SessionInputs currentSessionInputs(const AppEnvironment& environment, const LoginEnvironment* login) {
    SessionInputs inputs;
    inputs.now = environment.now ? environment.now : [] { return orvane::now(); };
    inputs.environment = SessionLaunch::inheritedEnvironment(environment.processEnvironment);
    if (login != nullptr) inputs.loginEnvironment = login->captured();
    inputs.loginShell = loginShellPath();
    inputs.language = L10n::language();
    inputs.homeFolder = environment.home;
    inputs.zone = environment.zone;
    inputs.hasStatusLine = userStatusLineConfigured(QFile::decodeName(environment.home.c_str()));
    inputs.locale = localeInstalled(SessionLaunch::preferredLanguage.data()) ? SessionLaunch::preferredLanguage
                                                                              : SessionLaunch::fallbackLanguage;
    // The font, context windows and transcript claims are still null here; a caller that wants
    // them sets them on the result.
    return inputs;
}

}  // namespace orvane
