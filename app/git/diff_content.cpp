/*
 * Paints one file's diff as a scrolling list of section headers, code rows and notices. A new file
 * is turned into a layout, then into items_, and relayout stacks those into tops_ and heights_,
 * which painting, hit tests and rowRect read. Rows are shaped when needed and cached by row id,
 * with the line breaks redone when the width changes. The selection is a pair of item index and
 * text offset, so replacing items_ means resetting it and running relayout before the next paint.
 * Offsets inside a row are UTF-16 units, while the diff's own text is UTF-8.
 */
#include "app/git/diff_content.hpp"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/platform/settings_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

// Kept in the `row` field of a notice item, which has no row of its own; noticeText switches on
// it.
enum NoticeKind { binaryNotice, renamedNotice, truncatedNotice };

constexpr int kHeaderPadX = 14;
constexpr int kHeaderPadY = 6;
constexpr int kNoticePadX = 16;
constexpr int kNoticePadY = 12;
// A line laid out without wrapping still needs a width; far beyond any line.
constexpr qreal kUnwrappedWidth = 1e7;
// Unwrapped lines longer than this (UTF-16 units) are laid out in pieces.
constexpr int kPieceLength = 1024;

QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
// Scales the colour's own alpha instead of replacing it: a colour of alpha 0.8 faded by 0.5 ends
// at 0.4.
QColor faded(const Color& c, double alpha) {
    QColor q = qColor(c);
    q.setAlphaF(float(q.alphaF() * alpha));
    return q;
}

const QColor& backgroundColour() {
    static const QColor c = rgb(0.052, 0.055, 0.064);
    return c;
}
const QColor& headerColour() {
    static const QColor c = rgb(0.082, 0.086, 0.098);
    return c;
}

QColor lineColour(DiffLineKind kind) {
    switch (kind) {
        case DiffLineKind::context: return faded(Theme::textPrimary, 0.75);
        case DiffLineKind::addition: return rgb(0.72, 0.94, 0.78);
        case DiffLineKind::deletion: return rgb(0.98, 0.74, 0.74);
    }
    return faded(Theme::textPrimary, 0.75);
}

// Deleted lines keep one colour whatever the token, so removed code reads as a block; other lines
// fall back to their line colour for plain tokens.
QColor tokenColour(TokenKind token, DiffLineKind kind) {
    if (kind == DiffLineKind::deletion) return lineColour(kind);
    switch (token) {
        case TokenKind::plain: return lineColour(kind);
        case TokenKind::keyword: return rgb(0.78, 0.57, 0.92);
        case TokenKind::string: return rgb(0.6, 0.85, 0.6);
        case TokenKind::number: return rgb(0.9, 0.7, 0.45);
        case TokenKind::comment: return faded(Theme::textSecondary, 0.8);
        case TokenKind::type: return rgb(0.55, 0.8, 0.9);
        case TokenKind::functionCall: return rgb(0.55, 0.7, 0.98);
        case TokenKind::property: return rgb(0.85, 0.8, 0.65);
        case TokenKind::punctuation: return faded(Theme::textPrimary, 0.55);
    }
    return lineColour(kind);
}

// None for context lines.
std::optional<QColor> tintOf(DiffLineKind kind, double alpha) {
    if (kind == DiffLineKind::context) return std::nullopt;
    return faded(kind == DiffLineKind::addition ? Theme::green : Theme::red, alpha);
}

// UTF-16 units of valid UTF-8 (the runner repairs git's output).
int utf16Length(std::string_view s) {
    // Counts lead bytes and skips continuation bytes (0x80 to 0xBF). A lead below 0xF0 is one
    // unit, a four-byte lead is a surrogate pair: C3 A9 gives 1, F0 9F 98 80 gives 2.
    int n = 0;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80 || (c >= 0xC0 && c < 0xF0)) n += 1;
        else if (c >= 0xF0) n += 2;
    }
    return n;
}

