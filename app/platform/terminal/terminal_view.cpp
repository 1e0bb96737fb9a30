#include "app/platform/terminal/terminal_view.hpp"

#include <QBackingStore>
#include <QChildEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#include "app/platform/screen_square.hpp"
#include "app/platform/terminal/direct_keys.hpp"
#include "app/platform/terminal/immediate_keys.hpp"
#include "app/platform/terminal/terminal_keys.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

using terminal::Column;
using terminal::StableRow;
using terminal::ViewportRow;

namespace {

constexpr int kWheelLinesPerNotch = 3;

int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return 1;
        case Qt::MiddleButton: return 2;
        case Qt::RightButton: return 3;
        default: return 0;
    }
}

// What may change where a widget shows whole: its own moves and those of
// the widgets around it.
bool changesWhereShown(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange: return true;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved: return static_cast<QChildEvent*>(event)->child()->isWidgetType();
        default: return false;
    }
}

// The union of rectangles of the same rows that overlap or touch in a
// chain: what a region of them would hold as its one rectangle.
std::optional<QRect> oneRowUnion(std::span<const QRect> rects) {
    std::array<std::pair<int, int>, 8> spans{};
    if (rects.empty() || rects.size() > spans.size()) return std::nullopt;
    const QRect& first = rects.front();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        if (r.isEmpty() || r.top() != first.top() || r.height() != first.height()) return std::nullopt;
        spans[i] = {r.left(), r.right() + 1};
    }
    std::sort(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(rects.size()));
    int end = spans[0].second;
    for (std::size_t i = 1; i < rects.size(); ++i) {
        if (spans[i].first > end) return std::nullopt;
        end = std::max(end, spans[i].second);
    }
    return QRect(QPoint(spans[0].first, first.top()), QPoint(end - 1, first.bottom()));
}

// Words for a double click: paths, URLs and identifiers stay whole.
bool isWordScalar(char32_t c) {
    if (c == 0 || c == U' ') return false;
    if (c < 0x80) return text::isAlphanumeric(c) || std::strchr("-_./~:@%+#?=&", static_cast<int>(c)) != nullptr;
    return !text::isWhitespace(c);
}

}  // namespace

TerminalView::TerminalView(TerminalEngine* engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    clock_ = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid()) timer->start();
        return timer->elapsed();
    };
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    installImmediateKeys();
    setAttribute(Qt::WA_OpaquePaintEvent, painter_.colors.background.alpha() == 255);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    put_ = [](const QWidget& window, QPoint at, const QImage& image) { return putOnWindow(window, at, image); };

    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    connect(frameTimer_, &QTimer::timeout, this, &TerminalView::repaintChanged);
    if (engine_) {
        connect(engine_, &TerminalEngine::screenChanged, this, [this] {
            addDamage(engine_->damage());
            // The held frame is complete: show it now.
            if (heldSince_ && !engine_->screen().modes().synchronizedOutput) frameTimer_->start(0);
            scheduleRepaint();
        });
        connect(engine_, &TerminalEngine::searchChanged, this, [this] { update(); });
        // A new size may cut the rows anew: a selection would point at other text.
        connect(engine_, &TerminalEngine::sizeChanged, this, [this] { clearSelection(); });
        // Its end leaves an empty terminal.
        connect(engine_, &QObject::destroyed, this, [this] { update(); });
    }
}

TerminalView::~TerminalView() { forgetWhereShown(); }

bool TerminalView::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) echoAlone_ = EchoAlone::unknown;
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show)
        shownOn_.clear();
    if (event->type() == QEvent::ScreenChangeInternal || changesWhereShown(event)) forgetWhereShown();
    if (event->type() == QEvent::ShortcutOverride && engine_) {
        // Plain Ctrl+key belongs to the program; Ctrl+Shift+key to the
        // application, except copy and paste.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        bool wanted;
        if (ctrl && shift) {
            wanted = key->key() == Qt::Key_C || key->key() == Qt::Key_V;
        } else {
            auto input = translateKey(key->key(), key->modifiers(), key->text());
            wanted = input && (!ctrl || std::holds_alternative<KeyStroke>(*input) || controlCharacter(key->key()));
        }
        if (wanted) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// --- Appearance ----------------------------------------------------------------

void TerminalView::setTerminalFont(const QFont& font) {
    painter_.setFont(font);
    echoAlone_ = EchoAlone::unknown;
    updateGridSize();
    updateGeometry();
    update();
    if (isVisible()) QTimer::singleShot(kGlyphWarmDelayMs, this, &TerminalView::warmGlyphCache);
}

void TerminalView::setForegroundColor(const QColor& color) {
    painter_.colors.foreground = color;
    update();
}

void TerminalView::setBackgroundColor(const QColor& color) {
    painter_.colors.background = color;
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    update();
}

void TerminalView::setCaretColor(const QColor& color) {
    painter_.colors.caret = color;
    update();
}

QSize TerminalView::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(80 * cellSize().width())), static_cast<int>(std::ceil(24 * cellSize().height())));
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backdropKnown_ = QRegion();
    updateGridSize();
}

