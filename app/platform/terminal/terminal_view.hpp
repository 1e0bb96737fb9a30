// The terminal's widget: shows an engine's screen and turns keys, mouse and
// clipboard into its input. It only borrows the engine, which its owner (the
// session) keeps: views come and go freely, several may show one engine, and
// a view whose engine went first shows an empty terminal. Only a visible view
// sets the engine's size, so a hidden one never reshapes a screen shown
// elsewhere.
//
// Repaints follow the engine's changes at most once per display frame; an
// idle terminal runs no timer.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/platform/terminal/terminal_painter.hpp"

class QBackingStore;
class QPainter;
class QScreen;
class QTimer;

namespace orvane {

class TerminalView : public QWidget {
    Q_OBJECT
public:
    // After a show or a new font, the glyph cache is warmed this long later.
    static constexpr int kGlyphWarmDelayMs = 250;
    static constexpr int kGlyphWarmGapMs = 10;
    static constexpr int kForgetCellsMs = 10000;

    explicit TerminalView(TerminalEngine* engine, QWidget* parent = nullptr);
    ~TerminalView() override;

    // Nothing once the engine is gone.
    [[nodiscard]] TerminalEngine* engine() const { return engine_; }

    void setTerminalFont(const QFont& font);
    [[nodiscard]] const QFont& terminalFont() const { return painter_.font(); }
    void setForegroundColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setCaretColor(const QColor& color);
    [[nodiscard]] const TerminalColors& colors() const { return painter_.colors; }
    [[nodiscard]] QSizeF cellSize() const { return painter_.cellSize(); }

    [[nodiscard]] std::optional<TerminalSelection> selection() const;
    [[nodiscard]] QString selectedText() const;
    void clearSelection();
    // Ctrl+Shift+C and Ctrl+Shift+V.
    void copySelection();
    void pasteClipboard();

    // Text typed on the keyboard, as a key press of it would send it: the
    // view scrolls to the bottom and the program gets the bytes.
    void typeText(std::string_view text);

    [[nodiscard]] QSize sizeHint() const override;

    // While a program holds synchronized output (?2026) the view does not
    // repaint, for at most this long, so a frame never shows half drawn and
    // a program that dies mid-frame cannot freeze the pane.
    static constexpr qint64 kSynchronizedHoldMs = 150;
    // The clock the hold reads, in milliseconds (tests set their own).
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // Changes wait for the program's frame to end.
    [[nodiscard]] bool repaintHeld() const { return heldSince_.has_value(); }
    // A repaint of the changes is scheduled.
    [[nodiscard]] bool framePending() const;

    // A small change (an echo) whose cells show whole is drawn on its own
    // and put straight onto the window, past Qt's paint and flush; the
    // backing store gets the same pixels. `put` sends an image to a place
    // in a window, false when it cannot (tests watch it).
    using ScreenPut = std::function<bool(const QWidget& window, QPoint at, const QImage& image)>;
    void setScreenPut(ScreenPut put) { put_ = std::move(put); }

signals:
    void focusReceived();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct CellPos {
        terminal::StableRow row;
        terminal::Column col;
        bool operator==(const CellPos&) const = default;
    };

    void addDamage(const terminal::ScreenDamage& damage);
    void scheduleRepaint();
    void repaintChanged();
    void settleBackingStore(const QRegion& region);
    struct EchoTarget {
        QBackingStore* store;
        QImage* kept;
        QRect inWindow;
    };
    [[nodiscard]] std::optional<EchoTarget> echoTarget(const QRect& area);
    [[nodiscard]] bool putAlone(const QRect& area);
    void compareEchoAlone(const QRect& area);
    [[nodiscard]] std::optional<QPoint> shownWholeAt();
    void forgetWhereShown();
    [[nodiscard]] const QImage& cellsAlone(const QRect& area, QImage::Format format);
    // The one colour the widgets beneath painted all over `area`, as the
    // kept copy of them shows it; none where the view is opaque.
    [[nodiscard]] std::optional<QRgb> colourBeneath(const QRect& area);
    void keepBackdrop(QPainter& p, const QRegion& region);
    void updateGridSize();
    void warmGlyphCache();
    [[nodiscard]] CellPos cellAt(QPointF pos, bool boundary) const;
    [[nodiscard]] bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    void reportMouseMove(QPointF pos, terminal::Modifiers mods);
    void reportMouse(QMouseEvent* event, bool pressed);
    void selectWordAt(QPointF pos);
    void publishPrimarySelection();

    QPointer<TerminalEngine> engine_;
    TerminalPainter painter_;
    QTimer* frameTimer_ = nullptr;
    QElapsedTimer sinceRepaint_;
    QPointer<QScreen> shownOn_;
    // What changed since this view last repainted.
    terminal::ScreenDamage damage_;
    // The rectangles of one repaint, kept for their room.
    std::vector<QRect> repaintRects_;
    std::optional<CellPos> anchor_;
    std::optional<CellPos> extent_;
    bool selecting_ = false;
    double wheelRemainder_ = 0;
    std::function<qint64()> clock_;
    // When the current hold for synchronized output began.
    std::optional<qint64> heldSince_;
    // Where the cursor was painted (column, row), to repaint it when it moves.
    std::optional<QPoint> paintedCursor_;
    // What the widgets beneath this see-through view painted, where known,
    // and the cells being repainted over that copy instead of over them.
    QImage backdrop_;
    // Per pixel row of backdrop_: not looked at since it changed, of more
    // than one colour, or kRowPlain with its one colour.
    static constexpr std::uint64_t kRowUnknown = 0;
    static constexpr std::uint64_t kRowMixed = 1;
    static constexpr std::uint64_t kRowPlain = std::uint64_t{1} << 32;
    std::vector<std::uint64_t> backdropRows_;
    QRegion backdropKnown_;
    std::optional<QRegion> overBackdrop_;
    ScreenPut put_;
    QImage echoCanvas_;
    // Whether cells drawn on their own look as Qt paints them here, and
    // can be put there.
    enum class EchoAlone { unknown, same, differs, cannotPut } echoAlone_ = EchoAlone::unknown;
    // Where all of this view shows in its window, learnt once after each
    // change around it (the widgets it lies in and those beside them).
    bool shownKnown_ = false;
    std::optional<QPoint> shownAt_;
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace orvane
