/*
 * Holds at most one borrowed widget, stretched over the whole area, and turns presses, parent
 * changes and file drops into calls to whichever callbacks are set. hostContent and releaseContent
 * work as a pair around content_: the first installs an event filter, so presses landing on the
 * content are seen too, and the second removes it. The drag handlers share localFilePaths, so
 * entering, moving and dropping are judged by one rule.
 */
#include "app/workspace/terminal_container_view.hpp"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace orvane {

TerminalContainerView::TerminalContainerView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

// Qt deletes a widget's children with it, so the content has to leave before the base destructor
// runs.
TerminalContainerView::~TerminalContainerView() { releaseContent(); }

void TerminalContainerView::hostContent(QWidget* content) {
    if (content == nullptr || content == content_) return;
    releaseContent();
    content_ = content;
    // The order matters: setParent hides the widget and makes its geometry relative to the new
    // parent, so the geometry is set afterwards and show comes last.
    content->setParent(this);
    content->setGeometry(rect());
    content->installEventFilter(this);
    content->show();
}

void TerminalContainerView::releaseContent() {
    QWidget* content = content_;
    content_ = nullptr;
    if (content == nullptr) return;
    content->removeEventFilter(this);
    // If something else has reparented the content meanwhile, it is left where it is.
    if (content->parentWidget() == this) {
        content->hide();
        content->setParent(nullptr);
    }
}

bool TerminalContainerView::event(QEvent* event) {
    // Also when it leaves its parent: the session then looks elsewhere.
    if (event->type() == QEvent::ParentChange && onWindowChange) onWindowChange();
    return QWidget::event(event);
}

bool TerminalContainerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onClick) {
        onClick();
    }
    // The press still goes on to the terminal.
    return false;
}

void TerminalContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QObject* child : children()) {
        // Child windows such as dialogs keep their own geometry.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow() && widget->geometry() != rect()) {
            widget->setGeometry(rect());
        }
    }
}

void TerminalContainerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) onClick();
    QWidget::mousePressEvent(event);
}

std::vector<std::string> TerminalContainerView::localFilePaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        // One unsuitable URL rejects the whole drag: two local files and a web link give an empty
        // list, not two paths.
        if (!url.isLocalFile()) return {};
        // file://elsewhere/… names another machine's file.
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return {};
        // The name's own bytes, undecoded, so a name that is not UTF-8 can be
        // told apart from one that is.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A path sent as /tmp/a%20b is the bytes "/tmp/a b" by now.
        if (bytes.isEmpty()) return {};
        paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return paths;
}

void TerminalContainerView::dragEnterEvent(QDragEnterEvent* event) {
    if (localFilePaths(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TerminalContainerView::dragMoveEvent(QDragMoveEvent* event) {
    if (localFilePaths(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TerminalContainerView::dropEvent(QDropEvent* event) {
    const auto paths = localFilePaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    // Reporting a copy keeps a source that offered a move from treating its files as moved away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDropFiles) onDropFiles(paths);
}

}  // namespace orvane