// The UTF-16 offsets of characters `range` of `s`; none when it does not fit.
std::optional<std::pair<int, int>> utf16Range(std::string_view s, const CharacterRange& range) {
    // Walks the text character by character, adding up units until the end index. With "a", a
    // four-byte emoji and "b", each stepped over as one character, the range 1 to 2 gives the
    // units 1 to 3.
    std::uint64_t token = 0;
    std::size_t pos = 0, index = 0;
    int units = 0;
    std::optional<int> start;
    while (true) {
        if (index == range.start) start = units;
        if (index == range.end) break;
        // Tested after the end index, so a range that stops exactly at the end of the text still
        // fits.
        if (pos >= s.size()) return std::nullopt;
        const std::size_t next = text::detail::nextCharacter(s, pos, token);
        units += utf16Length(s.substr(pos, next - pos));
        pos = next;
        ++index;
    }
    // Unset when the range starts after its end: the loop stops at the end index before it meets
    // the start.
    if (!start) return std::nullopt;
    return std::pair{*start, units};
}

bool isPlainAscii(std::string_view s) {
    // Tabs and other control characters fail, because they do not advance by one digit width;
    // callers multiply the length by digitWidth() on the strength of this test. An empty text
    // passes.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

const QFont& numberFont() {
    static const QFont f = pointFont(10, QFont::Normal, FontFace::monospaced);
    return f;
}
const QFont& rangeFont() {
    static const QFont f = pointFont(10.5, QFont::Normal, FontFace::monospaced);
    return f;
}
const QFont& headingFont() {
    static const QFont f = pointFont(10.5, QFont::Medium, FontFace::monospaced);
    return f;
}
QFont noticeFont() {
    // Starts from the application's font on each call, so the notice height follows a change of
    // that font at the next relayout.
    QFont f = QApplication::font();
    f.setPointSizeF(12);
    return f;
}

int codeLineHeight() {
    // Rounded up to whole pixels so that lines stack without fractions. shaped() places wrapped
    // lines at this step, and relayout and hit divide rows by the same step, so the three must
    // keep sharing it.
    static const int h = int(std::ceil(QFontMetricsF(DiffContent::codeFont()).height())) + DiffContent::kLineSpacing;
    return h;
}
int headerHeight() { return kHeaderPadY + QFontMetrics(rangeFont()).height() + kHeaderPadY; }
int noticeHeight() { return kNoticePadY + QFontMetrics(noticeFont()).height() + kNoticePadY; }

}  // namespace

QFont DiffContent::codeFont() {
    static const QFont f = pointFont(11.5, QFont::Normal, FontFace::monospaced);
    return f;
}

double DiffContent::digitWidth() {
    // The advance of one digit stands for that of each printable ASCII character in the monospaced
    // code font. Width estimates, tab stops and the places of long-line pieces are built on it.
    static const double w = QFontMetricsF(codeFont()).horizontalAdvance(QLatin1Char('0'));
    return w;
}

// Wrapping is on when the setting holds no value.
bool DiffContent::storedWraps(const SettingsStore& settings) { return settings.boolValue(wrapKey).value_or(true); }

DiffContent::DiffContent(SettingsStore& settings, QWidget* parent) : QAbstractScrollArea(parent), settings_(settings) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAutoFillBackground(false);
    // Set directly rather than through setWraps, which would run relayout; there are no items to
    // lay out yet.
    wraps_ = storedWraps(settings_);
    setHorizontalScrollBarPolicy(wraps_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        // Reads the value back from the store, so views that share the settings follow a change
        // made elsewhere. setWraps returns early when nothing changed.
        if (key == wrapKey) setWraps(storedWraps(settings_));
    });
}

DiffContent::~DiffContent() = default;

void DiffContent::setFile(const DiffFile& file) {
    // The same file again keeps the scroll position, selection and cache. The test of items_ lets
    // a first call through even when the file equals the initial empty one.
    if (file == file_ && !items_.empty()) return;
    file_ = file;
    layout_ = DiffLayout::build(file_, DiffLayout::defaultBudget);
    language_ = CodeHighlight::language(file_.displayPath());
    // The cache is keyed by row id and the selection holds item indexes; both belong to the old
    // layout and would point at wrong rows in the new one.
    cache_.clear();
    anchor_.reset();
    cursor_.reset();
    // Must come before relayout, which sizes tops_ and heights_ by the number of items.
    rebuildItems();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    relayout();
}