void TerminalView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateGridSize();
    // Once the window has painted: the first keys typed then draw from a
    // warm glyph cache instead of waiting for the rasteriser.
    QTimer::singleShot(kGlyphWarmDelayMs, this, &TerminalView::warmGlyphCache);
}

// A terminal out of sight for a while keeps no images of single cells,
// about a megabyte each, warmed again when it shows; one hidden only while
// its pane moves (a split) keeps them.
void TerminalView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    QTimer::singleShot(kForgetCellsMs, this, [this] {
        if (!isVisible()) painter_.forgetCellImages();
    });
}

// A slice at a time, a little apart, so that a key typed meanwhile waits
// for one at most.
void TerminalView::warmGlyphCache() {
    if (!isVisible()) return;
    QBackingStore* store = window()->backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return;
    const QImage::Format format = static_cast<QImage*>(device)->format();
    const QRect firstRow(0, 0, width(), static_cast<int>(cellSize().height()));
    if (painter_.warmGlyphCache(format, devicePixelRatioF()) ||
        (engine_ && devicePixelRatioF() == 1.0 &&
         painter_.warmCellImages(format, engine_->screen().cols(), colourBeneath(firstRow))))
        QTimer::singleShot(kGlyphWarmGapMs, this, &TerminalView::warmGlyphCache);
}

void TerminalView::updateGridSize() {
    if (!engine_ || !isVisible()) return;
    const int cols = std::max(1, static_cast<int>(width() / cellSize().width()));
    const int rows = std::max(1, static_cast<int>(height() / cellSize().height()));
    engine_->resize(rows, cols);
}

// --- Painting ----------------------------------------------------------------

void TerminalView::addDamage(const terminal::ScreenDamage& damage) {
    if (!damage.any) return;
    damage_.any = true;
    damage_.all = damage_.all || damage.all;
    if (damage_.rows.size() < damage.rows.size()) damage_.rows.resize(damage.rows.size(), false);
    if (damage_.cols.size() < damage.rows.size()) damage_.cols.resize(damage.rows.size(), {INT_MAX, 0});
    for (std::size_t r = 0; r < damage.rows.size(); ++r) {
        if (!damage.rows[r]) continue;
        damage_.rows[r] = true;
        const auto span = r < damage.cols.size() ? damage.cols[r] : std::pair{0, INT_MAX};
        damage_.cols[r] = {std::min(damage_.cols[r].first, span.first), std::max(damage_.cols[r].second, span.second)};
    }
}

void TerminalView::scheduleRepaint() {
    if (frameTimer_->isActive()) return;
    // Found by a walk up to the window: kept until the screen changes.
    if (!shownOn_) shownOn_ = screen();
    const QScreen* s = shownOn_;
    const double hz = s != nullptr && s->refreshRate() > 1 ? s->refreshRate() : 60.0;
    const int frame = std::clamp(static_cast<int>(1000.0 / hz), 4, 33);
    const qint64 since = sinceRepaint_.isValid() ? sinceRepaint_.elapsed() : frame;
    // A frame since the last paint: paint now, in the turn of the read that
    // changed the screen; else at the frame's end, once for the whole flood.
    if (since >= frame && isVisible()) {
        repaintChanged();
        return;
    }
    frameTimer_->start(static_cast<int>(std::max<qint64>(0, frame - since)));
}

bool TerminalView::framePending() const { return frameTimer_->isActive(); }

