// The pictures of the sidebar, the layouts, the palette, Radar, the weekly
// report, the remote control and the quotas.
#include <QPainterPath>

#include <array>

#include "app/settings/tour_mocks.hpp"
#include "app/ui/orvane_mark.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/tour_mock_rules.hpp"
#include "core/shell/menu_commands.hpp"

namespace orvane {

namespace {

using TourPaint::color;
// Shared by measuring and drawing in this file: where a chip or an offset depends on a text's
// width, both calls must ask for the same font.
QFont face(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return TourPaint::font(size, weight, monospaced);
}
using TourPaint::white;

// Looked up afresh at each call, so the search prompt and the two answer buttons follow the
// language at the next draw.
QString localised(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

const QColor kText = color(Theme::textPrimary);
const QColor kMuted = color(Theme::textSecondary);

// A session row of the sidebar picture: icon, title bar, status dot at the end.
void sidebarSession(TourCanvas& c, SessionKind kind, const Color& status, double x, double y, double right) {
    c.brand(kind, {x, y + 1}, 12);
    c.bar({x + 18, y + 4.5}, 110, white(0.10));
    c.dot({right - 2.5, y + 7}, 5, color(status));
}

// These heights are the sums of the vertical steps in the matching `draw` methods, bottom margin
// included, so a change to a step needs one here. The sidebar's last row starts at 126, is 14 high
// and has 14 below it: 154.
constexpr int kSidebarHeight = 154;
constexpr int kPaletteHeight = 136;
// 13 of margin, tabs 22 + 12, cards 84 + 14, two rows of 14 with 8 between them and 13 below make
// 194.
constexpr int kRadarHeight = 194;
constexpr int kRemoteHeight = 196;
constexpr int kQuotaHeight = 104;

}  // namespace

SidebarMock::SidebarMock(QWidget* parent) : TourMock({236, kSidebarHeight}, parent) {}

void SidebarMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 236, kSidebarHeight));
    const double left = 14;
    const double right = 236 - 14;
    double y = 14;
    // Header: the sidebar symbol and its key chip.
    c.symbol("sidebar.leading", QRectF(left, y, 14, 16), 14, color(Theme::accent));
    // The key shown is read from the command table, so the picture keeps up with the real
    // shortcut.
    const auto& shortcut = menuCommandInfo(MenuCommand::toggleSidebar).shortcuts;
    // `front` on an empty container is undefined, so a command without a shortcut gives an empty
    // label. The size is passed along because the conversion then does not depend on a terminating
    // zero.
    const QString chip = shortcut.empty() ? QString() : QString::fromUtf8(shortcut.front().data(),
                                                                         static_cast<qsizetype>(shortcut.front().size()));
    const QFont chipFont = face(9.5, QFont::DemiBold);
    // The chip grows with its label, 6 on each side, because the shortcut's length is not fixed
    // here.
    const double chipWidth = TourCanvas::textWidth(chip, chipFont) + 12;
    c.capsule(QRectF(left + 20, y + 1, chipWidth, 14), color(Theme::accent, 0.14));
    c.text(chip, chipFont, color(Theme::accent), QRectF(left + 20, y + 1, chipWidth, 14), Qt::AlignHCenter);
    y += 16 + 10;
    // First project and its Claude and shell sessions.
    c.dot({left + 4, y + 6}, 8, color(projectPalette[0]));
    c.bar({left + 14, y + 3.5}, 86, white(0.16));
    y += 12 + 8;
    // Sessions are indented by 15 under their project, while `right` stays the card's inner edge
    // at 222.
    sidebarSession(c, SessionKind::claude, Theme::blue, left + 15, y, right);
    y += 14 + 6;
    sidebarSession(c, SessionKind::shell, Theme::green, left + 15, y, right);
    y += 14 + 12;
    // Second project and its Codex session.
    c.dot({left + 4, y + 6}, 8, color(projectPalette[2]));
    c.bar({left + 14, y + 3.5}, 86, white(0.16));
    y += 12 + 8;
    sidebarSession(c, SessionKind::codex, Theme::amber, left + 15, y, right);
}

