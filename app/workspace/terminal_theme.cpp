#include "app/workspace/terminal_theme.hpp"

#include <QFontDatabase>

#include "app/platform/terminal/terminal_view.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

constexpr Color kCaretColor{0.38, 0.65, 1.0};

}  // namespace

QFont terminalFont(double pointSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    return font;
}

QColor qColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

void styleTerminalView(TerminalView& view, double fontSize, std::optional<int> tintIndex) {
    view.setTerminalFont(terminalFont(fontSize));
    view.setForegroundColor(qColor(terminalForegroundColor));
    view.setCaretColor(qColor(kCaretColor));
    view.setBackgroundColor(qColor(terminalBackground(tintIndex)));
}

}  // namespace orvane
