#include "app/platform/terminal/terminal_painter.hpp"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "app/platform/terminal/terminal_palette.hpp"

namespace orvane {

using terminal::Cell;
using terminal::Line;
using terminal::StableRow;
using terminal::ViewportRow;
using terminal::Style;

namespace {

// Search hits: the current one stands out, the others are marked lightly.
const QColor kCurrentMatch(255, 170, 0, 200);
const QColor kOtherMatch(255, 210, 60, 80);

QColor selectionColor(const QColor& foreground) {
    QColor c = foreground;
    c.setAlpha(90);
    return c;
}

QColor opaque(QColor c) {
    c.setAlpha(255);
    return c;
}

void appendScalar(QString& s, char32_t c) {
    if (c < 0x10000) {
        s.append(QChar(static_cast<char16_t>(c)));
    } else {
        s.append(QChar::highSurrogate(c));
        s.append(QChar::lowSurrogate(c));
    }
}

// A cell drawn on its own: its character and its combining marks.
QString glyphOf(char32_t ch, std::u32string_view marks) {
    QString glyph;
    appendScalar(glyph, ch);
    for (char32_t mark : marks) appendScalar(glyph, mark);
    return glyph;
}

}  // namespace

TerminalPainter::TerminalPainter() { setFont(QFont(QStringLiteral("monospace"), 11)); }

void TerminalPainter::setFont(const QFont& font) {
    fonts_[0] = font;
    fonts_[0].setKerning(false);
    fonts_[0].setStyleHint(QFont::TypeWriter);
    QFontMetricsF fm(fonts_[0]);
    const double width = fm.horizontalAdvance(QLatin1Char('M'));
    cell_ = QSizeF(width > 0 ? width : 8, std::ceil(fm.lineSpacing()));
    ascent_ = fm.ascent() + std::floor((cell_.height() - fm.height()) / 2);
    underlineY_ = ascent_ + std::max(1.0, fm.underlinePos());
    strikeY_ = ascent_ - fm.strikeOutPos();
    for (int i = 1; i < 4; ++i) {
        fonts_[i] = fonts_[0];
        fonts_[i].setBold(i & 1);
        fonts_[i].setItalic(i & 2);
        // A bold face a little wider than the regular one would push the
        // text of a run off the grid.
        double advance = QFontMetricsF(fonts_[i]).horizontalAdvance(QLatin1Char('M'));
        if (std::abs(advance - cell_.width()) > 0.01) {
            fonts_[i].setLetterSpacing(QFont::AbsoluteSpacing, cell_.width() - advance);
        }
    }
    fits_.assign(0x10000, 0);
    forgetCellImages();
    fallback_.reset(fonts_[0], cell_, ascent_);
    learnUnshaped();
}

// Shaping a run costs more than the rest of a small repaint. Where the
// regular face draws each printable ASCII character as its own glyph, one
// cell apart, whatever stands next to it (no ligatures, no kerning), a run of
// them is drawn from those glyphs directly: the same glyphs at the same
// places. Sequences that fonts commonly join are tried against the shaper.
void TerminalPainter::learnUnshaped() {
    unshaped_.reset();
    const QRawFont raw = QRawFont::fromFont(fonts_[0]);
    if (!raw.isValid()) return;
    QString ascii;
    for (char16_t c = 0x20; c < 0x7f; ++c) ascii.append(QChar(c));
    const QList<quint32> glyphs = raw.glyphIndexesForString(ascii);
    if (glyphs.size() != ascii.size()) return;
    for (quint32 glyph : glyphs.mid(1))
        if (glyph == 0) return;
    static const char* const kJoined[] = {
        "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
        "-> => == === != !== <= >= <- <-> :: ::: // /// /* */ && || ++ -- ... .. ?? ;; __ 0x www ffi ffl fi fl ff",
        "<!-- --> |> <| <> ## #{ #[ ]# ~~ ~> ** *** ^= += -= *= /= %= |= &= := =:= =/= .= ... ..= ..< -< >- << >> >>>",
        "Ta Te To Tr Ty Va Ve Vo Wa We Wo Ya Ye Yo AV AW AY LT LV LW LY P. T. V, W. Y. f' f) fj tt"};
    for (const char* text : kJoined) {
        const QString probe = QString::fromLatin1(text);
        QTextLayout layout(probe, fonts_[0]);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1) return;
        const QList<quint32> shaped = runs[0].glyphIndexes();
        const QList<QPointF> at = runs[0].positions();
        if (shaped.size() != probe.size()) return;
        for (qsizetype i = 0; i < probe.size(); ++i) {
            const auto c = probe[i].unicode();
            if (shaped[i] != glyphs[c - 0x20]) return;
            if (std::abs(at[i].x() - at[0].x() - static_cast<double>(i) * cell_.width()) > 1e-6) return;
        }
    }
    unshaped_ = Unshaped{raw, {}};
    for (std::size_t i = 0; i < unshaped_->glyphs.size(); ++i) unshaped_->glyphs[i] = glyphs[static_cast<qsizetype>(i)];
    // A pixel to spare for antialiasing.
    const double w = cell_.width();
    unshaped_->nearItsCell = std::all_of(glyphs.begin(), glyphs.end(), [&](quint32 glyph) {
        const QRectF ink = raw.boundingRect(glyph);
        return ink.left() >= -w + 1 && ink.right() <= 2 * w - 1;
    });
}

