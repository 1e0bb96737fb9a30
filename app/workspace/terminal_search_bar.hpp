// The find bar over one session's terminal. It holds the query and the
// counts it shows; the terminal engine does the searching, the highlighting
// and the scrolling (in every view of it). Return steps forward,
// Shift+Return backward, Escape closes; closing or destroying the bar clears
// the engine's search. The pane gives the keyboard back to its view in
// onClose.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QToolButton;

namespace orvane {

class TerminalEngine;

class TerminalSearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMatchLimit = 1000;

    // Its counter's digits are in the terminal's `fontFamily`.
    TerminalSearchBar(TerminalEngine* engine, std::function<void()> onClose, QWidget* parent = nullptr,
                      const std::optional<std::string>& fontFamily = std::nullopt);
    ~TerminalSearchBar() override;

    [[nodiscard]] QString query() const;
    [[nodiscard]] int matchIndex() const { return matchIndex_; }
    [[nodiscard]] int matchTotal() const { return matchTotal_; }
    [[nodiscard]] bool caseSensitive() const { return caseSensitive_; }

    void stepForward() { step(true); }
    void stepBackward() { step(false); }
    void toggleCase();
    void close();
    // Empties the query and clears the engine's search, for a bar hidden
    // to be shown again later.
    void reset();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void step(bool forward);
    void takeSummary(std::string_view needle);
    void showCounts();

    QPointer<TerminalEngine> engine_;
    std::function<void()> onClose_;
    QLineEdit* field_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* caseButton_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    int matchIndex_ = 0;
    int matchTotal_ = 0;
    bool caseSensitive_ = false;
};

}  // namespace orvane
