// The review's file list: one row per changed file (a status dot, the name
// over its folder, the added and deleted counts or "bin"), selected or
// hovered. The list draws only the rows in view, so thousands of files cost
// what a screenful does; a row is a way of painting, not a widget.
#pragma once

#include <QAbstractScrollArea>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/git/unified_diff.hpp"

namespace orvane {

struct DiffFileRow {
    static constexpr int kPadX = 9;
    static constexpr int kPadY = 6;
    static constexpr int kDot = 6;

    // The name's and the folder's parts of a path ("a/b/c.txt": "c.txt", "a/b").
    struct Names {
        QString name;
        QString folder;
    };
    [[nodiscard]] static Names namesOf(const std::string& displayPath);
    [[nodiscard]] static int height(const DiffFile& file, const QFont& base);
    static void paint(QPainter& painter, const QRect& rect, const DiffFile& file, bool selected, bool hovering);
};

class DiffFileList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kWidth = 268;
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 1;

    explicit DiffFileList(QWidget* parent = nullptr);

    // Copies the list; the rows' positions are worked out here, once.
    void setFiles(std::span<const DiffFile> files);
    void setSelectedPath(std::optional<std::string> path);
    [[nodiscard]] const std::vector<DiffFile>& files() const { return files_; }
    // The row at a point of the viewport, if any.
    [[nodiscard]] std::optional<std::size_t> rowAt(QPoint viewportPos) const;
    [[nodiscard]] QRect rowRect(std::size_t row) const;
    [[nodiscard]] std::optional<std::size_t> hoveredRow() const { return hovered_; }

signals:
    void fileClicked(std::size_t row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollRange();
    void setHovered(std::optional<std::size_t> row);

    std::vector<DiffFile> files_;
    // Row i spans [tops_[i], tops_[i] + heights_[i]) in content coordinates.
    std::vector<int> tops_;
    std::vector<int> heights_;
    int contentHeight_ = 0;
    std::optional<std::string> selectedPath_;
    std::optional<std::size_t> hovered_;
};

}  // namespace orvane