bool TerminalPainter::warmGlyphCache(QImage::Format format, qreal devicePixelRatio) {
    // The cache keeps a glyph per quarter pixel of its origin, across and
    // down. Rows start whole pixels apart, so the baseline keeps one
    // fraction down while the columns reach every one across.
    constexpr int kSteps = 4;
    // The glyph cache belongs to the font engine, which every view with this
    // font shares: one warming serves them all. Quarters warmed, per font,
    // image format and pixel ratio.
    static std::map<QString, int> warmed;
    const QString key = fonts_[0].key() + QLatin1Char('/') + QString::number(static_cast<int>(format)) +
                        QLatin1Char('/') + QString::number(devicePixelRatio);
    int& quarter = warmed[key];
    if (quarter >= kSteps) return false;
    QString ascii;
    for (char16_t c = 0x21; c < 0x7f; ++c) ascii.append(QChar(c));
    // Whole device pixels apart, so that each glyph's origin has just the
    // fraction it is given.
    const int step = static_cast<int>(std::ceil(cell_.width() * devicePixelRatio)) + 2;
    QImage image(step * static_cast<int>(ascii.size() + 1),
                 static_cast<int>(std::ceil(cell_.height() * devicePixelRatio)) * 2, format);
    if (image.isNull()) {
        quarter = kSteps;
        return false;
    }
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(colors.foreground);
    // The middle of the quarter of a device pixel.
    const double shift = (quarter + 0.5) / kSteps;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        run_ = ascii.mid(i, 1);
        const QPointF at((step * double(i) + shift) / devicePixelRatio, ascent_);
        if (!drawUnshaped(p, fonts_[0], at, 0, {0, 1})) {
            p.setFont(fonts_[0]);
            p.drawText(at, run_);
        }
    }
    run_.clear();
    return ++quarter < kSteps;
}

bool TerminalPainter::drawUnshaped(QPainter& p, const QFont& font, QPointF at, int col, std::pair<int, int> ink) {
    if (!unshaped_ || &font != &fonts_[0]) return false;
    for (const QChar c : std::as_const(run_)) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return false;
    }
    // A small repaint inside a long word draws only the glyphs near it.
    qsizetype from = 0;
    qsizetype to = run_.size();
    if (unshaped_->nearItsCell) {
        from = std::clamp<qsizetype>(ink.first - col, 0, to);
        to = std::clamp<qsizetype>(ink.second - col, from, to);
    }
    if (from == to) return true;
    glyphIndexes_.clear();
    glyphPositions_.clear();
    for (qsizetype i = from; i < to; ++i) {
        glyphIndexes_.append(unshaped_->glyphs[run_[i].unicode() - 0x20]);
        glyphPositions_.append(QPointF(static_cast<double>(i) * cell_.width(), 0));
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(unshaped_->raw);
    glyphs.setGlyphIndexes(glyphIndexes_);
    glyphs.setPositions(glyphPositions_);
    p.drawGlyphRun(at, glyphs);
    return true;
}