void TerminalView::repaintChanged() {
    if (engine_ && engine_->screen().modes().synchronizedOutput) {
        const qint64 now = clock_();
        if (!heldSince_) heldSince_ = now;
        const qint64 left = *heldSince_ + kSynchronizedHoldMs - now;
        if (left > 0) {
            frameTimer_->start(static_cast<int>(left));
            return;
        }
        // Held long enough: the program may have died mid-frame.
    } else {
        heldSince_.reset();
    }
    sinceRepaint_.restart();
    terminal::ScreenDamage damage;
    std::swap(damage, damage_);
    if (!engine_ || !damage.any) return;
    const auto& screen = engine_->screen();
    if (damage.all || screen.scrollOffset() != 0 || engine_->search().active() || selection()) {
        paintedCursor_.reset();
        repaint();
        settleBackingStore(rect());
        return;
    }
    // The cells that changed, with a cell's margin for a wide character's
    // other half and a glyph's overhang; the cursor where it was and is.
    const double w = cellSize().width();
    const double h = cellSize().height();
    const int cols = screen.cols();
    const auto cells = [&](int row, int from, int to) {
        from = std::max(0, from - 1);
        to = std::min(cols, to + 1);
        const int left = static_cast<int>(std::floor(from * w));
        const int right = to >= cols ? width() : static_cast<int>(std::ceil(to * w)) + 1;
        return QRect(left, static_cast<int>(std::floor(row * h)), right - left, static_cast<int>(std::ceil(h)) + 1);
    };
    std::vector<QRect>& rects = repaintRects_;
    rects.clear();
    const int rows = static_cast<int>(damage.rows.size());
    for (int r = 0; r < rows; ++r) {
        if (!damage.rows[static_cast<std::size_t>(r)]) continue;
        const auto [from, to] = r < static_cast<int>(damage.cols.size()) ? damage.cols[static_cast<std::size_t>(r)]
                                                                          : std::pair{0, cols};
        if (from < to) rects.push_back(cells(r, from, to));
    }
    const auto& cursor = screen.cursor();
    const QPoint now(cursor.col, cursor.row);
    if (paintedCursor_) rects.push_back(cells(paintedCursor_->y(), paintedCursor_->x(), paintedCursor_->x() + 2));
    rects.push_back(cells(now.y(), now.x(), now.x() + 2));
    paintedCursor_ = now;
    // Most repaints are an echo: a few cells of one row and the cursor beside
    // them, one rectangle without building a region.
    std::optional<QRect> one = oneRowUnion(rects);
    if (one) *one &= rect();
    if (one && !one->isEmpty() && putAlone(*one)) return;
    QRegion region;
    for (const QRect& r : rects) region += r;
    if (region.isEmpty()) return;
    // The background lets the window show through, so Qt would repaint every
    // widget beneath these cells first; where what lies beneath is known the
    // cells repaint on their own, over it.
    region &= rect();
    const bool oneRect = region.rectCount() == 1;
    if (!one && oneRect && putAlone(region.boundingRect())) return;
    if (!testAttribute(Qt::WA_OpaquePaintEvent) && (region - backdropKnown_).isEmpty()) {
        overBackdrop_ = region;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        repaint(region);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        overBackdrop_.reset();
    } else {
        repaint(region);
    }
    settleBackingStore(region);
    if (oneRect) compareEchoAlone(region.boundingRect());
}

// Where the cells of `area` may be drawn on their own and go straight onto
// the window: its place there and the backing store's image.
std::optional<TerminalView::EchoTarget> TerminalView::echoTarget(const QRect& area) {
    if (!put_ || area.isEmpty() || area.height() > static_cast<int>(std::ceil(cellSize().height())) + 1) {
        return std::nullopt;
    }
    if (!updatesEnabled()) return std::nullopt;
    const bool seeThrough = !testAttribute(Qt::WA_OpaquePaintEvent);
    if (seeThrough && !(QRegion(area) - backdropKnown_).isEmpty()) return std::nullopt;
    const std::optional<QPoint> at = shownWholeAt();
    if (!at) return std::nullopt;
    QBackingStore* store = backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return std::nullopt;
    auto* kept = static_cast<QImage*>(device);
    const QRect inWindow = area.translated(*at);
    if (kept->devicePixelRatio() != 1.0 || !kept->rect().contains(inWindow)) return std::nullopt;
    if (seeThrough && (backdrop_.format() != kept->format() || backdrop_.devicePixelRatio() != 1.0)) return std::nullopt;
    return EchoTarget{store, kept, inWindow};
}