void DiffContent::setWraps(bool wraps) {
    if (wraps == wraps_) return;
    // The cache needs no clearing: a shaped row records its width, and -1 for unwrapped never
    // equals a code width, so rows are laid out again when next used. The selection also survives,
    // as its offsets count text and not lines.
    wraps_ = wraps;
    setHorizontalScrollBarPolicy(wraps_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    relayout();
}

void DiffContent::rebuildItems() {
    items_.clear();
    // A binary file shows its notice alone, even if it was renamed too. A rename with changed
    // lines falls through to its sections and gets no rename notice.
    if (file_.isBinary) {
        items_.push_back({Item::Kind::notice, 0, binaryNotice, {}});
        return;
    }
    if (file_.status == DiffFileStatus::renamed && layout_.blocks.empty()) {
        items_.push_back({Item::Kind::notice, 0, renamedNotice, {}});
        return;
    }
    for (const DiffLayout::Block& block : layout_.blocks) {
        // The block's id is stored and later used as an index into layout_.blocks, so ids must
        // match the blocks' positions there.
        items_.push_back({Item::Kind::header, block.id, 0, {}});
        for (std::size_t r = 0; r < block.rows.size(); ++r) items_.push_back({Item::Kind::row, block.id, int(r), {}});
    }
    if (layout_.truncated) items_.push_back({Item::Kind::notice, 0, truncatedNotice, {}});
}

int DiffContent::listingWidth() const {
    return int(std::ceil(DiffLayout::listingWidth(viewport()->width(), wraps_, layout_.columns, digitWidth())));
}

// Kept at 1 or more, so a viewport narrower than the number columns does not yield a zero or
// negative line width.
int DiffContent::codeWidth() const { return std::max(1, listingWidth() - kCodeLeft - kCodeRightPadding); }

// For row items alone: a notice keeps its NoticeKind in `row`, which would be taken for a row
// index here.
const DiffLayout::Row& DiffContent::rowOf(const Item& item) const {
    return layout_.blocks[std::size_t(item.block)].rows[std::size_t(item.row)];
}

// Works in two stages. Text and colour ranges are made once per row; lines or pieces are made
// again whenever the wanted width differs from the stored one. The returned reference holds until
// the cache is cleared, since the slots are separately allocated.
DiffContent::Shaped& DiffContent::shaped(const Item& item) {
    const DiffLayout::Row& row = rowOf(item);
    std::unique_ptr<Shaped>& slot = cache_[row.id];
    const int width = wraps_ ? codeWidth() : -1;
    if (slot && slot->width == width) return *slot;
    if (!slot) {
        slot = std::make_unique<Shaped>();
        const std::string& text = row.line.text;
        slot->text = QString::fromStdString(text);
        QList<QTextLayout::FormatRange>& formats = slot->formats;
        const auto add = [&formats](int start, int length, const QColor& colour) {
            if (length <= 0) return;
            // Neighbours of one colour share a range: fewer runs to shape.
            if (!formats.isEmpty() && formats.back().format.foreground().color() == colour &&
                formats.back().start + formats.back().length == start) {
                formats.back().length += length;
                return;
            }
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            range.format.setForeground(colour);
            formats.append(range);
        };
        const DiffLineKind kind = row.line.kind;
        // These rows have a single colour, so tokenizing them would gain nothing.
        if (language_ == CodeLanguage::other || kind == DiffLineKind::deletion) {
            add(0, int(slot->text.size()), lineColour(kind));
        } else {
            // Each token's start is the sum of the lengths before it, so the tokens have to cover
            // the text in order and without gaps for the colours to land on the right characters.
            int at = 0;
            for (const Token& token : CodeHighlight::tokenize(text, language_)) {
                const int length = utf16Length(token.text);
                add(at, length, tokenColour(token.kind, kind));
                at += length;
            }
        }
        // Added after the token colours and with a background only, so it lies over them and
        // leaves their foreground as it is.
        if (row.changed && !row.changed->empty()) {
            const auto range = utf16Range(text, *row.changed);
            const auto colour = tintOf(kind, 0.26);
            if (range && colour) {
                QTextLayout::FormatRange tint;
                tint.start = range->first;
                tint.length = range->second - range->first;
                tint.format.setBackground(*colour);
                formats.append(tint);
            }
        }
    }
    slot->width = width;
    // Holds for both unwrapped forms, in pieces or whole; the wrapping loop below replaces it with
    // its own count.
    slot->lines = 1;
    // paintRow and hit choose the piece path by whether this list is empty, so pieces left from
    // unwrapped mode would be used in place of the wrapped layout.
    slot->pieces.clear();
    if (!wraps_ && slot->text.size() > kPieceLength) {
        // With 2500 ASCII characters the pieces are 0 to 1024, 1024 to 2048 and 2048 to 2500,
        // placed at 0, 1024 and 2048 digit widths. Their layouts stay unbuilt until painted or
        // hit.
        const bool monospaced = isPlainAscii(row.line.text);
        double x = 0;
        for (int start = 0; start < slot->text.size();) {
            int end = std::min<int>(int(slot->text.size()), start + kPieceLength);
            // A piece never ends inside a surrogate pair.
            if (end < slot->text.size() && slot->text[end].isLowSurrogate()) ++end;
            Piece piece;
            piece.start = start;
            piece.length = end - start;
            piece.x = x;
            slot->pieces.push_back(std::move(piece));
            // Plain ASCII in a monospaced font: each piece's place is known
            // without shaping it; other text is shaped to be placed.
            x += monospaced ? slot->pieces.back().length * digitWidth()
                            : pieceLayout(*slot, slot->pieces.back()).lineAt(0).horizontalAdvance();
            start = end;
        }
        return *slot;
    }
    QTextLayout& layout = slot->layout;
    // Text, font and colours are handed over once; a later change of width redoes the line breaks
    // below. A row that so far had only pieces still has an empty layout and gets its text now.
    if (layout.text().isEmpty() && !slot->text.isEmpty()) {
        layout.setText(slot->text);
        layout.setFont(codeFont());
        layout.setCacheEnabled(true);
        layout.setFormats(slot->formats);
    }
    QTextOption option;
    option.setWrapMode(wraps_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Must match the tab stop in pieceLayout, or the two forms of unwrapped rows would space tabs
    // differently.
    option.setTabStopDistance(4 * digitWidth());
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wraps_ ? width : kUnwrappedWidth);
        // Placed by hand at whole multiples of the line height instead of the line's natural
        // height, so hit can find a line by division.
        line.setPosition(QPointF(0, lines * codeLineHeight()));
        ++lines;
    }
    layout.endLayout();
    // Never 0, so a row keeps room for one line.
    slot->lines = std::max(1, lines);
    return *slot;
}

