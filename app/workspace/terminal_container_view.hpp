// The empty widget a pane lends to a session: the session's one terminal
// view is moved into it (and out again) by the session's TerminalHost, so a
// pane never owns a terminal. It also turns three events into session
// actions: a left press focuses the session and still reaches the terminal,
// dropped local files are handed on as paths, and a change of parent asks
// for the host to be chosen again.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace orvane {

class TerminalContainerView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalContainerView(QWidget* parent = nullptr);
    // A hosted widget is handed back (parentless, hidden), never deleted here.
    ~TerminalContainerView() override;

    // Installed by the hosting view; each replaces the one before.
    std::function<void()> onClick;
    // The dropped files' paths as bytes, in drop order.
    std::function<void(const std::vector<std::string>&)> onDropFiles;
    std::function<void()> onWindowChange;

    // In a window: its top-level widget is something other than itself.
    [[nodiscard]] bool isInWindow() const { return window() != this; }

    // Takes `content` as its one child, filling it; releaseContent gives it
    // back parentless and hidden.
    void hostContent(QWidget* content);
    void releaseContent();
    [[nodiscard]] QWidget* content() const { return content_; }

    // The drag's local file paths as bytes; empty when it holds anything
    // else (text, a web address) or nothing.
    [[nodiscard]] static std::vector<std::string> localFilePaths(const QMimeData* mime);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<QWidget> content_;
};

}  // namespace orvane