namespace {

// The pixel a cell starts in, and where in it, in 2^-20 pixels: columns
// that start alike, but for rounding, draw alike.
constexpr std::int32_t kPhaseSteps = 1 << 20;
struct CellStart {
    int pixel;
    std::int32_t phase;
};
CellStart startOf(double x) {
    CellStart start{static_cast<int>(std::floor(x)), 0};
    start.phase = static_cast<std::int32_t>(std::lround((x - start.pixel) * kPhaseSteps));
    if (start.phase == kPhaseSteps) {
        ++start.pixel;
        start.phase = 0;
    }
    return start;
}

// Enough for plain text at every offset; past it they are drawn anew.
constexpr std::size_t kMostCellImages = 8192;
// Font metrics come in 64ths of a pixel, so a grid's columns start at no
// more offsets than that.
constexpr int kWarmPhases = 64;

}  // namespace

const QImage& TerminalPainter::cellImage(const CellKey& key, QImage::Format format) {
    if (const auto it = cellImages_.find(key); it != cellImages_.end()) return it->second;
    if (cellImages_.size() >= kMostCellImages) forgetCellImages();
    QImage& kept = cellImages_[key];
    ++cellImagesDrawn_;
    const double w = cell_.width();
    const int h = static_cast<int>(cell_.height());
    // The cell in the middle, with room around it for ink that overhangs.
    const int room = static_cast<int>(std::ceil(w)) + 2;
    const double x = room + static_cast<double>(key.phase) / kPhaseSteps;
    // One scratch image, which keeps its paint engine between cells.
    if (cellScratch_.size() != QSize(3 * room, 3 * h) || cellScratch_.format() != format)
        cellScratch_ = QImage(3 * room, 3 * h, format);
    QImage& scratch = cellScratch_;
    if (scratch.isNull()) return kept;
    const QRgb back = *cellBase_;
    scratch.fill(cellsDrawnWith_.beneath);
    {
        QPainter p(&scratch);
        p.fillRect(scratch.rect(), colors.background);
        if (key.ch != 0) {
            p.setPen(QColor::fromRgba(key.text));
            QGlyphRun glyphs;
            glyphs.setRawFont(unshaped_->raw);
            glyphs.setGlyphIndexes({unshaped_->glyphs[key.ch - 0x20]});
            glyphs.setPositions({QPointF(0, 0)});
            p.drawGlyphRun(QPointF(x, h + ascent_), glyphs);
        }
        const QRectF rect(x, h, w, h);
        switch (key.cursor) {
            case CursorLook::none: break;
            case CursorLook::underline: p.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), colors.caret); break;
            case CursorLook::bar: p.fillRect(QRectF(rect.left(), rect.top(), 2, h), colors.caret); break;
            case CursorLook::block: p.fillRect(rect, colors.caret); break;
        }
    }
    // Every pixel the cell covers, those it shares with its neighbours too.
    const int left = room;
    const int right = static_cast<int>(std::ceil(x + w));
    const int width = scratch.width();
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        const bool inRow = y >= h && y < 2 * h;
        const int from = inRow ? left : width;
        const int to = inRow ? right : width;
        for (int i = 0; i < from; ++i) {
            if (pixels[i] != back) return kept;
        }
        for (int i = to; i < width; ++i) {
            if (pixels[i] != back) return kept;
        }
    }
    kept = scratch.copy(left, h, right - left, h);
    // Nearby offsets mostly draw a cell alike: those share one image.
    const std::size_t sum = qHashBits(kept.constBits(), static_cast<std::size_t>(kept.sizeInBytes()));
    const auto [first, last] = distinctCells_.equal_range(sum);
    for (auto it = first; it != last; ++it) {
        if (it->second == kept) {
            kept = it->second;
            return kept;
        }
    }
    distinctCells_.emplace(sum, kept);
    return kept;
}

void TerminalPainter::forgetCellImages() {
    cellImages_.clear();
    distinctCells_.clear();
    cellPhasesWarmed_ = 0;
}

