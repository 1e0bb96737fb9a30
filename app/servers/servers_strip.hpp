// The thin bar above the workspace with the current project's dev servers,
// one chip each (a click opens it in the browser; its menu copies the URL or
// stops it at once), and "+N" for the servers running elsewhere, which opens
// the servers panel. Without a server of the current project it is hidden.
// Chips are kept by server id and updated in place.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "core/servers/local_server.hpp"

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace orvane {

class AppStore;
class HoverFade;
class ServerMonitor;

class ServerChip : public QAbstractButton {
    Q_OBJECT
public:
    ServerChip(ServerMonitor& monitor, const LocalServer& server, QWidget* parent = nullptr);
    void setServer(const LocalServer& server);
    [[nodiscard]] const LocalServer& server() const { return server_; }
    [[nodiscard]] QString address() const;
    [[nodiscard]] QString framework() const { return framework_; }
    [[nodiscard]] QSize sizeHint() const override;
    // The context menu, built for the caller to show or trigger.
    [[nodiscard]] QMenu* makeMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    ServerMonitor& monitor_;
    LocalServer server_;
    QString framework_;
    HoverFade* fade_;
};

class MoreServersButton : public QAbstractButton {
    Q_OBJECT
public:
    MoreServersButton(AppStore& store, QWidget* parent = nullptr);
    void setCount(std::size_t count);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    HoverFade* fade_;
};

class ServersStrip : public QWidget {
    Q_OBJECT
public:
    ServersStrip(AppStore& store, ServerMonitor& monitor, QWidget* parent = nullptr);

    // The monitor's servers that belong to the store's current project.
    [[nodiscard]] static std::vector<LocalServer> projectServers(const AppStore& store, const ServerMonitor& monitor);
    // The room kept free at the leading edge for the title-bar buttons.
    void setTitlebarGutter(double gutter);
    [[nodiscard]] bool hasServers() const { return !chips_.empty(); }
    [[nodiscard]] std::vector<ServerChip*> chips() const;
    [[nodiscard]] MoreServersButton* moreButton() const { return more_; }
    // Re-reads the monitor and the store.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppStore& store_;
    ServerMonitor& monitor_;
    QHBoxLayout* row_;
    QScrollArea* scroll_;
    QHBoxLayout* chipRow_;
    MoreServersButton* more_;
    // In the shown order.
    std::vector<std::pair<std::string, ServerChip*>> chips_;
};

}  // namespace orvane