namespace {

// A pane of the layout pictures: its tint, three bars in the corner, and the
// gold ring when focused.
void layoutPane(TourCanvas& c, const QRectF& rect, int tint, bool focused) {
    const QColor fill = color(terminalTints[static_cast<std::size_t>(tint)].color, 0.42);
    if (focused) {
        c.rounded(rect, 9, fill, color(Theme::gold), 1.5);
    } else {
        c.rounded(rect, 9, fill, color(Theme::hairline));
    }
    // The bars are placed relative to the pane's own corner, so they look the same in the tall
    // pane and the half-height ones.
    const QPointF at = rect.topLeft() + QPointF(10, 10);
    c.bar(at, 34, color(Theme::accent, 0.28), 4);
    c.bar(at + QPointF(0, 9), 64, white(0.14));
    c.bar(at + QPointF(0, 19), 46, white(0.14));
}

}  // namespace

LayoutMock::LayoutMock(QWidget* parent) : TourMock({297, 176}, parent) {}

void LayoutMock::draw(TourCanvas& c) const {
    layoutPane(c, QRectF(0, 0, 170, 176), 0, true);
    // Dividing by 2.0 keeps the fraction: 169 / 2.0 is 84.5, so the lower pane runs from 91.5 to
    // exactly 176. Integer division would give 84 and end it 1 short. Across, 170 + 7 + 120 fills
    // the 297.
    const double half = (176 - 7) / 2.0;
    layoutPane(c, QRectF(177, 0, 120, half), 1, false);
    layoutPane(c, QRectF(177, half + 7, 120, half), 2, false);
}

DropSplitMock::DropSplitMock(QWidget* parent) : TourMock({132, 60}, parent) {}

void DropSplitMock::draw(TourCanvas& c) const {
    // The pane sits 12 below the top, where the chip hangs over it.
    const QRectF pane(0, 12, 112, 48);
    c.rounded(pane, 7, color(terminalTints[0].color, 0.42), color(Theme::hairline));
    // The zone is measured back from the pane's trailing edge with an inset of 3, which puts it at
    // 57 to 109 across and 15 to 57 down.
    const QRectF zone(pane.right() - 3 - 52, pane.top() + 3, 52, pane.height() - 6);
    c.rounded(zone, 5, color(Theme::gold, 0.16), color(Theme::gold), 1.5);
    // The chip overhangs the pane by 20, from 89 to 132, the full width of the widget. It starts
    // at 0 and is 13 high, so it laps 1 over the pane's top edge and has to be drawn after it.
    const QRectF chip(pane.right() + 20 - 43, pane.top() - 12, 43, 13);
    c.rounded(chip, 4, color(Theme::panelBackground), color(Theme::gold, 0.75));
    c.dot({chip.left() + 7.5, chip.center().y()}, 5, color(Theme::green));
    c.bar({chip.left() + 14, chip.center().y() - 2}, 24, white(0.40), 4);
}

PaletteMock::PaletteMock(QWidget* parent) : TourMock({300, kPaletteHeight}, parent) {}

void PaletteMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 300, kPaletteHeight));
    const double left = 10;
    const double width = 280;
    double y = 10;
    const QRectF field(left, y, width, 28);
    c.rounded(field, 7, white(0.05));
    c.symbol("magnifyingglass", QRectF(field.left() + 9, field.top(), 12, field.height()), 12, kMuted);
    // The text starts 28 in, after the symbol, and gives up 36 in width, which leaves 8 free at
    // the field's right end.
    c.text(localised("palette.placeholder"), face(11.5), kMuted, QRectF(field.left() + 28, field.top(), width - 36, 28),
           Qt::AlignLeft);
    y += 28 + 6;
    const struct {
        SessionKind kind;
        bool selected;
        Color dot;
    } rows[] = {
        {SessionKind::claude, true, Theme::blue},
        {SessionKind::codex, false, Theme::amber},
        {SessionKind::shell, false, Theme::green},
    };
    // Rows are 26 high in steps of 28: they start at 44, 72 and 100, and the last ends at 126, 10
    // above the bottom of the card.
    for (const auto& row : rows) {
        const QRectF r(left, y, width, 26);
        if (row.selected) c.rounded(r, 6, color(Theme::accent, 0.14));
        c.brand(row.kind, {r.left() + 8, r.top() + 6.5}, 13);
        c.bar({r.left() + 29, r.center().y() - 2.5}, 118, white(row.selected ? 0.18 : 0.10));
        c.dot({r.right() - 12, r.center().y()}, 5, color(row.dot));
        y += 26 + 2;
    }
}