// An echo's cells drawn on their own over what lies beneath, and put
// straight onto the window: no paint event, no repaint of the widgets
// beneath, no flush of the backing store and none of its round trips. The
// backing store gets the same pixels after they left, so whatever Qt shows
// from it later (an expose, a flush of a region around them) shows them too.
bool TerminalView::putAlone(const QRect& area) {
    if (echoAlone_ != EchoAlone::same) return false;
    const std::optional<EchoTarget> target = echoTarget(area);
    if (!target) return false;
    const QImage& cells = cellsAlone(area, target->kept->format());
    if (!put_(*window(), target->inWindow.topLeft(), cells)) {
        // Not a window this can put on (another platform, another visual):
        // no more cells drawn twice, until the screen or the font changes.
        echoAlone_ = EchoAlone::cannotPut;
        return false;
    }
    target->store->beginPaint(target->inWindow);
    {
        QPainter p(target->kept);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(target->inWindow.topLeft(), cells);
    }
    target->store->endPaint();
    return true;
}

// Text drawn on an image may be smoothed otherwise than on a widget (the
// system's subpixel order applies to widgets only): echoes go straight only
// once the cells of one, drawn on their own, came out as Qt had just painted
// them, text and all.
void TerminalView::compareEchoAlone(const QRect& area) {
    if (echoAlone_ != EchoAlone::unknown || !engine_) return;
    const std::optional<EchoTarget> target = echoTarget(area);
    if (!target) return;
    const auto& screen = engine_->screen();
    const double w = cellSize().width();
    const int row = static_cast<int>(std::lround(area.top() / cellSize().height()));
    terminal::Line scratch;
    const terminal::Line* line = row < screen.rows() ? screen.line(screen.stableRow(ViewportRow{row}), scratch) : nullptr;
    if (line == nullptr) return;
    const int from = std::clamp(static_cast<int>(std::floor(area.left() / w)), 0, line->cols());
    const int to = std::clamp(static_cast<int>(std::ceil(area.right() / w)), from, line->cols());
    bool text = false;
    for (int col = from; col < to && !text; ++col) text = !line->cells[static_cast<std::size_t>(col)].isBlank();
    if (!text) return;
    const QImage& cells = cellsAlone(area, target->kept->format());
    echoAlone_ = cells == target->kept->copy(target->inWindow) ? EchoAlone::same : EchoAlone::differs;
}

// Each pixel row is looked at once after the copy of it changes, so that
// an echo asks a few numbers, not its pixels.
std::optional<QRgb> TerminalView::colourBeneath(const QRect& area) {
    if (testAttribute(Qt::WA_OpaquePaintEvent) || backdrop_.depth() != 32 || backdrop_.devicePixelRatio() != 1.0 ||
        area.isEmpty() || !backdrop_.rect().contains(area))
        return std::nullopt;
    if (backdropRows_.size() != static_cast<std::size_t>(backdrop_.height()))
        backdropRows_.assign(static_cast<std::size_t>(backdrop_.height()), kRowUnknown);
    std::optional<QRgb> colour;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint64_t& row = backdropRows_[static_cast<std::size_t>(y)];
        if (row == kRowUnknown) {
            const auto* pixels = reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y));
            const QRgb first = pixels[0];
            row = std::all_of(pixels, pixels + backdrop_.width(), [&](QRgb pixel) { return pixel == first; })
                      ? kRowPlain | first
                      : kRowMixed;
        }
        if (row == kRowMixed || (colour && *colour != static_cast<QRgb>(row))) return std::nullopt;
        colour = static_cast<QRgb>(row);
    }
    return colour;
}

// What a repaint of `area` alone paints there. An image keeps its paint
// engine, whose set-up costs more than drawing a few cells: echoes, mostly
// of one size, are drawn on the same one.
const QImage& TerminalView::cellsAlone(const QRect& area, QImage::Format format) {
    if (echoCanvas_.size() != area.size() || echoCanvas_.format() != format) echoCanvas_ = QImage(area.size(), format);
    const TerminalPainter::Frame frame{engine_->screen(), engine_->search(), selection(), hasFocus()};
    // Most echoes are a few cells of plain text: copied, not painted.
    if (painter_.copyCells(echoCanvas_, area, frame, colourBeneath(area))) return echoCanvas_;
    QPainter p(&echoCanvas_);
    p.translate(-area.topLeft());
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.topLeft(), backdrop_, area);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter_.paint(p, area, frame);
    return echoCanvas_;
}

