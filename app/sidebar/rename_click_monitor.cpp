#include "app/sidebar/rename_click_monitor.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace orvane {

namespace {

// A text field, or the viewport a text editor draws its text in.
bool isTextView(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        return true;
    }
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget && (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area));
}

}  // namespace

RenameClickMonitor& RenameClickMonitor::shared() {
    // Parented to nothing and never destroyed before the application: it
    // removes itself from qApp when it stops.
    static RenameClickMonitor* monitor = new RenameClickMonitor;
    return *monitor;
}

void RenameClickMonitor::start(std::function<void()> handler) {
    stop();
    handler_ = std::move(handler);
    ++generation_;
    qApp->installEventFilter(this);
}

void RenameClickMonitor::stop() {
    if (!handler_) return;
    handler_ = nullptr;
    ++generation_;
    qApp->removeEventFilter(this);
}

bool RenameClickMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !handler_) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
    // The window sees the press before the widget under the pointer; only
    // the widget tells where it landed.
    if (!watched->isWidgetType()) return false;
    if (isTextView(watched)) return false;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != generation_ || !handler_) return;
        auto handler = handler_;
        handler();
    });
    return false;
}

}  // namespace orvane