RadarMock::RadarMock(QWidget* parent) : TourMock({320, kRadarHeight}, parent) {}

void RadarMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 320, kRadarHeight));
    const double left = 13;
    const double width = 320 - 26;
    double y = 13;
    double x = left;
    for (const char* tab : {"globe", "newspaper", "puzzlepiece.extension"}) {
        // The `string_view` compares characters. Comparing the two `const char*` values directly
        // would compare addresses, which for equal literals need not match.
        const bool selected = std::string_view(tab) == "newspaper";
        const QRectF capsule(x, y, 34, 22);
        // Unselected tabs go through the same call with a transparent fill, so all three share one
        // layout.
        c.capsule(capsule, selected ? white(0.10) : QColor(Qt::transparent));
        c.symbol(tab, capsule, 12, selected ? kText : kMuted);
        x += 34 + 6;
    }
    y += 22 + 12;
    // The inner width of 294 less a gap of 10 gives two cards of 142. They start at 13 and 165,
    // and the second ends at 307, the same 13 from the edge.
    const double cardWidth = (width - 10) / 2;
    for (int i = 0; i < 2; ++i) {
        const double cx = left + i * (cardWidth + 10);
        const QRectF thumb(cx, y, cardWidth, 62);
        c.rounded(thumb, 7, white(0.07));
        c.symbol("play.fill", thumb, 16, color(Theme::accent, 0.8));
        c.bar({cx, y + 62 + 7}, 96, white(0.10));
        c.bar({cx, y + 62 + 17}, 58, white(0.07));
    }
    // 84 covers a thumbnail of 62 and the two bars beneath it, the lower of which starts 17 below
    // the thumbnail.
    y += 84 + 14;
    const QFont number = face(10.5, QFont::DemiBold, true);
    // The bar lengths are set by hand and are not in proportion to the counts: 187 is about 55 %
    // of 342, while 118 is about 79 % of 150. The numbers are right-aligned in a column of 26 so
    // that their digits line up.
    for (const auto& [count, bar] : {std::pair{"342", 150.0}, std::pair{"187", 118.0}}) {
        c.text(QString::fromLatin1(count), number, color(Theme::amber), QRectF(left, y, 26, 14), Qt::AlignRight);
        c.bar({left + 34, y + 4.5}, bar, white(0.10));
        y += 14 + 8;
    }
}

namespace {

// A share card's badge: a symbol and a bar on a tinted capsule.
void shippedBadge(TourCanvas& c, QPointF at, std::string_view symbol, const Color& tone, double bar) {
    const QRectF capsule(at, QSizeF(6 + 9 + 4 + bar + 6, 15));
    c.capsule(capsule, color(tone, 0.10), color(tone, 0.25));
    c.symbol(symbol, QRectF(at.x() + 6, at.y(), 9, 15), 9, color(tone));
    c.bar({at.x() + 19, at.y() + 5.5}, bar, white(0.20), 4);
}

void shippedHeader(TourCanvas& c, QPointF at) {
    // The mark is painted straight on the shared painter. Saving around it keeps a pen, brush or
    // transform it may set from reaching the shapes drawn next.
    c.painter().save();
    paintOrvaneMark(c.painter(), QRectF(at, QSizeF(13, 13)));
    c.painter().restore();
    c.bar({at.x() + 19, at.y() + 4}, 30, white(0.16));
}

// One value per cell, seven columns in five rows. `heatCellOpacity` turns each into the strength
// of the accent colour. The loops take their bounds from this array, but the room on the narrow
// card does not grow with it.
constexpr std::array<std::array<double, 7>, 5> kHeat{{
    {0.3, 0.7, 0.9, 0.5, 0, 0, 0.4},
    {0.6, 0.9, 0.7, 0, 0, 0.3, 0.9},
    {0.4, 0.6, 0, 0, 0, 0, 0.5},
    {0, 0.8, 0.9, 0.6, 0, 0, 0},
    {0.5, 0.7, 0.3, 0, 0, 0.4, 0.7},
}};

}  // namespace

ShippedMock::ShippedMock(QWidget* parent) : TourMock({300, 152}, parent) {}

