// The picture of a session kind: an agent's logo from the application's
// resources (":/brand/<kind>.png"), else the kind's symbol in the kind's
// colour at 85 % of the square, which is always the form for shell and
// service sessions.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include "core/model/session_kind.hpp"

namespace orvane {

namespace BrandIcon {

// `size` logical pixels square at `devicePixelRatio`.
[[nodiscard]] QPixmap pixmap(SessionKind kind, int size, qreal devicePixelRatio = 1.0);

// The folder the logos are read from; ":/brand" unless a test moves it.
// A logo found once is kept for the process; a missing or unreadable one is
// looked for again next time.
void setImageFolder(const QString& folder);
[[nodiscard]] QString imageFolder();

}  // namespace BrandIcon

}  // namespace orvane
