/*
 * Draws the panel's controls by hand with QPainter. The size hints add up margins and font metrics
 * that the paint methods use again, so a change to one side needs the same change on the other.
 * Option chips and file rows take their state in the constructor and keep it, so a new choice or a
 * newly created file shows once the widget is built again. An agent pill can be switched later and
 * then asks for a new layout as well as a repaint. The line-limited text breaks its lines twice,
 * once to measure and once to paint, and both runs must agree.
 */
#include "app/agents/config_widgets.hpp"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/symbols.hpp"
#include "core/agents/home_path.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

// The given alpha replaces the colour's own alpha; it does not scale it.
QColor withAlpha(const Color& c, double alpha) {
    QColor q = qColor(c);
    q.setAlphaF(static_cast<float>(alpha));
    return q;
}

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

// The radius is half the height, which makes the short sides full half circles. A fully
// transparent stroke means no outline, and the second pass is skipped.
void paintCapsule(QPainter& p, const QRectF& r, const QColor& fill, const QColor& stroke) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (stroke.alpha() > 0) {
        p.setPen(QPen(stroke, 1));
        p.setBrush(Qt::NoBrush);
        // A pen one unit wide is centred on its path, so the outline moves in by half a unit to
        // stay inside the widget instead of being clipped. For a capsule 26 high the fill has
        // radius 13 and the outline 12.5.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
}

// A symbol as tall as the font's letters.
int symbolSide(const QFont& font) { return std::max(8, QFontMetrics(font).height() - 2); }

}  // namespace

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, 11, withAlpha(Theme::textSecondary, 0.8), false, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    label->setFont(font);
    return label;
}

// --- OptionChip --------------------------------------------------------------

OptionChip::OptionChip(const QString& option, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    setText(option);
    // The weight is set once, because the selection never changes after construction. sizeHint and
    // paintEvent both read font(), so a semibold chip is also measured as semibold.
    setFont(pointFont(12.5, selected ? QFont::DemiBold : QFont::Normal, FontFace::monospaced));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OptionChip::sizeHint() const {
    const QFontMetrics m(font());
    // Leaves 10 at the left and right and 5 above and below: a value 40 wide in a font 17 high
    // gives a chip of 60 by 27.
    return {m.horizontalAdvance(text()) + 20, m.height() + 10};
}

void OptionChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCapsule(p, QRectF(rect()), selected_ ? withAlpha(Theme::accent, 0.28) : white(0.05),
                 selected_ ? withAlpha(Theme::accent, 0.7) : QColor(Qt::transparent));
    p.setPen(qColor(selected_ ? Theme::textPrimary : Theme::textSecondary));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- AgentPill ---------------------------------------------------------------

AgentPill::AgentPill(SessionKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    const DisplayText name = displayName(kind);
    // The name is either a translation key or literal text. It is resolved once here, so a pill
    // keeps the wording of the language in force when it was built.
    name_ = QString::fromStdString(name.isKey ? L10n::t(name.text) : std::string(name.text));
    setText(name_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AgentPill::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    // Selection changes the font weight and with it the width of the name, so the layout has to
    // ask for the size again; a repaint alone could clip the semibold name.
    updateGeometry();
    update();
}

QFont AgentPill::nameFont() const { return pointFont(13.5, selected_ ? QFont::DemiBold : QFont::Normal); }

QSize AgentPill::sizeHint() const {
    const QFontMetrics m(nameFont());
    // From left to right: margin 13, icon 14, gap 7, name, margin 13. A name 80 wide gives 127.
    // The icon position and the text rectangle in paintEvent repeat these numbers.
    return {13 + 14 + 7 + m.horizontalAdvance(name_) + 13, std::max(14, m.height()) + 16};
}

void AgentPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCapsule(p, QRectF(rect()), white(selected_ ? 0.09 : 0.03),
                 selected_ ? withAlpha(color(kind_), 0.6) : QColor(Qt::transparent));
    const QRect icon(13, (height() - 14) / 2, 14, 14);
    p.drawPixmap(icon, BrandIcon::pixmap(kind_, 14, devicePixelRatioF()));
    p.setFont(nameFont());
    p.setPen(qColor(selected_ ? Theme::textPrimary : Theme::textSecondary));
    // QRect::right() is the last column inside the rectangle, here 13 + 14 - 1 = 26, hence the +
    // 1. The text starts at 34 and its rectangle reaches the right edge of the pill.
    p.drawText(QRect(icon.right() + 1 + 7, 0, width() - icon.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               name_);
}

// --- FileRow -----------------------------------------------------------------

FileRow::FileRow(const QString& title, const QString& path, const std::string& home, QWidget* parent)
    : QAbstractButton(parent),
      title_(title),
      path_(path),
      shownPath_(QString::fromStdString(abbreviatingHome(path.toStdString(), home))) {
    // Asked once per build; a path that cannot be seen counts as missing.
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone counts as missing, while a
    // directory at this path would count as existing. The answer drives the symbol, its colour and
    // the action word.
    exists_ = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString FileRow::symbol() const { return exists_ ? QStringLiteral("doc.text") : QStringLiteral("doc.badge.plus"); }

QString FileRow::actionText() const {
    return QString::fromStdString(L10n::t(exists_ ? "common.edit" : "common.create"));
}

QSize FileRow::sizeHint() const {
    const QFontMetrics title(pointFont(13.5, QFont::Medium));
    const QFontMetrics path(pointFont(11.5, QFont::Normal, FontFace::monospaced));
    const QFontMetrics action(pointFont(12, QFont::DemiBold));
    const int width = 12 + 16 + 10 + std::max(title.horizontalAdvance(title_), path.horizontalAdvance(shownPath_)) +
                      10 + action.horizontalAdvance(actionText()) + 12;
    return {width, 9 + title.height() + 1 + path.height() + 9};
}

// The row may shrink to a width of 120, far below its hint; paintEvent then elides the title and
// path. The height stays that of the hint, since both text lines are always drawn.
QSize FileRow::minimumSizeHint() const { return {120, sizeHint().height()}; }

void FileRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(Theme::cardFill));
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const QFont titleFont = pointFont(13.5, QFont::Medium);
    const QFont pathFont = pointFont(11.5, QFont::Normal, FontFace::monospaced);
    const QFont actionFont = pointFont(12, QFont::DemiBold);
    const QFontMetrics tm(titleFont), pm(pathFont), am(actionFont);

    const int side = symbolSide(pointFont(13));
    const QColor iconColor = exists_ ? qColor(Theme::textSecondary) : qColor(Theme::amber);
    p.drawPixmap(QRect(12, (height() - side) / 2, side, side),
                 symbolPixmap(symbol().toStdString(), side, iconColor, devicePixelRatioF()));

    const QString action = actionText();
    // The action word is measured first because it is never elided: it keeps its full width at the
    // right, and the title and path share what remains.
    const int actionWidth = am.horizontalAdvance(action);
    p.setFont(actionFont);
    p.setPen(qColor(Theme::accent));
    p.drawText(QRect(width() - 12 - actionWidth, 0, actionWidth, height()), Qt::AlignVCenter | Qt::AlignRight, action);

    const int textLeft = 12 + side + 10;
    // With an icon side of 16, a row 400 wide and an action 30 wide, the text starts at 38 and
    // gets 400 - 38 - 10 - 30 - 12 = 310. The lower bound of 0 covers rows too narrow for any
    // text.
    const int textWidth = std::max(0, width() - textLeft - 10 - actionWidth - 12);
    const int top = (height() - (tm.height() + 1 + pm.height())) / 2;
    p.setFont(titleFont);
    p.setPen(qColor(Theme::textPrimary));
    p.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_, Qt::ElideRight, textWidth));
    p.setFont(pathFont);
    p.setPen(withAlpha(Theme::textSecondary, 0.8));
    // The path is cut in the middle so that both its start and the file name at its end stay
    // readable.
    p.drawText(QRect(textLeft, top + tm.height() + 1, textWidth, pm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               pm.elidedText(shownPath_, Qt::ElideMiddle, textWidth));
}

