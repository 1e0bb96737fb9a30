// The quota panel: a card per logged-in agent (Claude Code, Codex) with a
// gauge row per quota window and the notes that explain missing or stale
// values, the alert note, or an empty state with connect buttons when no
// agent is logged in. It keeps no data: every change of the quota service or
// of the logins shows what they publish, in the same widgets while the
// panel keeps its shape (the same cards, windows and notes). While on screen it asks
// for a refresh on appearance, every minute, at each activation of the
// application and on its button; the service decides whether one starts.
#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

#include "app/ui/panel_frame.hpp"
#include "core/model/session_kind.hpp"

class QStackedLayout;

namespace orvane {

class AppStore;
class PanelHeader;
class QuotaService;
class ToolsManager;

struct QuotaViewSources {
    // Whether the agent's tool is logged in. When empty, the tool manager's
    // answer; with neither, every agent counts as logged in, so both cards
    // show what the service knows.
    std::function<bool(SessionKind)> isConnected;
    // Followed for changed logins; may be null.
    ToolsManager* tools = nullptr;
    std::chrono::milliseconds refreshInterval{60000};
};

class QuotaView : public ScrollingPanel {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 700 - 2 * ScrollingPanel::kPadding;

    QuotaView(AppStore& store, QuotaService& quota, QuotaViewSources sources = {}, QWidget* parent = nullptr);

    [[nodiscard]] PanelHeader* header() const { return header_; }
    // Everything under the header; replaced when the panel's shape changes.
    [[nodiscard]] QWidget* body() const { return body_; }
    // Shows the service's values, for the service's now.
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] bool connected(SessionKind kind) const;
    // What the body is made of; the same shape updates in place.
    [[nodiscard]] QString bodyShape(bool claude, bool codex) const;
    void updateBody();
    QWidget* claudeCard(QWidget* parent);
    QWidget* codexCard(QWidget* parent);
    QWidget* alertNote(QWidget* parent);
    QWidget* emptyState(QWidget* parent);

    AppStore& store_;
    QuotaService& quota_;
    QuotaViewSources sources_;
    QPointer<ToolsManager> tools_;
    PanelHeader* header_ = nullptr;
    QStackedLayout* refreshSlot_ = nullptr;
    QWidget* body_ = nullptr;
    QString bodyShape_;
    QTimer tick_;
};

}  // namespace orvane
