// The sidebar: the app mark, the projects with their sessions, the rows
// that open the overlay panels and the bottom bar.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/foundation/time.hpp"

namespace orvane {

class AppStore;
class LiveNumber;
class LiveQuotaWindows;
class SettingsStore;
class ToolsManager;

// What the sidebar reads beyond the store; a null source shows its row's
// empty form.
struct SidebarSources {
    ToolsManager* tools = nullptr;
    LiveQuotaWindows* quotaWindows = nullptr;
    LiveNumber* weekHours = nullptr;
    LiveNumber* serverCount = nullptr;
    // The folder the user picked, none when cancelled; a directory dialog
    // when empty.
    std::function<std::optional<std::string>(QWidget* parent)> chooseFolder;
    // The wall clock when empty.
    std::function<Date()> now;
};

class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppStore& store, SidebarSources sources, QWidget* parent = nullptr);
    ~SidebarView() override;
};

}  // namespace orvane