// Where all of this view shows in its window, for pixels put there
// directly: in a window that is not see-through and holds the X11 window,
// under no widget and through no graphics effect. Learnt once and kept
// until something around it moves, shows, hides, comes, goes or is
// restacked.
std::optional<QPoint> TerminalView::shownWholeAt() {
    if (!shownKnown_) {
        forgetWhereShown();
        shownKnown_ = true;
        QWidget* top = window();
        const QWindow* handle = top->windowHandle();
        if (top != this && handle != nullptr && !handle->format().hasAlpha() && nativeParentWidget() == top) {
            shownAt_ = wholeOnScreenAt(*this);
        }
        // A widget shown on the terminal is painted over it.
        for (QObject* child : children()) {
            if (!child->isWidgetType()) continue;
            auto* widget = static_cast<QWidget*>(child);
            watched_.emplace_back(widget);
            if (!widget->isWindow() && widget->isVisible()) shownAt_.reset();
        }
        for (QWidget* w = this; w != top && w != nullptr; w = w->parentWidget()) {
            QWidget* parent = w->parentWidget();
            if (parent == nullptr) break;
            watched_.emplace_back(parent);
            for (QObject* child : parent->children()) {
                if (child != w && child->isWidgetType()) watched_.emplace_back(static_cast<QWidget*>(child));
            }
        }
        for (const auto& w : watched_) w->installEventFilter(this);
    }
    if (!shownAt_) return std::nullopt;
    // Setting an effect tells nothing to the widgets beneath it.
    for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
        if (w->graphicsEffect() != nullptr) return std::nullopt;
    }
    return shownAt_;
}

void TerminalView::forgetWhereShown() {
    shownKnown_ = false;
    shownAt_.reset();
    for (const auto& w : watched_) {
        if (w) w->removeEventFilter(this);
    }
    watched_.clear();
}

bool TerminalView::eventFilter(QObject* watched, QEvent* event) {
    if (changesWhereShown(event)) forgetWhereShown();
    return QWidget::eventFilter(watched, event);
}

// Before it paints over pixels it sent to the X server, the backing store
// waits for the server to have read them: a round trip. The next echo lands
// on the cells this one just sent, so wait now, with the pixels already on
// their way, instead of on the next key's path to the screen. Beginning a
// paint is what makes it wait; nothing is drawn, and a see-through window,
// whose beginning would clear the region, is left alone.
void TerminalView::settleBackingStore(const QRegion& region) {
    QBackingStore* store = backingStore();
    const QWindow* shown = window()->windowHandle();
    if (store == nullptr || shown == nullptr || !shown->isExposed() || shown->format().hasAlpha() || !isVisible()) return;
    store->beginPaint(region.translated(mapTo(window(), QPoint(0, 0))));
    store->endPaint();
}

// What the widgets beneath painted, read from the backing store before
// this view paints over it, or painted back from that copy when they were
// left out.
void TerminalView::keepBackdrop(QPainter& p, const QRegion& region) {
    QBackingStore* store = backingStore();
    QPaintDevice* target = store != nullptr ? store->paintDevice() : nullptr;
    if (target == nullptr || p.paintEngine() == nullptr || p.paintEngine()->paintDevice() != target ||
        target->devType() != QInternal::Image) {
        backdropKnown_ -= region;
        return;
    }
    const auto* device = static_cast<const QImage*>(target);
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio = device->devicePixelRatio();
    const QSize size = this->size() * ratio;
    if (backdrop_.size() != size || backdrop_.format() != device->format()) {
        backdrop_ = QImage(size, device->format());
        backdrop_.setDevicePixelRatio(ratio);
        backdropKnown_ = QRegion();
        backdropRows_.clear();
    }
    if (overBackdrop_) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : region) p.drawImage(rect, backdrop_, QRectF(rect.topLeft() * ratio, rect.size() * ratio));
        p.restore();
        // Anything else painted in the same pass may lie over a change
        // beneath that the copy does not hold yet: painted again in full.
        if (!(region - *overBackdrop_).isEmpty()) {
            backdropKnown_ -= region;
            QTimer::singleShot(0, this, [self = QPointer<TerminalView>(this), region] {
                if (self) self->update(region);
            });
        }
        return;
    }
    QPainter copy(&backdrop_);
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : region) {
        const QRect from = toDevice.mapRect(QRectF(rect)).toRect();
        copy.drawImage(QRectF(rect), *device, from);
        const auto rows = static_cast<int>(backdropRows_.size());
        const int top = std::clamp(static_cast<int>(std::floor(rect.top() * ratio)), 0, rows);
        const int bottom = std::clamp(static_cast<int>(std::ceil((rect.bottom() + 1) * ratio)), top, rows);
        std::fill(backdropRows_.begin() + top, backdropRows_.begin() + bottom, kRowUnknown);
    }
    backdropKnown_ += region;
}

