/*
 * Carries activation tokens between environment variables and platform data: lent to the
 * environment for one scope, read from a received map, or packed into a map to send.
 */
#include "app/platform/activation_token.hpp"

#include <QByteArray>

namespace orvane {

LentActivationToken::LentActivationToken(const QString& token) : active_(!token.isEmpty()) {
    if (!active_) return;
    // activationToken does not tell which key held the token, so both variables get it.
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    qputenv("DESKTOP_STARTUP_ID", token.toUtf8());
}

LentActivationToken::~LentActivationToken() {
    if (!active_) return;
    // Removed, not restored: values set before the loan are gone too.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
}

QString activationToken(const QVariantMap& platformData) {
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        const QVariant value = platformData.value(QString::fromLatin1(key));
        // An empty or non-string entry falls through to the next key.
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return value.toString();
    }
    return {};
}

QVariantMap platformDataWithOwnToken() {
    QVariantMap data;
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString x11 = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!wayland.isEmpty()) data.insert(QStringLiteral("activation-token"), wayland);
    if (!x11.isEmpty()) data.insert(QStringLiteral("desktop-startup-id"), x11);
    return data;
}

}  // namespace orvane
