/*
 * Turns the terminal settings into Qt fonts and colours and puts them on a terminal view. A
 * requested family goes through fontNamed, which refuses one that is not installed, and
 * terminalFont then falls back to the system's fixed-pitch font. styleTerminalView sets the font,
 * text and caret colours and leaves the background to styleTerminalBackground, which a change of
 * tint can call alone.
 */
#include "app/workspace/terminal_theme.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

constexpr Color kCaretColor{0.38, 0.65, 1.0};

}  // namespace

std::optional<QFont> fontNamed(const QString& family, double pointSize) {
    // Only a real family: fontconfig would hand any name a substitute.
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive)) return std::nullopt;
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont terminalFont(const std::optional<std::string>& family, double pointSize) {
    // An unset family, "system" and a family that is not installed all end at the system font
    // below.
    if (family && *family != "system") {
        if (auto font = fontNamed(QString::fromStdString(*family), pointSize)) return *font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    return font;
}

QStringList installedMonospacedFonts() {
    const QStringList installed = QFontDatabase::families();
    QStringList names;
    for (std::string_view candidate : terminalFontCandidates) {
        // A string view need not end in a null character, so its length is passed along.
        const QString name = QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size()));
        if (installed.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

double headerFontSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen there is no width to scale by, and the size is asked for without one.
    if (screen == nullptr) return orvane::headerFontSize(std::nullopt);
    return orvane::headerFontSize(screen->geometry().width());
}

void styleTerminalView(TerminalView& view, const std::optional<std::string>& family, double fontSize,
                       std::optional<int> tintIndex) {
    view.setTerminalFont(terminalFont(family, fontSize));
    view.setForegroundColor(qColor(terminalForegroundColor));
    view.setCaretColor(qColor(kCaretColor));
    styleTerminalBackground(view, tintIndex);
}

void styleTerminalBackground(TerminalView& view, std::optional<int> tintIndex) {
    view.setBackgroundColor(qColor(terminalBackground(tintIndex)));
}

}  // namespace orvane