// Builds the piece's layout on first use and keeps it in the piece, so scrolling along a very long
// line shapes just the parts that come into view.
QTextLayout& DiffContent::pieceLayout(Shaped& row, Piece& piece) {
    if (piece.layout) return *piece.layout;
    piece.layout = std::make_unique<QTextLayout>(row.text.mid(piece.start, piece.length), codeFont());
    QList<QTextLayout::FormatRange> formats;
    const int end = piece.start + piece.length;
    for (const QTextLayout::FormatRange& range : row.formats) {
        // Clips the row's range to the piece and shifts it to the piece's start. A range from 1000
        // to 1100 in a piece that starts at 1024 becomes start 0, length 76.
        const int from = std::max(range.start, piece.start), to = std::min(range.start + range.length, end);
        if (from >= to) continue;
        QTextLayout::FormatRange part = range;
        part.start = from - piece.start;
        part.length = to - from;
        formats.append(part);
    }
    piece.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(4 * digitWidth());
    piece.layout->setTextOption(option);
    piece.layout->beginLayout();
    QTextLine line = piece.layout->createLine();
    if (line.isValid()) line.setLineWidth(kUnwrappedWidth);
    piece.layout->endLayout();
    return *piece.layout;
}

// Gives relayout a line count while shaping as few rows as possible: first from the cache, then by
// counting characters, and by shaping as the last resort.
int DiffContent::rowLines(const Item& item) {
    if (!wraps_) return 1;
    const auto cached = cache_.find(rowOf(item).id);
    // A row cached for another width, or unwrapped with width -1, has a stale count and is passed
    // over.
    if (cached != cache_.end() && cached->second->width == codeWidth()) return cached->second->lines;
    const DiffLayout::Row& row = rowOf(item);
    // Most code lines are short ASCII: in a monospaced font their width is
    // known without shaping them.
    const std::string& text = row.line.text;
    // At 7 pixels a digit, 80 characters take 560 and fit a code width of 600, so the row counts
    // as one line unshaped.
    if (isPlainAscii(text) && double(text.size()) * digitWidth() <= codeWidth()) return 1;
    return shaped(item).lines;
}

