// How terminals look, as Qt values: the font (the user's "terminal.font",
// handed in, when it is installed, else the system's fixed-pitch font), the
// candidate fonts the settings offer, and a session's colours on a view. The
// colours of every other view are in app/ui/colors.hpp.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "core/model/color.hpp"

namespace orvane {

class TerminalView;

// That installed family at `pointSize`; nothing when it is not installed.
[[nodiscard]] std::optional<QFont> fontNamed(const QString& family, double pointSize);
// `family` (the user's "terminal.font") when it is not "system" and is
// installed, else the system's fixed-pitch font (fontconfig's "monospace");
// the setting itself is never changed.
[[nodiscard]] QFont terminalFont(const std::optional<std::string>& family, double pointSize);
// The candidate families that are installed, in the candidates' order.
[[nodiscard]] QStringList installedMonospacedFonts();
// The pane-title size for the primary screen.
[[nodiscard]] double headerFontSize();

// A session's look on a view of its terminal: the font of `family` at
// `fontSize`, the terminal's colours and the background of `tintIndex`.
void styleTerminalView(TerminalView& view, const std::optional<std::string>& family, double fontSize,
                       std::optional<int> tintIndex);
// Only the background, for a change of tint.
void styleTerminalBackground(TerminalView& view, std::optional<int> tintIndex);

}  // namespace orvane