void TerminalView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!engine_) {
        p.fillRect(event->rect(), painter_.colors.background);
        return;
    }
    if (overBackdrop_ || !testAttribute(Qt::WA_OpaquePaintEvent)) keepBackdrop(p, event->region());
    TerminalPainter::Frame frame{engine_->screen(), engine_->search(), selection(), hasFocus()};
    // Each changed rectangle on its own: an echo and the cursor's old place
    // need not repaint the rows between them. Text reaches past its
    // rectangle, and must not be drawn twice over one already painted.
    const QRegion& region = event->region();
    if (region.rectCount() == 1) {
        painter_.paint(p, region.boundingRect(), frame);
        return;
    }
    for (const QRect& rect : region) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        painter_.paint(p, rect, frame);
        p.restore();
    }
}

// --- Keyboard ----------------------------------------------------------------

void TerminalView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (ctrl && shift && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if (ctrl && shift && event->key() == Qt::Key_V) {
        pasteClipboard();
        return;
    }
    auto input = translateKey(event->key(), event->modifiers(), event->text());
    if (!input || !engine_) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (auto* stroke = std::get_if<KeyStroke>(&*input)) {
        engine_->scrollToBottom();
        engine_->sendKey(stroke->key, stroke->mods);
    } else {
        typeText(std::get<std::string>(*input));
    }
    event->accept();
}

void TerminalView::typeText(std::string_view text) {
    if (!engine_) return;
    engine_->scrollToBottom();
    engine_->sendText(text);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) typeText(event->commitString().toUtf8().toStdString());
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle && engine_) {
        const auto& cursor = engine_->screen().cursor();
        return QRectF(cursor.col * cellSize().width(), cursor.row * cellSize().height(), cellSize().width(),
                      cellSize().height())
            .toRect();
    }
    if (query == Qt::ImEnabled) return true;
    return QWidget::inputMethodQuery(query);
}

bool TerminalView::focusNextPrevChild(bool /*next*/) { return false; }  // Tab is the program's

void TerminalView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    watchDirectKeys(*window());
    if (engine_) engine_->setFocused(true);
    update();
    emit focusReceived();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (engine_) engine_->setFocused(false);
    update();
}

// --- Clipboard ---------------------------------------------------------------

std::optional<TerminalSelection> TerminalView::selection() const {
    if (!engine_ || !anchor_ || !extent_ || *anchor_ == *extent_) return std::nullopt;
    CellPos a = *anchor_;
    CellPos b = *extent_;
    if (b.row < a.row || (b.row == a.row && b.col < a.col)) std::swap(a, b);
    const StableRow oldest = engine_->screen().oldestRow();
    if (b.row < oldest) return std::nullopt;
    if (a.row < oldest) a = {oldest, Column{0}};
    return TerminalSelection{a.row, a.col, b.row, b.col};
}

QString TerminalView::selectedText() const {
    auto sel = selection();
    if (!sel) return {};
    return QString::fromStdString(engine_->screen().text(sel->startRow, sel->startCol, sel->endRow, sel->endCol));
}

void TerminalView::clearSelection() {
    if (!anchor_ && !extent_) return;
    anchor_.reset();
    extent_.reset();
    update();
}

void TerminalView::copySelection() {
    QString text = selectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TerminalView::pasteClipboard() {
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !engine_) return;
    engine_->scrollToBottom();
    engine_->paste(text.toUtf8().toStdString());
}

// --- Mouse -------------------------------------------------------------------

TerminalView::CellPos TerminalView::cellAt(QPointF pos, bool boundary) const {
    const auto& screen = engine_->screen();
    const ViewportRow row{
        std::clamp(static_cast<int>(std::floor(pos.y() / cellSize().height())), 0, screen.rows() - 1)};
    const double x = pos.x() / cellSize().width();
    const int col = boundary ? std::clamp(static_cast<int>(std::lround(x)), 0, screen.cols())
                             : std::clamp(static_cast<int>(std::floor(x)), 0, screen.cols() - 1);
    return {screen.stableRow(row), Column{col}};
}

