// The servers panel: every dev server listening on the machine, in one card
// per project that has servers (in the projects' order), then a card for
// those outside every project, then one for the agents' background tools.
// A row opens its server, copies its URL, or stops it after "Stop this
// server?". Cards and rows are kept by key and id and updated in place.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "app/ui/panel_frame.hpp"
#include "core/servers/local_server.hpp"

class QLabel;
class QMenu;
class QVBoxLayout;

namespace orvane {

class AppStore;
class HoverFade;
class PopoverActionRow;
class RoundSymbolButton;
class ServerMonitor;

// "Stop this server?": Keep running, or Stop server.
class StopServerPopover : public QFrame {
    Q_OBJECT
public:
    StopServerPopover(const LocalServer& server, QWidget* parent = nullptr);
    // Beside `anchor`, its trailing edge at the anchor's leading edge.
    void popup(QWidget* anchor);
    [[nodiscard]] PopoverActionRow* keepRow() const { return keep_; }
    [[nodiscard]] PopoverActionRow* stopRow() const { return stop_; }

signals:
    // The stop row: the popover has closed itself already.
    void stopRequested();

private:
    PopoverActionRow* keep_;
    PopoverActionRow* stop_;
};

class ServerRow : public QWidget {
    Q_OBJECT
public:
    ServerRow(ServerMonitor& monitor, const LocalServer& server, QWidget* parent = nullptr);
    void setServer(const LocalServer& server);
    [[nodiscard]] const LocalServer& server() const { return server_; }
    [[nodiscard]] QLabel* addressLabel() const { return address_; }
    [[nodiscard]] QLabel* frameworkLabel() const { return framework_; }
    // Hidden without a command line.
    [[nodiscard]] QLabel* commandLabel() const { return command_; }
    [[nodiscard]] RoundSymbolButton* openButton() const { return open_; }
    [[nodiscard]] RoundSymbolButton* copyButton() const { return copy_; }
    [[nodiscard]] RoundSymbolButton* stopButton() const { return stop_; }
    [[nodiscard]] StopServerPopover* stopPopover() const { return popover_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    [[nodiscard]] QMenu* makeMenu();
    // The stop button's action: the confirmation, nothing more.
    void confirmStop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void elideCommand();
    void syncHover();

    ServerMonitor& monitor_;
    LocalServer server_;
    QLabel* address_;
    QLabel* framework_;
    QLabel* command_;
    RoundSymbolButton* open_;
    RoundSymbolButton* copy_;
    RoundSymbolButton* stop_;
    HoverFade* fade_;
    bool hovering_ = false;
    QPointer<StopServerPopover> popover_;
};

class ServerGroupCard : public QWidget {
    Q_OBJECT
public:
    ServerGroupCard(ServerMonitor& monitor, QWidget* parent = nullptr);
    void setGroup(const QString& title, const QColor& tint, const std::vector<LocalServer>& servers,
                  const QString& note);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] std::vector<ServerRow*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ServerMonitor& monitor_;
    QColor tint_;
    QLabel* title_;
    QLabel* count_;
    QVBoxLayout* rowsLayout_;
    QLabel* note_;
    QWidget* end_;
    std::vector<std::pair<std::string, ServerRow*>> rows_;
    std::vector<QWidget*> dividers_;
};

class ServersView : public ScrollingPanel {
    Q_OBJECT
public:
    ServersView(AppStore& store, ServerMonitor& monitor, QWidget* parent = nullptr);

    [[nodiscard]] PanelHeader* header() const { return header_; }
    [[nodiscard]] QWidget* emptyState() const { return empty_; }
    [[nodiscard]] std::vector<ServerGroupCard*> cards() const;
    void refresh();

private:
    AppStore& store_;
    ServerMonitor& monitor_;
    PanelHeader* header_;
    QWidget* empty_;
    // In the shown order, by key ("p:<project id>", "other", "tools").
    std::vector<std::pair<std::string, ServerGroupCard*>> cards_;
};

}  // namespace orvane