bool TerminalPainter::drawCellsWith(QImage::Format format, std::optional<QRgb> beneath) {
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    const bool seeThrough = colors.background.alpha() != 255;
    if (seeThrough && !beneath) return false;
    const CellsDrawnWith with{format, colors.background.rgba(), colors.caret.rgba(),
                              seeThrough ? *beneath : opaque(colors.background).rgba()};
    if (with == cellsDrawnWith_) return cellBase_.has_value();
    forgetCellImages();
    cellsDrawnWith_ = with;
    // The background as paint() fills it; where a fill of any length does
    // not give one colour, nothing is copied.
    QImage probe(67, 2, format);
    probe.fill(with.beneath);
    {
        QPainter p(&probe);
        p.fillRect(probe.rect(), colors.background);
    }
    cellBase_ = *reinterpret_cast<const QRgb*>(probe.constScanLine(0));
    for (int y = 0; y < probe.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        if (std::any_of(pixels, pixels + probe.width(), [&](QRgb pixel) { return pixel != *cellBase_; })) cellBase_.reset();
    }
    return cellBase_.has_value();
}

bool TerminalPainter::copyCells(QImage& image, const QRect& area, const Frame& frame, std::optional<QRgb> beneath) {
    if (image.size() != area.size() || image.devicePixelRatio() != 1.0) return false;
    const auto& screen = frame.screen;
    if (frame.selection || frame.search.active() || screen.modes().reverseVideo) return false;
    if (!drawCellsWith(image.format(), beneath)) return false;
    const QRgb back = *cellBase_;
    image.fill(back);
    const double w = cell_.width();
    const int h = static_cast<int>(cell_.height());
    const auto& cursor = screen.cursor();
    const int first = std::max(0, area.top() / h);
    const int last = std::min(screen.rows() - 1, area.bottom() / h);
    Line scratch;
    for (int vr = first; vr <= last; ++vr) {
        const StableRow row = screen.stableRow(ViewportRow{vr});
        const Line* line = screen.line(row, scratch);
        if (line == nullptr) continue;
        const int top = vr * h;
        const int from = std::max(top, area.top());
        const int to = std::min(top + h, area.bottom() + 1);
        const bool cursorRow = cursor.visible && row.value == screen.firstScreenRow().value + cursor.row;
        // The cells either side too: a glyph there that overhangs has no
        // image, and paint() would draw its ink into the area.
        const int reach = static_cast<int>(std::ceil(w));
        int shared = INT_MIN;  // up to where the last cell copied reaches
        for (int col = std::max(0, static_cast<int>(area.left() / w) - 2); col < line->cols(); ++col) {
            const CellStart start = startOf(col * w);
            const int left = start.pixel;
            if (left > area.right() + reach) break;
            if (left + 2 * reach <= area.left()) continue;
            const Cell& cell = line->cells[static_cast<std::size_t>(col)];
            if (line->isRightHalf(col) || cell.width != 1 || cell.extra != 0) return false;
            const Style& style = line->styleOf(cell);
            if (&fontFor(style) != &fonts_[0] || style.underline() != 0 || style.has(Style::Strike) ||
                style.has(Style::Overline))
                return false;
            const auto cellPair = cellColors(style, false);
            if (cellPair.fill) return false;
            CellKey key;
            key.ch = cell.ch == U' ' || style.has(Style::Hidden) ? 0 : cell.ch;
            if (key.ch != 0 && (!unshaped_ || key.ch < 0x21 || key.ch >= 0x7f)) return false;
            key.text = key.ch != 0 ? cellPair.text.rgba() : 0;
            if (cursorRow && cursor.col == col) {
                // An outline's pixels depend on where it lies in the image.
                if (!frame.focused) {
                    return false;
                } else if (cursor.shape == terminal::CursorShape::Underline) {
                    key.cursor = CursorLook::underline;
                } else if (cursor.shape == terminal::CursorShape::Bar) {
                    key.cursor = CursorLook::bar;
                } else {
                    // Over a glyph the block draws it again, shaped.
                    if (key.ch != 0) return false;
                    key.cursor = CursorLook::block;
                }
            }
            if (key.ch == 0 && key.cursor == CursorLook::none) continue;  // the background, filled already
            key.phase = start.phase;
            const QImage& alone = cellImage(key, image.format());
            if (alone.isNull()) return false;
            const int right = left + alone.width();
            const int x0 = std::max(left, area.left());
            const int x1 = std::min(right, area.right() + 1);
            // A pixel two cells share shows the ink of the one that has
            // some there; ink of both there is blended, and painted.
            const int merged = std::clamp(shared, x0, x1);
            shared = right;
            for (int y = from; y < to && x0 < x1; ++y) {
                auto* into = reinterpret_cast<QRgb*>(image.scanLine(y - area.top()));
                const auto* ink = reinterpret_cast<const QRgb*>(alone.constScanLine(y - top));
                for (int x = x0; x < merged; ++x) {
                    const QRgb pixel = ink[x - left];
                    if (pixel == back) continue;
                    if (into[x - area.left()] != back) return false;
                    into[x - area.left()] = pixel;
                }
                std::memcpy(into + (merged - area.left()), ink + (merged - left), static_cast<std::size_t>(x1 - merged) * 4);
            }
        }
    }
    return true;
}