// Shift keeps the mouse for selecting while a program reports it.
bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const {
    return engine_ && engine_->screen().modes().mouse != terminal::MouseMode::None && !(modifiers & Qt::ShiftModifier);
}

// The program sees the mouse at a row of the viewport, not of the screen.
void TerminalView::reportMouseMove(QPointF pos, terminal::Modifiers mods) {
    const CellPos cell = cellAt(pos, false);
    if (const auto row = engine_->screen().viewportRow(cell.row)) engine_->sendMouseMove(*row, cell.col, mods);
}

void TerminalView::reportMouse(QMouseEvent* event, bool pressed) {
    const terminal::Modifiers mods = terminalModifiers(event->modifiers());
    reportMouseMove(event->position(), mods);
    if (int button = buttonNumber(event->button()); button != 0) engine_->sendMouseButton(button, pressed, mods);
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (!engine_) return;
    if (reportsMouse(event->modifiers())) {
        reportMouse(event, true);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        anchor_ = extent_ = cellAt(event->position(), true);
        selecting_ = true;
        update();
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (!engine_) return;
    if (reportsMouse(event->modifiers())) {
        if (engine_->screen().modes().mouse == terminal::MouseMode::Move || event->buttons() != Qt::NoButton) {
            reportMouseMove(event->position(), terminalModifiers(event->modifiers()));
        }
        return;
    }
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        CellPos at = cellAt(event->position(), true);
        if (!extent_ || !(*extent_ == at)) {
            extent_ = at;
            update();
        }
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (!engine_) return;
    if (reportsMouse(event->modifiers()) && !selecting_) {
        reportMouse(event, false);
        return;
    }
    if (selecting_ && event->button() == Qt::LeftButton) {
        selecting_ = false;
        if (!selection()) {
            clearSelection();
        } else {
            publishPrimarySelection();
        }
    }
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!engine_) return;
    if (reportsMouse(event->modifiers())) {
        reportMouse(event, true);
        return;
    }
    if (event->button() == Qt::LeftButton) selectWordAt(event->position());
}

// Selected text is offered to middle-click paste where the system has one.
void TerminalView::publishPrimarySelection() {
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
}

void TerminalView::selectWordAt(QPointF pos) {
    const CellPos at = cellAt(pos, false);
    terminal::Line scratch;
    const terminal::Line* line = engine_->screen().line(at.row, scratch);
    if (line == nullptr) return;
    auto wordAt = [&](int col) {
        const auto& cell = line->cells[static_cast<std::size_t>(col)];
        if (cell.width == 0 && col > 0) return isWordScalar(line->cells[static_cast<std::size_t>(col - 1)].ch);
        return isWordScalar(cell.ch);
    };
    if (!wordAt(at.col.value)) return;
    int left = at.col.value;
    int right = at.col.value;
    while (left > 0 && wordAt(left - 1)) --left;
    while (right + 1 < line->cols() && wordAt(right + 1)) ++right;
    anchor_ = CellPos{at.row, Column{left}};
    extent_ = CellPos{at.row, Column{right + 1}};
    selecting_ = false;
    publishPrimarySelection();
    update();
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    double lines = event->angleDelta().y() / 120.0 * kWheelLinesPerNotch;
    if (event->angleDelta().y() == 0 && !event->pixelDelta().isNull()) lines = event->pixelDelta().y() / cellSize().height();
    wheelRemainder_ += lines;
    const int whole = static_cast<int>(wheelRemainder_);
    wheelRemainder_ -= whole;
    event->accept();
    if (whole == 0 || !engine_) return;
    const auto& screen = engine_->screen();
    if (reportsMouse(event->modifiers())) {
        const terminal::Modifiers mods = terminalModifiers(event->modifiers());
        reportMouseMove(event->position(), mods);
        const int reports = std::max(1, std::abs(whole) / kWheelLinesPerNotch);
        for (int i = 0; i < reports; ++i) engine_->sendMouseButton(whole > 0 ? 4 : 5, true, mods);
    } else if (screen.modes().altScreen) {
        // Full-screen programs without mouse reporting scroll by arrow keys.
        for (int i = 0; i < std::abs(whole); ++i) engine_->sendKey(whole > 0 ? terminal::Key::Up : terminal::Key::Down, terminal::kNoModifiers);
    } else {
        engine_->scrollViewport(whole);
    }
}

}  // namespace orvane