// --- ElidedText --------------------------------------------------------------

ElidedText::ElidedText(const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), maxLines_(std::max(1, maxLines)) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts call heightForWidth, without which the widget would get the single line of its
    // size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setMaxLines(int lines) {
    lines = std::max(1, lines);
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

// Lays the text out as paintEvent does and stops at the limit: a text that needs five lines with a
// limit of three gives 3. Wrap mode and font must match those in paintEvent.
int ElidedText::linesFor(int width) const {
    if (text_.isEmpty()) return 0;
    // Before the first layout there is no usable width, so one line is assumed instead of breaking
    // the text at nothing.
    if (width <= 0) return 1;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (lines < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text the line takes, so it must be set before the next
        // createLine.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int ElidedText::heightForWidth(int width) const {
    return linesFor(width) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedText::sizeHint() const {
    const QFontMetrics m(font());
    // The width is capped at 400 so that a long text does not ask for a window as wide as its
    // single line.
    return {std::min(m.horizontalAdvance(text_), 400), m.lineSpacing()};
}

QSize ElidedText::minimumSizeHint() const { return {0, text_.isEmpty() ? 0 : QFontMetrics(font()).lineSpacing()}; }

void ElidedText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_);
    const QFontMetrics m(font());
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    while (static_cast<int>(lines.size()) < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width());
        // Lines are placed at multiples of lineSpacing, the same step heightForWidth multiplies
        // by, so the last line ends within the height asked for.
        line.setPosition(QPointF(0, double(lines.size()) * m.lineSpacing()));
        lines.push_back(line);
    }
    layout.endLayout();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        const bool last = i + 1 == lines.size();
        const int end = line.textStart() + line.textLength();
        // Text remaining after the last line means the limit was reached. That line is then drawn
        // from its first character with everything that follows, so the ellipsis falls where the
        // width ends.
        if (last && end < text_.size()) {
            // The rest of the text, on one line, cut with an ellipsis.
            QString rest = text_.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // drawText at a point expects the baseline, whereas a text line's position is its top;
            // adding the ascent aligns this line with those drawn by line.draw.
            p.drawText(QPointF(0, line.y() + m.ascent()), m.elidedText(rest, Qt::ElideRight, width()));
        } else {
            line.draw(&p, QPointF(0, 0));
        }
    }
}

}  // namespace orvane