bool TerminalPainter::warmCellImages(QImage::Format format, int cols, std::optional<QRgb> beneath) {
    if (!unshaped_ || !drawCellsWith(format, beneath)) return false;
    if (cellPhasesWarmed_ >= kWarmPhases) return false;
    // The offsets in the order the columns come to them.
    std::vector<std::int32_t> phases;
    for (int col = 0; col < cols && static_cast<int>(phases.size()) <= cellPhasesWarmed_; ++col) {
        const std::int32_t phase = startOf(col * cell_.width()).phase;
        if (std::find(phases.begin(), phases.end(), phase) == phases.end()) phases.push_back(phase);
    }
    if (cellPhasesWarmed_ >= static_cast<int>(phases.size())) return false;
    const std::int32_t phase = phases[static_cast<std::size_t>(cellPhasesWarmed_++)];
    for (char32_t c = 0x21; c < 0x7f; ++c) (void)cellImage({c, colors.foreground.rgba(), CursorLook::none, phase}, format);
    (void)cellImage({0, 0, CursorLook::block, phase}, format);
    return true;
}

bool TerminalPainter::fitsOneCell(char32_t c) const {
    if (c < 0x80) return c >= 0x20;
    if (c >= 0x10000) return false;
    std::uint8_t& known = fits_[c];
    if (known == 0) {
        QFontMetricsF fm(fonts_[0]);
        QString s(QChar(static_cast<char16_t>(c)));
        bool fits = fm.inFontUcs4(c) && std::abs(fm.horizontalAdvance(s) - cell_.width()) < 0.01;
        known = fits ? 1 : 2;
    }
    return known == 1;
}

QColor TerminalPainter::resolve(const terminal::Color& color) const {
    if (color.kind == terminal::Color::Kind::Indexed) return terminalPaletteColor(color.r);
    return QColor(color.r, color.g, color.b);
}

const QFont& TerminalPainter::fontFor(const Style& style) const {
    return fonts_[(style.has(Style::Bold) ? 1 : 0) | (style.has(Style::Italic) ? 2 : 0)];
}

TerminalPainter::CellColors TerminalPainter::cellColors(const Style& style, bool reverseVideo) const {
    const QColor back = opaque(colors.background);
    QColor text = style.fg.isDefault() ? (reverseVideo ? back : colors.foreground) : resolve(style.fg);
    std::optional<QColor> fill;
    if (!style.bg.isDefault()) {
        fill = resolve(style.bg);
    } else if (reverseVideo) {
        fill = colors.foreground;
    }
    if (style.has(Style::Reverse)) {
        QColor newFill = text;
        text = fill ? *fill : back;
        fill = newFill;
    }
    if (style.has(Style::Dim)) {
        // Half way to the background, as faint text looks in most terminals.
        const QColor under = fill ? *fill : back;
        text = QColor((text.red() + under.red()) / 2, (text.green() + under.green()) / 2, (text.blue() + under.blue()) / 2);
    }
    return {text, fill};
}

void TerminalPainter::paint(QPainter& p, const QRect& area, const Frame& frame) {
    p.fillRect(area, colors.background);
    const auto& screen = frame.screen;
    const double h = cell_.height();
    const int first = std::max(0, static_cast<int>(std::floor(area.top() / h)));
    const int last = std::min(screen.rows() - 1, static_cast<int>(std::floor(area.bottom() / h)));
    Line scratch;
    for (int vr = first; vr <= last; ++vr) {
        const StableRow row = screen.stableRow(ViewportRow{vr});
        const Line* line = screen.line(row, scratch);
        if (line != nullptr) paintRow(p, *line, row, vr * h, area, frame);
    }
}

