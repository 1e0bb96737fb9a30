/*
 * Turns a server record into display text and a clipboard URL, and builds the menu and round
 * button used to act on it. The menu only calls the functions it is given; the button paints
 * itself from a symbol and two colors.
 */
#include "app/servers/server_bits.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/servers/server_scan.hpp"

namespace orvane {

QString serverAddress(const LocalServer& server) { return QStringLiteral("localhost:%1").arg(server.port); }

QString serverFramework(const LocalServer& server) {
    return QString::fromStdString(ServerScan::framework(server.command, server.processName));
}

void copyServerUrl(const LocalServer& server) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(server.url()));
}

QMenu* serverMenu(QWidget* parent, std::function<void()> open, std::function<void()> copy, std::function<void()> stop) {
    auto* menu = new QMenu(parent);
    // The menu deletes itself once closed, so callers must not keep the pointer. It is also the
    // context of the connections, which end with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(localized("servers.open")), &QAction::triggered, menu, std::move(open));
    QObject::connect(menu->addAction(localized("servers.copyUrl")), &QAction::triggered, menu, std::move(copy));
    menu->addSeparator();
    QAction* stopAction = menu->addAction(localized("servers.stop"));
    stopAction->setObjectName(QStringLiteral("destructive"));
    QObject::connect(stopAction, &QAction::triggered, menu, std::move(stop));
    return menu;
}

// Only the pointer to symbol is kept, so the text must outlive the button, as a literal does.
RoundSymbolButton::RoundSymbolButton(const char* symbol, double symbolSize, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize) {
    setFixedSize(24, 24);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QString::fromLatin1(symbol));
}

void RoundSymbolButton::setColors(const QColor& ink, const QColor& fill) {
    if (ink == ink_ && fill == fill_) return;
    ink_ = ink;
    fill_ = fill;
    update();
}

void RoundSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawEllipse(QRectF(rect()));
    // Rounds to whole points: 11.5 becomes 12, which leaves 6 on each side of the 24.
    const int side = static_cast<int>(symbolSize_ + 0.5);
    const QPixmap pixmap = symbolPixmap(symbol_, side, ink_, devicePixelRatioF());
    p.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), pixmap, QRectF(pixmap.rect()));
}

bool RoundSymbolButton::hitButton(const QPoint& pos) const {
    // Measured from the center (12, 12): the top middle (12, 0) gives 144 and hits, the corner (0,
    // 0) gives 288 and misses.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 12.0 * 12.0;
}

}  // namespace orvane
