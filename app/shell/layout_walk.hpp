// Reads the window's widget tree for the layout self-test and the
// diagnostics watcher: a depth-first walk on an explicit stack (children
// pushed in order, the last popped first), the terminal containers it
// finds, and the texts and rectangles of widgets as the report writes them.
// It reads widgets only.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "core/shell/layout_checks.hpp"

namespace orvane {

class TerminalContainerView;

namespace LayoutWalk {

// The widget the walks start from: a main window's central widget, else the
// widget itself; none for none.
[[nodiscard]] QWidget* contentRoot(QWidget* window);
// Child widgets in order, without those that are windows of their own.
[[nodiscard]] std::vector<QWidget*> subviews(const QWidget& widget);
// Every terminal container under `root`, in walk order.
[[nodiscard]] std::vector<TerminalContainerView*> containers(QWidget* root);

[[nodiscard]] bool isTerminalView(const QWidget& widget);
// Not shown, itself or through an ancestor.
[[nodiscard]] bool isHiddenOrHasHiddenAncestor(const QWidget& widget);
// The class name without its namespace.
[[nodiscard]] std::string typeName(const QObject& object);
[[nodiscard]] std::string address(const QObject& object);
// In its parent's coordinates.
[[nodiscard]] LayoutRect frame(const QWidget& widget);
// Its own rectangle, at the origin.
[[nodiscard]] LayoutRect bounds(const QWidget& widget);
// Its rectangle in its window's coordinates.
[[nodiscard]] LayoutRect inWindow(const QWidget& widget);
// The opacity an effect gives it (a window's own opacity for a window); 1.0
// without one.
[[nodiscard]] double alpha(const QWidget& widget);

}  // namespace LayoutWalk
}  // namespace orvane
