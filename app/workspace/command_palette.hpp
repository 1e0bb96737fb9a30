// The session palette: a dimmed layer over the whole window with a card
// above its centre, a query field and one row per session that the query
// matches. Return or a click chooses a session (the store selects it and the
// palette goes); Escape or a click on the dimmed layer closes it. It is made
// afresh for each opening, so every opening starts empty.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "core/foundation/uuid.hpp"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class QFontMetrics;

namespace orvane {

class AppStore;

class CommandPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kListMaxHeight = 320;
    static constexpr int kBottomPadding = 120;

    // Covers `parent`, and follows its size.
    CommandPalette(AppStore& store, QWidget* parent);

    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] QWidget* card() const { return card_; }
    // In the order shown.
    [[nodiscard]] const std::vector<Uuid>& visibleSessionIDs() const { return shown_; }
    [[nodiscard]] QAbstractButton* rowButton(std::size_t index) const;

    void choose(const Uuid& sessionID);
    void chooseFirst();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    void close();

    AppStore& store_;
    QWidget* card_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    std::vector<QPointer<QAbstractButton>> buttons_;
    std::vector<Uuid> shown_;
};

// `text` as it fits in `room` pixels: whole when its advance fits (eliding
// to exactly its own width may cut a letter), else cut with an ellipsis.
[[nodiscard]] QString textToFit(const QFontMetrics& metrics, const QString& text, int room);

}  // namespace orvane