// A cell either side for a wide character's other half and a glyph's
// overhang.
std::pair<int, int> TerminalPainter::inkColumns(int cols, const QRect& area) const {
    const double w = cell_.width();
    const int from = std::clamp(static_cast<int>(std::floor(area.left() / w)) - 1, 0, cols);
    return {from, std::clamp(static_cast<int>(std::ceil((area.right() + 1) / w)) + 1, from, cols)};
}

// The columns to draw for `area`: its ink columns, widened to blank cells so
// that a run of text is never cut inside a word.
std::pair<int, int> TerminalPainter::columnsFor(const Line& line, const QRect& area) const {
    const int cols = line.cols();
    auto [from, to] = inkColumns(cols, area);
    const auto blank = [&](int col) {
        const Cell& cell = line.cells[static_cast<std::size_t>(col)];
        return cell.width == 1 && cell.isBlank() && !line.isRightHalf(col);
    };
    while (from > 0 && !blank(from)) --from;
    while (to < cols && !blank(to)) ++to;
    return {from, to};
}

void TerminalPainter::paintRow(QPainter& p, const Line& line, StableRow row, double y, const QRect& area,
                               const Frame& frame) {
    const double w = cell_.width();
    const double h = cell_.height();
    const bool reverseVideo = frame.screen.modes().reverseVideo;
    const int cols = line.cols();
    const auto [first, end] = columnsFor(line, area);

    // Backgrounds, in runs of one colour.
    int runStart = first;
    std::optional<QColor> runFill;
    for (int col = first; col <= end; ++col) {
        std::optional<QColor> fill;
        if (col < end) fill = cellColors(line.styleAt(col), reverseVideo).fill;
        if (col == end || fill != runFill) {
            if (runFill && col > runStart) p.fillRect(QRectF(runStart * w, y, (col - runStart) * w, h), *runFill);
            runStart = col;
            runFill = fill;
        }
    }

    const auto current = frame.search.current(frame.screen);
    // A match across a wrap covers the end of one row and the start of the
    // next.
    for (const auto& m : frame.search.matchesInRow(frame.screen, row)) {
        const int from = m.row == row ? m.start.value : 0;
        const int to = m.endRow == row ? m.end.value : cols;
        p.fillRect(QRectF(from * w, y, (to - from) * w, h), current && *current == m ? kCurrentMatch : kOtherMatch);
    }
    if (const auto& sel = frame.selection; sel && row >= sel->startRow && row <= sel->endRow) {
        int from = row == sel->startRow ? sel->startCol.value : 0;
        int to = row == sel->endRow ? sel->endCol.value : cols;
        if (to > from) p.fillRect(QRectF(from * w, y, (to - from) * w, h), selectionColor(colors.foreground));
    }

    paintText(p, line, y, first, end, inkColumns(cols, area), reverseVideo);

    const auto& cursor = frame.screen.cursor();
    if (cursor.visible && row.value == frame.screen.firstScreenRow().value + cursor.row) paintCursor(p, line, y, frame);
}

