/*
 * Keeps a tray icon and its menu in step with the application through callbacks, each of which may
 * be empty. Nothing is watched here: the owner calls refresh after a change, which rebuilds the
 * menu every time but redraws the icon only for a new count. If no tray exists at construction,
 * both pointers stay null and refresh does nothing, even when a tray turns up later.
 */
#include "app/shell/tray.hpp"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/ui/orvane_mark.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

bool Tray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

Tray::Tray(TrayHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    if (!available()) return;
    // A QMenu cannot be a child of a plain QObject, and setContextMenu does not take ownership, so
    // the destructor deletes it.
    menu_ = new QMenu;
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_);
    icon_->setToolTip(QStringLiteral("Orvane"));
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && hooks_.raiseWindow) hooks_.raiseWindow();
    });
    // Sets the first picture before show, which would otherwise present an icon without one.
    refresh();
    icon_->show();
}

Tray::~Tray() { delete menu_; }

void Tray::refresh() {
    if (icon_ == nullptr) return;
    const auto sessions = hooks_.sessions ? hooks_.sessions() : std::vector<TraySession>{};
    fillMenu(*menu_, trayMenuRows(sessions, L10n::language()), hooks_);
    const int count = hooks_.attentionCount ? hooks_.attentionCount() : 0;
    // The shown count starts at -1, so the first refresh draws the icon even for a count of 0.
    if (count != shownCount_) {
        shownCount_ = count;
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(iconImage(count, size)));
        icon_->setIcon(icon);
    }
}

void Tray::fillMenu(QMenu& menu, std::span<const TrayRow> rows, const TrayHooks& hooks) {
    menu.clear();
    for (const auto& row : rows) {
        if (row.kind == TrayRow::Kind::divider) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(row.text));
        a->setEnabled(row.enabled);
        switch (row.kind) {
            case TrayRow::Kind::session: {
                // A session row must carry an id. Id and hook are copied into the action because
                // the rows and hooks are only borrowed for this call, while the click comes later.
                const Uuid id = *row.session;
                QObject::connect(a, &QAction::triggered, &menu, [select = hooks.selectSession, id] {
                    if (select) select(id);
                });
                break;
            }
            case TrayRow::Kind::newSession:
                QObject::connect(a, &QAction::triggered, &menu, [f = hooks.newSession] {
                    if (f) f();
                });
                break;
            case TrayRow::Kind::quit:
                QObject::connect(a, &QAction::triggered, &menu, [f = hooks.quit] {
                    if (f) f();
                });
                break;
            default: break;
        }
    }
}

QImage Tray::iconImage(int attentionCount, int size) {
    QImage image = orvaneMarkImage(size);
    if (attentionCount < 1) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal badge = size * 0.56;
    const QRectF circle(size - badge, 0, badge, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 64, 52));
    p.drawEllipse(circle);
    QFont font;
    font.setBold(true);
    // At size 64 the badge is 35.84 wide, giving 27 pixel text for one digit and 20 for more. At
    // size 16 two digits would come to 5, so the minimum of 6 applies.
    font.setPixelSize(std::max(6, qRound(badge * (attentionCount > 9 ? 0.55 : 0.75))));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, attentionCount > 99 ? QStringLiteral("99+") : QString::number(attentionCount));
    return image;
}

}  // namespace orvane