void DiffContent::relayout() {
    // Cleared first, so that a paint after this layout can queue another one if a row still turns
    // out taller.
    relayoutQueued_ = false;
    tops_.resize(items_.size());
    heights_.resize(items_.size());
    int y = 0;
    const int header = headerHeight(), notice = noticeHeight(), line = codeLineHeight();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The top is the sum of the heights before it: heights 30, 20 and 20 give tops 0, 30 and
        // 50. The tops rise with the index, which the binary searches in paintEvent and hit depend
        // on.
        tops_[i] = y;
        switch (items_[i].kind) {
            case Item::Kind::header: heights_[i] = header; break;
            case Item::Kind::notice: heights_[i] = notice; break;
            case Item::Kind::row: heights_[i] = kRowPadding * 2 + rowLines(items_[i]) * line; break;
        }
        y += heights_[i];
    }
    contentHeight_ = items_.empty() ? 0 : y + kBottomPadding;
    // resizeEvent compares against this to tell whether the wrapped rows are still valid.
    laidOutWidth_ = viewport()->width();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(line * 3);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(int(digitWidth() * 4));
    horizontalScrollBar()->setRange(0, wraps_ ? 0 : std::max(0, listingWidth() - viewport()->width()));
    viewport()->update();
}

void DiffContent::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Row heights depend on the width in wrapped mode alone. In other cases the items stay where
    // they are and updating the scroll bars is enough.
    if (viewport()->width() != laidOutWidth_ && wraps_) {
        relayout();
        return;
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, wraps_ ? 0 : std::max(0, listingWidth() - viewport()->width()));
    laidOutWidth_ = viewport()->width();
}

