// One file of the review drawn as a listing: a pinned header per hunk (its
// range and heading), then one row per line with both line numbers, the
// marker and the syntax-coloured code, added and deleted lines tinted and
// the changed part of a paired line tinted more strongly; notices for a
// binary file, a pure rename and a truncated diff.
//
// The layout is worked out once per file. Rows are painted directly, never
// as widgets: a row's tokens and text layout are made the first time it
// comes into view and kept until the file or the width changes, so a
// minified line of 100,000 characters is shaped once, not on every paint.
// "diff.wrap" decides between wrapping and one line per row with sideways
// scrolling; every open listing follows a change of it at once.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/git/code_highlight.hpp"
#include "core/git/diff_layout.hpp"

namespace orvane {

class SettingsStore;

class DiffContent : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kNumberBox = 44;
    static constexpr int kMarkerBox = 16;
    static constexpr int kCodeLeft = kNumberBox * 2 + kMarkerBox + 8;
    static constexpr int kCodeRightPadding = 40;
    static constexpr int kRowPadding = 2;
    static constexpr int kLineSpacing = 2;
    static constexpr int kBottomPadding = 16;

    static inline const QString wrapKey = QStringLiteral("diff.wrap");

    explicit DiffContent(SettingsStore& settings, QWidget* parent = nullptr);
    ~DiffContent() override;

    // Lays the file out again only when it differs from the shown one.
    void setFile(const DiffFile& file);
    [[nodiscard]] const DiffFile& file() const { return file_; }
    [[nodiscard]] const DiffLayout& layout() const { return layout_; }
    [[nodiscard]] bool wraps() const { return wraps_; }
    // The width every header and row takes.
    [[nodiscard]] int listingWidth() const;
    // The listing's full height.
    [[nodiscard]] int contentHeight() const { return contentHeight_; }
    // Rows whose text has been shaped so far.
    [[nodiscard]] std::size_t shapedRowCount() const { return cache_.size(); }
    [[nodiscard]] QString selectedText() const;
    // Where the row with that id lies in the viewport; empty when not listed.
    [[nodiscard]] QRect rowRect(int rowID) const;
    // The notices shown (binary, renamed, truncated), in the current language.
    [[nodiscard]] QStringList notices() const;

    // The code's font, and the advance of its "0", measured once.
    [[nodiscard]] static QFont codeFont();
    [[nodiscard]] static double digitWidth();
    // "diff.wrap", on unless it holds false.
    [[nodiscard]] static bool storedWraps(const SettingsStore& settings);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item {
        enum class Kind { notice, header, row };
        Kind kind = Kind::row;
        int block = 0;
        int row = 0;  // within the block
        QString notice;
    };
    // Unwrapped, a long line is cut into pieces laid side by side, so that
    // a paint shapes and draws only the pieces in view.
    struct Piece {
        int start = 0;   // UTF-16 offset in the row's text
        int length = 0;
        double x = 0;    // left edge from the code's start
        std::unique_ptr<QTextLayout> layout;  // made when first needed
    };
    // A row's text, its colours and its shaped lines at one code width.
    struct Shaped {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QTextLayout layout;
        int width = -2;  // -1: unwrapped; -2: not laid out yet
        int lines = 1;
        std::vector<Piece> pieces;  // unwrapped long lines only
    };
    struct Position {
        int item = 0;  // index into items_
        int offset = 0;  // UTF-16 offset in the row's text
        auto operator<=>(const Position&) const = default;
    };

    void setWraps(bool wraps);
    void rebuildItems();
    void relayout();
    [[nodiscard]] int codeWidth() const;
    [[nodiscard]] const DiffLayout::Row& rowOf(const Item& item) const;
    Shaped& shaped(const Item& item);
    QTextLayout& pieceLayout(Shaped& shaped, Piece& piece);
    [[nodiscard]] int rowLines(const Item& item);
    [[nodiscard]] std::optional<Position> hit(QPoint viewportPos);
    void paintRow(QPainter& painter, const Item& item, int index, int y);
    void paintHeader(QPainter& painter, const DiffLayout::Block& block, int y);
    void paintNotice(QPainter& painter, const QString& text, int y);
    [[nodiscard]] QString noticeText(const Item& item) const;

    SettingsStore& settings_;
    DiffFile file_;
    DiffLayout layout_ = DiffLayout::empty();
    CodeLanguage language_ = CodeLanguage::other;
    bool wraps_ = true;
    std::vector<Item> items_;
    // Item i spans [tops_[i], tops_[i] + heights_[i]) in listing coordinates.
    std::vector<int> tops_;
    std::vector<int> heights_;
    int contentHeight_ = 0;
    int laidOutWidth_ = -1;
    bool relayoutQueued_ = false;
    std::unordered_map<int, std::unique_ptr<Shaped>> cache_;
    std::optional<Position> anchor_;
    std::optional<Position> cursor_;
};

}  // namespace orvane
