// What the servers strip and the servers panel share: a server's address
// and label, its URL on the clipboard, its context menu and a round symbol
// button.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>
#include <string_view>

#include "core/servers/local_server.hpp"

class QMenu;
class QWidget;

namespace orvane {

// "localhost:3000".
[[nodiscard]] QString serverAddress(const LocalServer& server);
[[nodiscard]] QString serverFramework(const LocalServer& server);
// Replaces the clipboard's contents with the server's URL as plain text.
void copyServerUrl(const LocalServer& server);

// Open in browser, Copy URL, a divider, Stop server (destructive).
[[nodiscard]] QMenu* serverMenu(QWidget* parent, std::function<void()> open, std::function<void()> copy,
                                std::function<void()> stop);

// A 24-point circle with a symbol in it; only the circle takes the pointer.
class RoundSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundSymbolButton(const char* symbol, double symbolSize, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }
    void setColors(const QColor& ink, const QColor& fill);
    [[nodiscard]] const char* symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    const char* symbol_;
    double symbolSize_;
    QColor ink_;
    QColor fill_;
};

}  // namespace orvane