void DiffContent::paintNotice(QPainter& painter, const QString& text, int y) {
    painter.setFont(noticeFont());
    painter.setPen(qColor(Theme::textSecondary));
    // Moves the content left by the horizontal scroll; the header and row painters do the same, so
    // they scroll together.
    const int x = -horizontalScrollBar()->value();
    painter.drawText(QRect(x + kNoticePadX, y + kNoticePadY, listingWidth() - 2 * kNoticePadX, noticeHeight() - 2 * kNoticePadY),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void DiffContent::paintHeader(QPainter& painter, const DiffLayout::Block& block, int y) {
    const int x = -horizontalScrollBar()->value();
    const int width = listingWidth(), height = headerHeight();
    // An opaque fill, needed when the header is pinned over rows that were painted before it.
    painter.fillRect(QRect(x, y, width, height), headerColour());
    painter.fillRect(QRect(x, y + height - 1, width, 1), QColor::fromRgbF(1, 1, 1, 0.055f));
    const QString range = QString::fromStdString(block.range);
    const QFontMetrics rangeMetrics(rangeFont());
    painter.setFont(rangeFont());
    painter.setPen(faded(Theme::textSecondary, 0.75));
    const QRect textRow(x + kHeaderPadX, y + kHeaderPadY, width - 2 * kHeaderPadX, height - 2 * kHeaderPadY);
    painter.drawText(textRow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, range);
    if (block.heading) {
        const int left = rangeMetrics.horizontalAdvance(range) + 10;
        const QFontMetrics headingMetrics(headingFont());
        // The heading starts 10 pixels after the range and is elided to what is left; the floor of
        // 0 covers a range wider than the header.
        const int room = std::max(0, textRow.width() - left);
        painter.setFont(headingFont());
        painter.setPen(faded(Theme::textPrimary, 0.7));
        painter.drawText(textRow.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         headingMetrics.elidedText(QString::fromStdString(*block.heading), Qt::ElideRight, room));
    }
}

// `index` is the item's place in items_, needed for its height and the selection; `y` is its top
// in viewport coordinates.
void DiffContent::paintRow(QPainter& painter, const Item& item, int index, int y) {
    const DiffLayout::Row& row = rowOf(item);
    const DiffLineKind kind = row.line.kind;
    const int x = -horizontalScrollBar()->value();
    const int width = listingWidth(), height = heights_[std::size_t(index)];
    if (const auto tint = tintOf(kind, 0.11)) painter.fillRect(QRect(x, y, width, height), *tint);
    painter.fillRect(QRect(x + kNumberBox * 2, y, 1, height), QColor::fromRgbF(1, 1, 1, 0.055f));

    // Numbers and marker sit on the code's first baseline.
    const QFontMetricsF codeMetrics(codeFont()), numberMetrics(numberFont());
    const double baseline = y + kRowPadding + codeMetrics.ascent();
    painter.setFont(numberFont());
    painter.setPen(faded(Theme::textSecondary, 0.5));
    // Right-aligned, ending 8 pixels before the box's right edge. A line without a number on one
    // side leaves that box blank.
    const auto drawNumber = [&](const std::optional<std::int64_t>& n, int left) {
        if (!n) return;
        const QString s = QString::number(*n);
        painter.drawText(QPointF(left + kNumberBox - 8 - numberMetrics.horizontalAdvance(s), baseline), s);
    };
    drawNumber(row.line.oldNumber, x);
    drawNumber(row.line.newNumber, x + kNumberBox);
    const QString marker = kind == DiffLineKind::addition ? QStringLiteral("+")
                           : kind == DiffLineKind::deletion ? QStringLiteral("-") : QStringLiteral(" ");
    QColor markerColour = lineColour(kind);
    markerColour.setAlphaF(markerColour.alphaF() * 0.8f);
    painter.setFont(codeFont());
    painter.setPen(markerColour);
    painter.drawText(QPointF(x + kNumberBox * 2 + (kMarkerBox - codeMetrics.horizontalAdvance(marker)) / 2, baseline), marker);

    // An empty line has no glyphs to shape and no characters to select, so its tint and numbers
    // are all there is to paint.
    if (row.line.text.empty()) return;
    Shaped& text = shaped(item);
    // A row measured by counting that shaped to more lines (a wider glyph
    // than expected) gets its height on the next turn.
    if (wraps_ && text.lines * codeLineHeight() + 2 * kRowPadding != height && !relayoutQueued_) {
        // Queued because paintEvent is still walking tops_ and heights_, which relayout rewrites.
        // The flag keeps further rows of the same paint from queuing again; the next layout then
        // takes the real line count from the cache.
        relayoutQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    }
    // The selected part of this row, in the row's text: [selStart, selEnd).
    int selStart = 0, selEnd = 0;
    if (anchor_ && cursor_ && *anchor_ != *cursor_) {
        // The cursor may lie before the anchor when dragging upwards, so the ends are put in
        // order. From item 3, offset 5 to item 5, offset 2, row 3 is marked from 5 to its end, row
        // 4 whole and row 5 from 0 to 2.
        const Position from = std::min(*anchor_, *cursor_), to = std::max(*anchor_, *cursor_);
        if (index >= from.item && index <= to.item) {
            selStart = index == from.item ? from.offset : 0;
            selEnd = index == to.item ? to.offset : int(text.text.size());
        }
    }
    // Cuts the row's selection to one layout's span and makes it relative to that span, as each
    // piece counts from 0. An empty overlap gives no range.
    const auto selectionIn = [&](int start, int length) {
        QList<QTextLayout::FormatRange> selections;
        const int from = std::max(selStart, start), to = std::min(selEnd, start + length);
        if (from < to) {
            QTextLayout::FormatRange selection;
            selection.start = from - start;
            selection.length = to - from;
            selection.format.setBackground(QColor::fromRgbF(0.42f, 0.66f, 1.0f, 0.35f));
            selections.append(selection);
        }
        return selections;
    };
    const QPointF origin(x + kCodeLeft, y + kRowPadding);
    if (text.pieces.empty()) {
        // Lines outside the viewport (in the painter's coordinates) are skipped.
        text.layout.draw(&painter, origin, selectionIn(0, int(text.text.size())), QRectF(viewport()->rect()));
        return;
    }
    const double right = viewport()->width();
    for (std::size_t k = 0; k < text.pieces.size(); ++k) {
        Piece& piece = text.pieces[k];
        const double left = origin.x() + piece.x;
        // A piece ends where the next one begins. The last one's end is not stored, so it is taken
        // to reach past the right edge and is not skipped as lying to the left.
        const double end = k + 1 < text.pieces.size() ? origin.x() + text.pieces[k + 1].x : right + 1;
        // Pieces run from left to right, so the first one beyond the edge ends the search. Pieces
        // skipped here or below are not shaped.
        if (left > right) break;
        if (end < 0) continue;
        pieceLayout(text, piece).draw(&painter, QPointF(left, origin.y()), selectionIn(piece.start, piece.length));
    }
}

void DiffContent::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), backgroundColour());
    if (items_.empty()) return;
    const int scroll = verticalScrollBar()->value();
    const int bottom = scroll + viewport()->height();
    // Finds the first top below the scroll position; the item before it is the one under the top
    // edge. With tops 0, 30 and 50 and a scroll of 35 it finds 50, so painting starts at item 1.
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), scroll);
    std::size_t i = first == tops_.begin() ? 0 : std::size_t(std::distance(tops_.begin(), first) - 1);
    // The section under the top edge keeps its header pinned there.
    std::optional<std::size_t> pinned;
    // Searches upwards from the first visible item, that item included. The decrement inside the
    // test lets the unsigned index reach 0 without wrapping round.
    for (std::size_t h = i + 1; h-- > 0;) {
        if (items_[h].kind == Item::Kind::header) {
            pinned = h;
            break;
        }
    }
    for (; i < items_.size() && tops_[i] < bottom; ++i) {
        const Item& item = items_[i];
        const int y = tops_[i] - scroll;
        switch (item.kind) {
            case Item::Kind::header: paintHeader(painter, layout_.blocks[std::size_t(item.block)], y); break;
            case Item::Kind::row: paintRow(painter, item, int(i), y); break;
            case Item::Kind::notice: paintNotice(painter, noticeText(item), y); break;
        }
    }
    // Painted after the rows, to lie on top of them. A header exactly at the top edge was already
    // painted in its own place.
    if (pinned && tops_[*pinned] < scroll) {
        const int block = items_[*pinned].block;
        // The section ends where its last row does; the next header pushes it up.
        std::size_t end = *pinned + 1;
        while (end < items_.size() && items_[end].kind == Item::Kind::row && items_[end].block == block) ++end;
        // The last section has no item after it, so its end comes from its last item's bottom.
        const int sectionEnd = end < items_.size() ? tops_[end] : tops_[end - 1] + heights_[end - 1];
        // With the section ending at 500, a scroll of 490 and a header 30 high, y is -20: the
        // header slides out as the next one arrives. While more than a header's height of the
        // section remains, y stays 0.
        const int y = std::min(0, sectionEnd - scroll - headerHeight());
        paintHeader(painter, layout_.blocks[std::size_t(block)], y);
    }
}

