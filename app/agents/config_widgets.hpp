// The small controls of the configuration panel: option chips, the agent
// tab pills, the file rows and a text that keeps to a number of lines. Every
// text they draw is plain text, whatever it holds.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "core/model/session_kind.hpp"

class QLabel;

namespace orvane {

// The section title: 11 points, semibold, letter spacing 1.1, secondary text
// colour at 80 %.
[[nodiscard]] QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);

// One option of a quick-settings row: the value itself in the monospaced
// design on a capsule, filled and outlined in the accent colour when selected.
class OptionChip : public QAbstractButton {
    Q_OBJECT
public:
    OptionChip(const QString& option, bool selected, QWidget* parent = nullptr);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_;
};

// An agent's tab: its brand icon and name on a capsule, outlined in the
// agent's colour when selected.
class AgentPill : public QAbstractButton {
    Q_OBJECT
public:
    AgentPill(SessionKind kind, QWidget* parent = nullptr);
    [[nodiscard]] SessionKind kind() const { return kind_; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont nameFont() const;
    SessionKind kind_;
    QString name_;
    bool selected_ = false;
};

// A file the panel offers to edit: whether it exists (asked when the row is
// built), its title and its path with "~", and the action word. The whole
// row takes the click.
class FileRow : public QAbstractButton {
    Q_OBJECT
public:
    FileRow(const QString& title, const QString& path, const std::string& home, QWidget* parent = nullptr);
    [[nodiscard]] bool fileExists() const { return exists_; }
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] const QString& title() const { return title_; }
    // "doc.text" or "doc.badge.plus".
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString actionText() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString path_;
    QString shownPath_;
    bool exists_;
};

// Plain text wrapped to the width and cut with an ellipsis after
// `maxLines` lines.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    ElidedText(const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);
    void setMaxLines(int lines);
    [[nodiscard]] int maxLines() const { return maxLines_; }
    // Lines drawn at the current width.
    [[nodiscard]] int shownLines() const { return linesFor(width()); }
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int linesFor(int width) const;
    QString text_;
    QColor color_;
    int maxLines_;
};

}  // namespace orvane
