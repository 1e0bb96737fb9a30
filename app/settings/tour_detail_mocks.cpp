// The pictures of the tray item, the review page, the approval notification
// with the usage-limit banner, and the dev servers.
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/settings/tour_mocks.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/tour_mock_rules.hpp"

namespace orvane {

namespace {

using TourPaint::color;
// Every font of these pictures comes from here, so a width measured with one call of `face` holds
// for text drawn with an equal call. Measuring and drawing must pass the same size, weight and
// pitch.
QFont face(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return TourPaint::font(size, weight, monospaced);
}
using TourPaint::white;

// The key is looked up on each call, so text drawn through this follows the language in force at
// that draw.
QString localised(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// Built once during static initialisation and shared by all draws here, so `Theme::textPrimary`
// must already hold its value by then, as a constant-initialised one does.
const QColor kText = color(Theme::textPrimary);
const QColor kMuted = color(Theme::textSecondary);

// The tray item: the filled mark and the count, on a faint capsule.
double menuBarItemWidth() { return 9 + 13 + 4 + TourCanvas::textWidth(QStringLiteral("2"), face(12, QFont::DemiBold)) + 9; }

}  // namespace

// The widget is made as wide as its content: the item, a gap of 8 and the caption, rounded up to
// whole pixels with 2 to spare. The fonts here must match those in `draw`, which divides up the
// same width. The caption is measured once, in the language in force at construction.
MenuBarMock::MenuBarMock(QWidget* parent)
    : TourMock({static_cast<int>(std::ceil(menuBarItemWidth() + 8 +
                                           TourCanvas::textWidth(localised("tour.flow.menubar"), face(13)))) + 2,
                26},
               parent) {}

void MenuBarMock::draw(TourCanvas& c) const {
    // This is the same sum the constructor used, so the capsule ends where its trailing padding of
    // 9 does and the caption starts 8 after it.
    const double item = menuBarItemWidth();
    c.capsule(QRectF(0, 0, item, 26), white(0.08));
    c.symbol("circle.hexagongrid.circle.fill", QRectF(9, 0, 13, 26), 13, kText);
    // 26 is 9 + 13 + 4: leading padding, symbol and gap, as `menuBarItemWidth` adds them. The two
    // must change together.
    c.text(QStringLiteral("2"), face(12, QFont::DemiBold), color(Theme::accent), QRectF(26, 0, item - 26, 26),
           Qt::AlignLeft);
    c.text(localised("tour.flow.menubar"), face(13), kMuted, QRectF(item + 8, 0, width() - item - 8, 26), Qt::AlignLeft);
}

namespace {

enum class LineKind { context, added, removed };

// The switch names each kind and has no default, so a compiler that checks enum switches can point
// out a kind added later. Context leaves the switch for the dimmed text colour below it.
QColor lineInk(LineKind kind) {
    switch (kind) {
        case LineKind::added: return color({0.72, 0.94, 0.78, 1});
        case LineKind::removed: return color({0.98, 0.74, 0.74, 1});
        case LineKind::context: break;
    }
    return color(Theme::textPrimary, 0.7);
}

// One changed file: status dot, name cut at its beginning, the counts.
void fileRow(TourCanvas& c, const QRectF& row, const Color& status, const QString& name, int added, int removed,
             bool selected) {
    if (selected) c.rounded(row, 5, white(0.06));
    // The background above fills the full row while the content keeps to this inset. A row of 148
    // by 20 at x = 10 leaves content from 16 to 152, 12 high.
    const QRectF inner = row.adjusted(6, 4, -6, -4);
    c.dot({inner.left() + 2.5, inner.center().y()}, 5, color(status));
    const QFont count = face(8.5, QFont::DemiBold, true);
    // `right` is the free edge and moves left as items are placed. The counts are laid out from
    // the right first, and the name gets what remains.
    double right = inner.right();
    // A file with nothing removed shows no "-0". `right` then stays put and the added count moves
    // to the row's end, as for "DiffView" with 96 added.
    if (removed >= 1) {
        const QString text = QStringLiteral("-%1").arg(removed);
        const double w = TourCanvas::textWidth(text, count);
        c.text(text, count, color(Theme::red), QRectF(right - w, inner.top(), w, inner.height()), Qt::AlignLeft);
        right -= w + 6;
    }
    const QString plus = QStringLiteral("+%1").arg(added);
    const double w = TourCanvas::textWidth(plus, count);
    c.text(plus, count, color(Theme::green), QRectF(right - w, inner.top(), w, inner.height()), Qt::AlignLeft);
    right -= w + 2;
    const double nameLeft = inner.left() + 5 + 6;
    // The width is held at zero or more, because wide counts in a narrow row could push `right`
    // past `nameLeft` and give a negative rectangle. Eliding on the left keeps the end of the
    // name, where the extension is.
    c.text(name, face(9.5, QFont::Medium), kText, QRectF(nameLeft, inner.top(), std::max(0.0, right - nameLeft), inner.height()),
           Qt::AlignLeft, Qt::ElideLeft);
}

// A numbered diff line: the two gutters, then the text with its one
// highlighted word, on the kind's background across the column.
void diffLine(TourCanvas& c, const QRectF& line, const char* oldNumber, const char* newNumber, const QString& text,
              LineKind kind, const QString& highlight) {
    const QFont mono = face(8.5, QFont::Normal, true);
    // The tint goes down first and covers the whole line, including the 1 above and below that
    // `inner` leaves out. The highlight and the text are painted over it.
    if (kind == LineKind::added) c.painter().fillRect(line, color(Theme::green, 0.1));
    if (kind == LineKind::removed) c.painter().fillRect(line, color(Theme::red, 0.1));
    const QColor numbers = color(Theme::textSecondary, 0.5);
    const QRectF inner = line.adjusted(0, 1, 0, -1);
    // A null number leaves its gutter blank but still takes its 18, so the texts of added, removed
    // and context lines start at the same x.
    if (oldNumber != nullptr) {
        c.text(QString::fromLatin1(oldNumber), mono, numbers, QRectF(inner.left(), inner.top(), 18, inner.height()), Qt::AlignRight);
    }
    if (newNumber != nullptr) {
        c.text(QString::fromLatin1(newNumber), mono, numbers, QRectF(inner.left() + 18, inner.top(), 18, inner.height()),
               Qt::AlignRight);
    }
    const double textLeft = inner.left() + 18 + 18 + 5;
    // The range counts bytes of this UTF-8 string, so the pieces are cut from it and not from the
    // `QString`, whose indices count UTF-16 units and differ once a character is not ASCII.
    const std::string utf8 = text.toStdString();
    if (const auto range = TourMockRules::highlightRange(utf8, highlight.toStdString())) {
        const QString before = QString::fromStdString(utf8.substr(0, range->start));
        const QString word = QString::fromStdString(utf8.substr(range->start, range->length));
        // The word's place is found by measuring what stands before it in the line's own font. In
        // "- needsAttention = true" the word "true" starts at byte 19 and is 4 long, so the wash
        // begins after the width of the first 19 characters.
        const double x = textLeft + TourCanvas::textWidth(before, mono);
        const Color& tone = kind == LineKind::removed ? Theme::red : Theme::green;
        c.rounded(QRectF(x, inner.top(), TourCanvas::textWidth(word, mono), inner.height()), 2, color(tone, 0.26));
    }
    // The text comes last so that its glyphs lie on top of the wash. With a line from 179 to 370
    // it starts at 179 + 41 = 220 and has 150 to fill.
    c.text(text, mono, lineInk(kind), QRectF(textLeft, inner.top(), line.right() - textLeft, inner.height()), Qt::AlignLeft);
}

}  // namespace

ReviewMock::ReviewMock(QWidget* parent) : TourMock({380, 150}, parent) {}

void ReviewMock::draw(TourCanvas& c) const {
    c.mockCard(QRectF(0, 0, 380, 150));
    // The changed files: a column 168 wide.
    const struct {
        Color status;
        const char* name;
        int added, removed;
        bool selected;
    } files[] = {
        {Theme::amber, "SessionController", 42, 6, true},
        {Theme::amber, "Notifier", 18, 2, false},
        {Theme::green, "DiffView", 96, 0, false},
    };
    // Rows are 20 high with 5 between them, so the three start at 10, 35 and 60. Each runs from x
    // = 10 to 158, which leaves 10 on both sides of the 168 column.
    double y = 10;
    for (const auto& file : files) {
        // Named as the sources of the language this program is written in.
        const QString name = QString::fromLatin1(file.name) + QStringLiteral(".cpp");
        fileRow(c, QRectF(10, y, 168 - 20, 20), file.status, name, file.added, file.removed, file.selected);
        y += 20 + 5;
    }
    c.painter().fillRect(QRectF(168, 0, 1, 150), color(Theme::hairline));
    // The diff: the hunk header, then five numbered lines.
    const double left = 169 + 10;
    const double width = 380 - 169 - 20;
    const QFont mono = face(8.5, QFont::Normal, true);
    y = 10;
    // `text` at a point returns the width it drew, which places the function name 6 after the hunk
    // range in whatever font was found.
    const double header = c.text(QStringLiteral("@@ -204,6 +204,9 @@"), mono, color(Theme::textSecondary, 0.75), QPointF(left, y));
    c.text(QStringLiteral("func answer(_:)"), mono, color(Theme::textPrimary, 0.7), QPointF(left + header + 6, y));
    y += TourCanvas::lineHeight(mono) + 3;
    const double lineHeight = TourCanvas::lineHeight(mono) + 2;
    // The numbers have to be kept consistent by hand: a context line moves both counters on, a
    // removed line only the old one, an added line only the new one. After one removal and two
    // additions, old 206 therefore stands beside new 207.
    const struct {
        const char* oldNumber;
        const char* newNumber;
        const char* text;
        LineKind kind;
        const char* highlight;
    } lines[] = {
        {"204", "204", "  guard !hasExited else {", LineKind::context, ""},
        {"205", nullptr, "- needsAttention = true", LineKind::removed, "true"},
        {nullptr, "205", "+ needsAttention = false", LineKind::added, "false"},
        {nullptr, "206", "+ approvalAnswered = false", LineKind::added, ""},
        {"206", "207", "  onChange?()", LineKind::context, ""},
    };
    for (const auto& line : lines) {
        diffLine(c, QRectF(left, y, width, lineHeight), line.oldNumber, line.newNumber, QString::fromLatin1(line.text),
                 line.kind, QString::fromLatin1(line.highlight));
        y += lineHeight + 2;
    }
}

namespace {

// An answer of the notification: its label on a capsule of its colour.
QRectF actionPill(TourCanvas& c, const QString& label, const Color& tone, QPointF topRight, double width) {
    const QRectF pill(topRight.x() - width, topRight.y(), width, 17);
    c.capsule(pill, color(tone, 0.14));
    c.text(label, face(9, QFont::DemiBold), color(tone), pill, Qt::AlignHCenter);
    return pill;
}

}  // namespace

ResumeMock::ResumeMock(QWidget* parent) : TourMock({380, 106}, parent) {}

void ResumeMock::draw(TourCanvas& c) const {
    // The notification with its two answers.
    const QRectF note(0, 0, 380, 61);
    c.rounded(note, 10, white(0.05), color(Theme::hairline));
    const QRectF icon(10, 10, 26, 26);
    c.rounded(icon, 7, color(Theme::accent, 0.16));
    c.symbol("bell.badge", icon, 11, color(Theme::accent));
    const QString approve = localised("notif.action.approve");
    const QString deny = localised("notif.action.deny");
    // This must equal the font `actionPill` draws with, as the pill width is measured here and
    // used there.
    const QFont pill = face(9, QFont::DemiBold);
    // Both answers get the width of the longer label plus 8 on each side, so they form an even
    // column in any language.
    const double pillWidth = std::max(TourCanvas::textWidth(approve, pill), TourCanvas::textWidth(deny, pill)) + 16;
    const double textLeft = icon.right() + 9;
    // The texts get what the pills leave: they start at 45, and the right side gives up 10 of
    // margin, the pill and a gap of 9. A pill 60 wide leaves 380 - 10 - 60 - 9 - 45 = 256.
    const double textWidth = note.right() - 10 - pillWidth - 9 - textLeft;
    c.text(QStringLiteral("Orvane"), face(9, QFont::DemiBold), kMuted, QRectF(textLeft, 10, textWidth, 11), Qt::AlignLeft);
    c.text(localised("tour.resume.mock.question"), face(10.5, QFont::Medium), kText, QRectF(textLeft, 24, textWidth, 14),
           Qt::AlignLeft);
    c.text(QStringLiteral("Bash: npm run build"), face(9, QFont::Normal, true), kMuted, QRectF(textLeft, 41, textWidth, 11),
           Qt::AlignLeft);
    actionPill(c, approve, Theme::green, {note.right() - 10, 12}, pillWidth);
    // The second pill sits one pill height of 17 and a gap of 4 lower, from 33 to 50 in the note
    // of 61.
    actionPill(c, deny, Theme::red, {note.right() - 10, 12 + 17 + 4}, pillWidth);

    // The usage-limit banner with the resume time.
    const QRectF banner(0, note.bottom() + 10, 380, 35);
    c.rounded(banner, 10, white(0.03), color(Theme::hairline));
    const QRectF row = banner.adjusted(11, 9, -11, -9);
    c.symbol("moon.zzz", QRectF(row.left(), row.top(), 11, row.height()), 11, color(Theme::amber));
    const QFont time = face(10, QFont::DemiBold, true);
    const double timeWidth = TourCanvas::textWidth(QStringLiteral("07:00"), time) + 12;
    // The chip is placed from the right before the sentence is drawn, because the sentence's width
    // is whatever lies between the symbol and 8 short of the chip.
    const QRectF chip(row.right() - timeWidth, row.center().y() - 8, timeWidth, 16);
    c.text(localised("tour.resume.mock.blocked"), face(10.5), kText, QRectF(row.left() + 19, row.top(), chip.left() - 8 - row.left() - 19, row.height()),
           Qt::AlignLeft);
    c.capsule(chip, color(Theme::amber, 0.14));
    c.text(QStringLiteral("07:00"), time, color(Theme::amber), chip, Qt::AlignHCenter);
}

namespace {

struct Pill {
    QString address;
    QString framework;
    bool highlighted;
};

// The strip's fonts: the design's 10.5, smaller where a wide fixed-pitch
// face would push the pills past the card.
struct PillFonts {
    QFont address;
    QFont name;
};
PillFonts pillFonts(double size) { return {face(size, QFont::DemiBold, true), face(size)}; }

// These terms mirror the steps `serverPill` takes: padding 8, dot 5, gap 6, address, gap 6,
// framework, then gap 6 and arrow 8 if highlighted, padding 8. With texts 90 and 30 wide that is
// 153, or 167 highlighted. A change in one needs the same change in the other.
double pillWidth(const Pill& pill, const PillFonts& fonts) {
    return 8 + 5 + 6 + TourCanvas::textWidth(pill.address, fonts.address) + 6 +
           TourCanvas::textWidth(pill.framework, fonts.name) + (pill.highlighted ? 6 + 8 : 0) + 8;
}

// A running server of the strip: its dot, address and framework, and the
// arrow that opens it on the highlighted one.
void serverPill(TourCanvas& c, const Pill& pill, const PillFonts& fonts, QPointF at) {
    const QRectF capsule(at, QSizeF(pillWidth(pill, fonts), 21));
    c.capsule(capsule, white(pill.highlighted ? 0.09 : 0.05),
              pill.highlighted ? color(Theme::accent, 0.35) : color(Theme::hairline));
    double x = at.x() + 8;
    c.dot({x + 2.5, capsule.center().y()}, 5, color(Theme::green));
    x += 5 + 6;
    const double address = TourCanvas::textWidth(pill.address, fonts.address);
    // The rectangle is 1 wider than the measured text to give rounding some room, but `x` moves on
    // by the measured width alone, which keeps the total equal to `pillWidth`.
    c.text(pill.address, fonts.address, kText, QRectF(x, capsule.top(), address + 1, 21), Qt::AlignLeft);
    x += address + 6;
    const double name = TourCanvas::textWidth(pill.framework, fonts.name);
    c.text(pill.framework, fonts.name, kMuted, QRectF(x, capsule.top(), name + 1, 21), Qt::AlignLeft);
    x += name + 6;
    if (pill.highlighted) c.symbol("arrow.up.right", QRectF(x, capsule.top(), 8, 21), 7.5, color(Theme::accent));
}

void serverRow(TourCanvas& c, const QRectF& row, const QColor& project, const char* name, const char* address,
               const char* framework) {
    c.rounded(row, 7, white(0.03), color(Theme::hairline));
    const QRectF inner = row.adjusted(9, 5, -9, -5);
    c.rounded(QRectF(inner.left(), inner.center().y() - 3.5, 7, 7), 2, project);
    double x = inner.left() + 7 + 7;
    // The name gets a fixed 34 whatever its length, so the addresses of all rows start at the same
    // x. The framework has no such column and follows its address by 7.
    c.text(QString::fromLatin1(name), face(10.5, QFont::Medium), kMuted, QRectF(x, inner.top(), 34, inner.height()), Qt::AlignLeft);
    x += 34 + 7;
    const PillFonts fonts = pillFonts(10.5);
    x += c.text(QString::fromLatin1(address), fonts.address, kText, QPointF(x, inner.top() + 1)) + 7;
    c.text(QString::fromLatin1(framework), fonts.name, kMuted, QPointF(x, inner.top() + 1));
    const QRectF stop(inner.right() - 16, inner.center().y() - 8, 16, 16);
    c.dot(stop.center(), 16, QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.08f));
    c.symbol("power", stop, 8.5, kMuted);
}

// This is the strip of 35, the heading gap of 10 + 13, three rows of 26 with two gaps of 7, and 13
// below, 163 in all. Adding a row to `draw` means raising both the 3 and the 2.
constexpr int kServersHeight = 35 + 10 + 13 + 3 * 26 + 2 * 7 + 13;

}  // namespace

ServersMock::ServersMock(QWidget* parent) : TourMock({380, kServersHeight}, parent) {}

void ServersMock::draw(TourCanvas& c) const {
    const QRectF card(0, 0, 380, kServersHeight);
    c.mockCard(card);
    // The strip across the top, its bottom edge a hairline.
    c.painter().save();
    // The clip rounds the strip's upper corners like a 12 radius card. It has to end with the
    // `restore` below, or it would also apply to everything drawn later.
    QPainterPath clip;
    clip.addRoundedRect(card, 12, 12);
    c.painter().setClipPath(clip);
    c.painter().fillRect(QRectF(0, 0, 380, 35), white(0.03));
    c.painter().fillRect(QRectF(0, 34, 380, 1), color(Theme::hairline));
    c.painter().restore();
    const Pill pills[] = {
        {QStringLiteral("localhost:3000"), QStringLiteral("Next.js"), false},
        {QStringLiteral("localhost:5173"), QStringLiteral("Vite"), true},
    };
    const QFont chipFont = face(9.5, QFont::DemiBold, true);
    const double chipWidth = TourCanvas::textWidth(QStringLiteral("+2"), chipFont) + 12;
    // Eight apart, with a gap of at least eight before the chip.
    auto needed = [&](const PillFonts& fonts) {
        return 11 + 11 + 8 + pillWidth(pills[0], fonts) + 8 + pillWidth(pills[1], fonts) + 8 + chipWidth + 11;
    };
    // The size falls by half steps until the strip fits 380. Halves are exact in binary, so the
    // loop reaches 8 precisely and stops there, even if the sum is still too wide. The pills are
    // then drawn with the fonts that were measured.
    double size = 10.5;
    while (size > 8 && needed(pillFonts(size)) > 380) size -= 0.5;
    const PillFonts fonts = pillFonts(size);
    double x = 11;
    c.symbol("dot.radiowaves.left.and.right", QRectF(x, 7, 11, 21), 11, color(Theme::green));
    x += 11 + 8;
    for (const Pill& pill : pills) {
        serverPill(c, pill, fonts, {x, 7});
        x += pillWidth(pill, fonts) + 8;
    }
    // The chip is anchored to the right edge, not to the last pill, so spare width collects in
    // front of it. Its centre at 17.5 is that of the pills, which run from 7 to 28.
    const QRectF chip(380 - 11 - chipWidth, 17.5 - 8, chipWidth, 16);
    c.capsule(chip, white(0.05), color(Theme::hairline));
    c.text(QStringLiteral("+2"), chipFont, kMuted, chip, Qt::AlignHCenter);
    // The servers list.
    double y = 35 + 10 + 13;
    // The first two rows repeat the addresses and frameworks of the pills above, so the two halves
    // of the picture agree only while both are edited together.
    const struct {
        QColor project;
        const char* name;
        const char* address;
        const char* framework;
    } rows[] = {
        {color(projectPalette[0]), "site", "localhost:3000", "Next.js"},
        {color(projectPalette[2]), "app", "localhost:5173", "Vite"},
        {color(Theme::textSecondary, 0.6), "tools", "localhost:37701", "claude-mem"},
    };
    for (const auto& row : rows) {
        serverRow(c, QRectF(13, y, 380 - 26, 26), row.project, row.name, row.address, row.framework);
        y += 26 + 7;
    }
}

}  // namespace orvane