QString DiffContent::noticeText(const Item& item) const {
    const auto t = [](std::string_view key) { return QString::fromStdString(L10n::t(key)); };
    switch (item.row) {
        case binaryNotice: return t("diff.binary.notShown");
        case renamedNotice:
            return t("diff.renamed.from").replace(QStringLiteral("%@"), QString::fromStdString(file_.oldPath.value_or("")));
        default: return t("diff.truncated").replace(QStringLiteral("%d"), QString::number(DiffLayout::defaultBudget));
    }
}

QStringList DiffContent::notices() const {
    QStringList out;
    for (const Item& item : items_)
        if (item.kind == Item::Kind::notice) out << noticeText(item);
    return out;
}

// The rectangle is in viewport coordinates and may lie outside the visible part; an unknown id
// gives a null rectangle.
QRect DiffContent::rowRect(int rowID) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].kind == Item::Kind::row && rowOf(items_[i]).id == rowID)
            return {-horizontalScrollBar()->value(), tops_[i] - verticalScrollBar()->value(), listingWidth(), heights_[i]};
    }
    return {};
}

// Maps a point to an item and a text offset. Headers and notices give none, which callers treat as
// no place for a selection end.
std::optional<DiffContent::Position> DiffContent::hit(QPoint viewportPos) {
    if (items_.empty()) return std::nullopt;
    // Points above or below the content are pulled to the first or last item, so a drag past the
    // edge still has a target. As y is at least 0 and the first top is 0, the search below always
    // has an item before its result.
    const int y = std::clamp(viewportPos.y() + verticalScrollBar()->value(), 0, tops_.back() + heights_.back() - 1);
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    const auto index = std::size_t(std::distance(tops_.begin(), after) - 1);
    const Item& item = items_[index];
    if (item.kind != Item::Kind::row) return std::nullopt;
    // Answered without shaping, since the only offset in an empty row is 0.
    if (rowOf(item).line.text.empty()) return Position{int(index), 0};
    Shaped& text = shaped(item);
    // A point over the number columns counts as the left edge of the code.
    double codeX = std::max(0.0, double(viewportPos.x() + horizontalScrollBar()->value() - kCodeLeft));
    if (!text.pieces.empty()) {
        const auto next = std::upper_bound(text.pieces.begin(), text.pieces.end(), codeX,
                                           [](double px, const Piece& p) { return px < p.x; });
        // The first piece starts at 0 and codeX is not negative, so there is always a piece before
        // `next`.
        Piece& piece = *std::prev(next);
        const QTextLine line = pieceLayout(text, piece).lineAt(0);
        return Position{int(index), piece.start + (line.isValid() ? line.xToCursor(codeX - piece.x) : 0)};
    }
    // The clamp sends points in the row's padding to the first or last line.
    const int lineIndex = std::clamp((y - tops_[index] - kRowPadding) / codeLineHeight(), 0, text.layout.lineCount() - 1);
    const QTextLine line = text.layout.lineAt(lineIndex);
    return Position{int(index), line.isValid() ? line.xToCursor(codeX) : 0};
}

