// The tray icon where the desktop has one (stock GNOME has none; the window
// is then the way back): the mark with the attention count drawn in, and a
// menu built from the tray rows. A row selects its session and raises the
// window; a click on the icon raises the window.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <span>
#include <vector>

#include "core/shell/tray_menu.hpp"

class QMenu;
class QSystemTrayIcon;

namespace orvane {

struct TrayHooks {
    std::function<std::vector<TraySession>()> sessions;
    std::function<int()> attentionCount;
    std::function<void(const Uuid&)> selectSession;
    std::function<void()> newSession;
    std::function<void()> quit;
    std::function<void()> raiseWindow;
};

class Tray : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static bool available();

    // Shows an icon only where a tray is available.
    explicit Tray(TrayHooks hooks, QObject* parent = nullptr);
    ~Tray() override;

    [[nodiscard]] bool isShown() const { return icon_ != nullptr; }
    // Rebuilds the menu and the icon (store changes, a new language).
    void refresh();

    // `menu` emptied and filled with `rows`; the actions call the hooks.
    static void fillMenu(QMenu& menu, std::span<const TrayRow> rows, const TrayHooks& hooks);
    // The mark, with a red badge holding the count when it is 1 or more.
    [[nodiscard]] static QImage iconImage(int attentionCount, int size);

private:
    TrayHooks hooks_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    int shownCount_ = -1;
};

}  // namespace orvane