void ShippedMock::draw(TourCanvas& c) const {
    using TourMockRules::fillWidth;
    // The two cards, 14 apart, centred in the row.
    const double wideX = (300 - 168 - 14 - 100) / 2.0;
    const double narrowX = wideX + 168 + 14;
    const QString hero = QStringLiteral("+22 h");

    // Wide card.
    c.mockCard(QRectF(wideX, 0, 168, 152), 10);
    double x = wideX + 12;
    double y = 12;
    shippedHeader(c, {x, y});
    y += 13 + 8;
    const QFont wideHero = face(26, QFont::Bold);
    c.text(hero, wideHero, color(Theme::accent), QPointF(x, y));
    // The step depends on the font's real line height, so everything down to the badge shifts with
    // it. At a line height of 31 the two gauges start at 83 and 95.
    y += TourCanvas::lineHeight(wideHero) + 2;
    c.bar({x, y}, 74, white(0.16));
    y += 5 + 12;
    for (const auto& [fraction, fill] : {std::pair{1.0, color(Theme::accent)}, std::pair{0.29, color(Theme::textSecondary, 0.55)}}) {
        c.bar({x, y}, 26, white(0.10));
        // The faint track is drawn at full length and the fill is laid over it from the same x, so
        // the order of these two calls matters.
        c.bar({x + 32, y}, 74, white(0.06));
        c.bar({x + 32, y}, fillWidth(74, fraction, 5), fill);
        y += 5 + 7;
    }
    // The badge is placed from the card's bottom edge, 125 from the top, and so stays put whatever
    // the line height above it turns out to be.
    shippedBadge(c, {x, 152 - 12 - 15}, "square.stack.3d.up.fill", Theme::accent, 40);

    // Narrow card.
    c.mockCard(QRectF(narrowX, 0, 100, 152), 10);
    x = narrowX + 10;
    y = 10;
    shippedHeader(c, {x, y});
    y += 13 + 6;
    const QFont narrowHero = face(22, QFont::Bold);
    c.text(hero, narrowHero, color(Theme::accent), QPointF(x, y));
    y += TourCanvas::lineHeight(narrowHero) + 1;
    c.bar({x, y}, 54, white(0.16));
    y += 5 + 6;
    c.painter().fillRect(QRectF(x, y, 80, 1), color(Theme::hairline));
    y += 1 + 6;
    for (std::size_t row = 0; row < kHeat.size(); ++row) {
        for (std::size_t col = 0; col < kHeat[row].size(); ++col) {
            // Cells of 8 by 7 in steps of 10 by 9 leave gaps of 2 and make a grid 68 wide and 43
            // high. With a hero line height of 27 it runs from 75 to 118, clear of the badge at
            // 127.
            const QRectF cell(x + static_cast<double>(col) * 10, y + static_cast<double>(row) * 9, 8, 7);
            c.rounded(cell, 1.5, color(Theme::accent, TourMockRules::heatCellOpacity(kHeat[row][col])));
        }
    }
    shippedBadge(c, {x, 152 - 10 - 15}, "flame.fill", Theme::amber, 26);
}

RemoteMock::RemoteMock(QWidget* parent) : TourMock({232, kRemoteHeight}, parent) {}

void RemoteMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 232, kRemoteHeight), 18);
    const double left = 12;
    const double width = 232 - 24;
    double y = 12;
    // Top bar: the session's dot, title and model, and its age.
    c.dot({left + 3.5, y + 7}, 7, color(Theme::amber));
    c.text(QStringLiteral("Refondre le pilotage"), face(11.5, QFont::DemiBold), kText, QPointF(left + 13, y - 1));
    c.text(QStringLiteral("claude · opus-5"), face(9), kMuted, QPointF(left + 13, y + 14));
    // This text shares the title's line: it is aligned right across the full inner width, so a
    // longer title would run into it.
    c.text(QStringLiteral("19s"), face(9, QFont::Normal, true), kMuted, QRectF(left, y, width, 14), Qt::AlignRight);
    y += 28 + 10;
    // The conversation.
    const QRectF box(left, y, width, 98);
    // This `QColor` constructor takes alpha as 0 to 255, so the fraction is converted: 0.28 * 255
    // = 71.4, rounded to 71.
    c.rounded(box, 10, QColor(0, 0, 0, qRound(0.28 * 255)));
    double by = box.top() + 10;
    const double bx = box.left() + 10;
    const double bw = box.width() - 20;
    const QFont label = face(7.5, QFont::Bold);
    const QFont message = face(10.5);
    // The samples are written in French whatever the language, and the accented letters are why
    // they go through `fromUtf8`; read as Latin-1, each would turn into two characters. `by` then
    // moves on by the height `wrapped` returns, so a message that needs two lines pushes down what
    // follows. The box keeps its 98 all the same.
    for (const auto& [who, tone, said] :
         {std::tuple{"TOI", Theme::blue, "où en est le build ?"}, std::tuple{"AGENT", Theme::green, "716 tests passent, je commite."}}) {
        c.text(QString::fromUtf8(who), label, color(tone), QPointF(bx, by));
        by += TourCanvas::lineHeight(label) + 2;
        by += c.wrapped(QString::fromUtf8(said), message, kText, QRectF(bx, by, bw, 60)) + 8;
    }
    const QFont tool = face(9.5, QFont::DemiBold, true);
    // The returned width puts the command 6 after the tool's name.
    const double bash = c.text(QStringLiteral("Bash"), tool, kText, QPointF(bx, by));
    c.text(QStringLiteral("git commit"), face(9.5, QFont::Normal, true), kMuted, QPointF(bx + bash + 6, by));
    y = box.bottom() + 10;
    // The two answers.
    const double buttonWidth = (width - 8) / 2;
    // `index` picks the button's column: each is 100 wide, at 12 and at 12 + 108 = 120, so the
    // second ends at 220, 12 from the edge. The labels are looked up by key, unlike the sample
    // texts above.
    for (const auto& [key, tone, index] :
         {std::tuple{"tour.remote.approve", Theme::green, 0}, std::tuple{"tour.remote.deny", Theme::red, 1}}) {
        const QRectF button(left + index * (buttonWidth + 8), y, buttonWidth, 26);
        c.rounded(button, 8, color(tone, 0.14));
        c.text(localised(key), face(11, QFont::DemiBold), color(tone), button, Qt::AlignHCenter);
    }
}

QuotaMock::QuotaMock(QWidget* parent) : TourMock({320, kQuotaHeight}, parent) {}

void QuotaMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 320, kQuotaHeight));
    const double left = 16;
    const double width = 320 - 32;
    double y = 16;
    // `alerting` is set by hand and not derived from `percent`, so keep it in step with the mark
    // at 75: 36 stays below it and 78 is past it. `percent` is a double, which also keeps the
    // division by 100 below from truncating to 0.
    const struct {
        SessionKind kind;
        const char* name;
        double percent;
        Color tone;
        bool alerting;
    } blocks[] = {
        {SessionKind::claude, "Claude Code", 36, Theme::green, false},
        {SessionKind::codex, "Codex", 78, Theme::amber, true},
    };
    for (const auto& block : blocks) {
        c.brand(block.kind, {left, y + 1.5}, 13);
        const QFont nameFont = face(11.5, QFont::DemiBold);
        // The returned width places the bell 5 after the name, so the bell follows a name of a
        // different length.
        const double name = c.text(QString::fromLatin1(block.name), nameFont, kText, QPointF(left + 19, y));
        if (block.alerting) {
            c.symbol("bell.badge.fill", QRectF(left + 19 + name + 5, y, 11, 16), 11, color(Theme::amber));
        }
        c.text(QString::fromStdString(TourMockRules::percentText(block.percent)), face(11.5, QFont::Bold, true),
               color(block.tone), QRectF(left, y, width, 16), Qt::AlignRight);
        y += 16 + 7;
        // The gauge, clipped to its capsule: track, fill, and the 75 % mark.
        const QRectF track(left, y, width, 6);
        QPainterPath clip;
        clip.addRoundedRect(track, 3, 3);
        // The clip cuts the square ends of the three fills to the rounded track. Without the
        // matching `restore` it would remain for the next block and hide its icon and texts.
        c.painter().save();
        c.painter().setClipPath(clip);
        c.painter().fillRect(track, white(0.07));
        c.painter().fillRect(QRectF(left, y, TourMockRules::fillWidth(width, block.percent / 100), 6),
                             color(block.tone, 0.85));
        // The mark is drawn after the fill so that a gauge past it does not cover it. On the track
        // of 288 it stands 216 in, at x = 232, while 78 % comes to about 224.6 and reaches beyond
        // it.
        c.painter().fillRect(QRectF(left + width * 0.75, y, 1.5, 6), white(0.22));
        c.painter().restore();
        y += 6 + 14;
    }
}

}  // namespace orvane
