/*
 * Answers questions about a widget tree without changing it: where to start, which children count,
 * where the terminal containers are, and how a widget's name, place and opacity read in a report.
 * The container search is built on the same child filter that callers use, so both skip separate
 * windows such as dialogs.
 */
#include "app/shell/layout_walk.hpp"

#include <QGraphicsOpacityEffect>
#include <QMainWindow>

#include <cstdint>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "core/shell/self_test_lines.hpp"

namespace orvane::LayoutWalk {

QWidget* contentRoot(QWidget* window) {
    if (window == nullptr) return nullptr;
    // A main window without a central widget gives null, which containers accepts and answers with
    // an empty list.
    if (auto* main = qobject_cast<QMainWindow*>(window)) return main->centralWidget();
    return window;
}

std::vector<QWidget*> subviews(const QWidget& widget) {
    std::vector<QWidget*> out;
    for (QObject* child : widget.children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow()) out.push_back(w);
    }
    return out;
}

std::vector<TerminalContainerView*> containers(QWidget* root) {
    std::vector<TerminalContainerView*> found;
    if (root == nullptr) return found;
    std::vector<QWidget*> stack{root};
    // The last child pushed is visited first: for a root with children A and B the order is root,
    // B, everything under B, then A. Children of a container are pushed too, so nested containers
    // are found.
    while (!stack.empty()) {
        QWidget* widget = stack.back();
        stack.pop_back();
        if (auto* container = qobject_cast<TerminalContainerView*>(widget)) found.push_back(container);
        for (QWidget* child : subviews(*widget)) stack.push_back(child);
    }
    return found;
}

bool isTerminalView(const QWidget& widget) { return qobject_cast<const TerminalView*>(&widget) != nullptr; }

// isVisible is false when an ancestor is hidden, whereas isHidden would report the widget's own
// state alone.
bool isHiddenOrHasHiddenAncestor(const QWidget& widget) { return !widget.isVisible(); }

std::string typeName(const QObject& object) {
    return std::string(unqualifiedTypeName(object.metaObject()->className()));
}

std::string address(const QObject& object) { return addressText(reinterpret_cast<std::uintptr_t>(&object)); }

LayoutRect frame(const QWidget& widget) {
    const QRect g = widget.geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

LayoutRect bounds(const QWidget& widget) { return {0, 0, double(widget.width()), double(widget.height())}; }

LayoutRect inWindow(const QWidget& widget) {
    // Offsets add up through the parents: a widget at (5, 7) in a parent at (100, 40) of the
    // window starts at (105, 47).
    const QPoint origin = widget.mapTo(widget.window(), QPoint(0, 0));
    return {double(origin.x()), double(origin.y()), double(widget.width()), double(widget.height())};
}

double alpha(const QWidget& widget) {
    // The widget's own opacity; that of its ancestors is not multiplied in.
    if (widget.isWindow()) return widget.windowOpacity();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect())) return effect->opacity();
    return 1.0;
}

}  // namespace orvane::LayoutWalk