void DiffContent::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // Starts a new selection with both ends equal, which counts as empty. A press on a header or
    // notice leaves both ends unset and so clears the old selection.
    anchor_ = hit(event->position().toPoint());
    cursor_ = anchor_;
    viewport()->update();
}

void DiffContent::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !anchor_) return QAbstractScrollArea::mouseMoveEvent(event);
    // Over a header or notice the cursor end stays at its last place in a row, so a drag can cross
    // sections without losing the selection.
    if (const auto at = hit(event->position().toPoint())) {
        cursor_ = at;
        viewport()->update();
    }
}

// Joins the selected parts of the rows with newlines, leaving out headers, notices, line numbers
// and markers. The text comes from the diff rather than the cache, so rows that were never painted
// are included.
QString DiffContent::selectedText() const {
    if (!anchor_ || !cursor_ || *anchor_ == *cursor_) return {};
    const Position from = std::min(*anchor_, *cursor_), to = std::max(*anchor_, *cursor_);
    QStringList parts;
    for (int i = from.item; i <= to.item; ++i) {
        const Item& item = items_[std::size_t(i)];
        if (item.kind != Item::Kind::row) continue;
        // Converted before cutting, because the offsets are UTF-16 units and not bytes of the
        // stored text.
        const QString text = QString::fromStdString(rowOf(item).line.text);
        const int start = i == from.item ? from.offset : 0;
        const int end = i == to.item ? to.offset : int(text.size());
        parts << text.mid(start, end - start);
    }
    return parts.join(QLatin1Char('\n'));
}

void DiffContent::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        // Copying with nothing selected leaves the clipboard as it was; the key still counts as
        // handled.
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace orvane
