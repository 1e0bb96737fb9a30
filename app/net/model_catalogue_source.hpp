// Where the public model catalogue (model ids, context limits, prices) is
// fetched from. The address is fixed at build time; tests pass a loopback one.
#pragma once

#include <QString>
#include <QUrl>

namespace orvane::ModelCatalogueSource {

#ifndef ORVANE_MODEL_CATALOGUE_BASE
#define ORVANE_MODEL_CATALOGUE_BASE "https://models.dev"
#endif

[[nodiscard]] inline QUrl defaultBase() { return QUrl(QStringLiteral(ORVANE_MODEL_CATALOGUE_BASE)); }

// The document's address under a base: "/api.json".
[[nodiscard]] inline QUrl documentUrl(const QUrl& base) {
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/api.json"));
    return url;
}

}  // namespace orvane::ModelCatalogueSource
