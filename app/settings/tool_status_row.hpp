// One agent command-line tool as a row: its logo, whether it is installed
// (and which version), whether the user is signed in, and the two actions
// that change this: Install (the tool's fixed npm command) and Connect (a
// sign-in session in a terminal). It only shows the tool manager's state and
// follows its signals; the settings offer Connect, the tour does not.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/agents/agent_tool.hpp"
#include "core/settings/tool_row_state.hpp"

class QLabel;
class QPushButton;

namespace orvane {

class AppStore;
class SmallSpinner;
class ToolsManager;

namespace detail {
class StatusCapsule;
}

class ToolStatusRow : public QWidget {
    Q_OBJECT
public:
    // `store` is used by Connect only (it closes the overlays, then opens the
    // sign-in session); both must outlive the row.
    ToolStatusRow(ToolsManager& tools, AppStore& store, const AgentTool& tool, bool showConnect,
                  QWidget* parent = nullptr);

    [[nodiscard]] const AgentTool& tool() const { return tool_; }
    // What the row shows now.
    [[nodiscard]] const ToolRowState& shown() const { return shown_; }
    [[nodiscard]] QLabel* detailLabel() const { return detail_; }
    [[nodiscard]] QPushButton* installButton() const { return install_; }
    [[nodiscard]] QPushButton* connectButton() const { return connect_; }
    [[nodiscard]] QWidget* connectedLabel() const;
    [[nodiscard]] QWidget* notConnectedLabel() const;
    [[nodiscard]] QWidget* spinner() const;

    // Reads the manager's state again, and the texts in the current language.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void connectTool();

    ToolsManager& tools_;
    AppStore& store_;
    AgentTool tool_;
    bool showConnect_;
    ToolRowState shown_;
    QLabel* icon_;
    SmallSpinner* spinner_;
    QLabel* name_;
    QLabel* detail_;
    detail::StatusCapsule* connected_;
    detail::StatusCapsule* notConnected_;
    QPushButton* connect_;
    QPushButton* install_;
};

}  // namespace orvane