void TerminalPainter::paintText(QPainter& p, const Line& line, double y, int from, int to, std::pair<int, int> ink,
                                bool reverseVideo) {
    const double w = cell_.width();
    const double baseline = y + ascent_;
    int runCol = -1;
    const QFont* runFont = nullptr;
    QColor runColor;
    auto flush = [&] {
        if (runCol >= 0 && !run_.isEmpty()) {
            p.setPen(runColor);
            if (!drawUnshaped(p, *runFont, QPointF(runCol * w, baseline), runCol, ink)) {
                p.setFont(*runFont);
                p.drawText(QPointF(runCol * w, baseline), run_);
            }
        }
        run_.clear();
        runCol = -1;
    };
    for (int col = from; col < to; ++col) {
        if (line.isRightHalf(col)) continue;
        const Cell& cell = line.cells[static_cast<std::size_t>(col)];
        const Style& style = line.styleOf(cell);
        const auto cellPair = cellColors(style, reverseVideo);
        const QFont& font = fontFor(style);
        const int width = cell.width == 2 ? 2 : 1;
        const int underline = style.underline();
        if (underline != 0 || style.has(Style::Strike) || style.has(Style::Overline)) {
            const double x0 = col * w;
            const double x1 = (col + width) * w;
            const QColor lineColor = style.underlineColor.isDefault() ? cellPair.text : resolve(style.underlineColor);
            QPen pen(lineColor, 1);
            if (underline == Style::DottedUnderline) pen.setStyle(Qt::DotLine);
            if (underline == Style::DashedUnderline) pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            const double uy = underlineY_ + y;
            if (underline == Style::CurlyUnderline) {
                // A wave of half-cell steps.
                for (double x = x0; x < x1; x += w / 2) {
                    const bool up = static_cast<int>((x - x0) / (w / 2)) % 2 == 0;
                    p.drawLine(QPointF(x, up ? uy + 1 : uy - 1), QPointF(std::min(x + w / 2, x1), up ? uy - 1 : uy + 1));
                }
            } else if (underline != 0) {
                p.drawLine(QPointF(x0, uy), QPointF(x1, uy));
                if (underline == Style::DoubleUnderline) p.drawLine(QPointF(x0, uy + 2), QPointF(x1, uy + 2));
            }
            p.setPen(QPen(cellPair.text, 1));
            if (style.has(Style::Strike)) p.drawLine(QPointF(x0, strikeY_ + y), QPointF(x1, strikeY_ + y));
            if (style.has(Style::Overline)) p.drawLine(QPointF(x0, y + 0.5), QPointF(x1, y + 0.5));
        }
        // Hidden text keeps its cell and colours but draws no glyph.
        if (style.has(Style::Hidden)) {
            flush();
            continue;
        }
        const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
        if (width == 1 && cell.extra == 0 && fitsOneCell(ch)) {
            if (runCol >= 0 && (&font != runFont || cellPair.text != runColor)) flush();
            if (runCol < 0) {
                if (ch == U' ') continue;  // runs start at ink
                runCol = col;
                runFont = &font;
                runColor = cellPair.text;
            }
            appendScalar(run_, ch);
            continue;
        }
        flush();
        p.setPen(cellPair.text);
        paintCell(p, font, cell, line.marksOf(cell), col, y);
    }
    flush();
}

void TerminalPainter::paintCell(QPainter& p, const QFont& font, const Cell& cell, std::u32string_view marks, int col,
                                double y) {
    const double w = cell_.width();
    const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
    const int cells = cell.width == 2 ? 2 : 1;
    const GlyphFallback::Glyph* fallback = ch > U' ' ? fallback_.glyphFor(ch, cells) : nullptr;
    if (fallback == nullptr) {
        p.setFont(font);
        p.drawText(QPointF(col * w, y + ascent_), glyphOf(ch, marks));
        return;
    }
    p.save();
    p.setClipRect(QRectF(col * w, y, cells * w, cell_.height()), Qt::IntersectClip);
    p.setFont(fallback->font);
    p.translate(col * w + fallback->offset, y + ascent_);
    if (fallback->scale != 1.0) p.scale(fallback->scale, fallback->scale);
    p.drawText(QPointF(0, 0), glyphOf(ch, marks));
    p.restore();
}

void TerminalPainter::paintCursor(QPainter& p, const Line& line, double y, const Frame& frame) {
    const auto& cursor = frame.screen.cursor();
    if (cursor.col < 0 || cursor.col >= line.cols()) return;
    const double w = cell_.width();
    const double h = cell_.height();
    const Cell& cell = line.cells[static_cast<std::size_t>(cursor.col)];
    const QRectF rect(cursor.col * w, y, w * (cell.width == 2 ? 2 : 1), h);
    if (!frame.focused) {
        p.setPen(QPen(colors.caret, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (cursor.shape) {
        case terminal::CursorShape::Underline: p.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), colors.caret); return;
        case terminal::CursorShape::Bar: p.fillRect(QRectF(rect.left(), rect.top(), 2, h), colors.caret); return;
        case terminal::CursorShape::Block: break;
    }
    p.fillRect(rect, colors.caret);
    if (!cell.isBlank()) {
        p.setPen(opaque(colors.background));
        paintCell(p, fontFor(line.styleOf(cell)), cell, line.marksOf(cell), cursor.col, y);
    }
}

}  // namespace orvane
