// The small parts the tour's pages are built from: the frame of a feature
// page (its picture in a band of fixed height over the title and body), a
// key cap, a shortcut hint, and the miniature agent card of the first page.
// None keeps state or reacts to input; texts arrive already localised.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "app/settings/tour_canvas.hpp"
#include "core/model/color.hpp"
#include "core/model/session_kind.hpp"

namespace orvane {

// One keyboard key: its label on a faint rounded cap.
class KeyCap : public TourMock {
public:
    explicit KeyCap(QString label, QWidget* parent = nullptr);
    [[nodiscard]] static QSize capSize(const QString& label);
    static void paintCap(TourCanvas& c, const QString& label, QPointF at);

protected:
    void draw(TourCanvas& c) const override;

private:
    QString label_;
};

// A key combination, its caps 3 apart in the order pressed, then what it does.
class ShortcutHint : public TourMock {
public:
    ShortcutHint(QStringList keys, QString label, QWidget* parent = nullptr);

protected:
    void draw(TourCanvas& c) const override;

private:
    QStringList keys_;
    QString label_;
};

// A session card in miniature: brand icon, name, status dot, and bars
// standing for its text.
class AgentCard : public TourMock {
public:
    AgentCard(SessionKind kind, Color status, QWidget* parent = nullptr);

protected:
    void draw(TourCanvas& c) const override;

private:
    SessionKind kind_;
    Color status_;
};

// A feature page: the illustration centred in a band exactly 240 high, the
// title and the body under it, all centred. The band is the same on every
// page, so the titles of the feature pages start at the same height.
class TourStep : public QWidget {
public:
    static constexpr int kIllustrationHeight = 240;

    TourStep(QWidget* illustration, const QString& title, const QString& body, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* illustration() const { return illustration_; }
    [[nodiscard]] QLabel* title() const { return title_; }
    [[nodiscard]] QLabel* body() const { return body_; }
    // The band the illustration is centred in, in this widget.
    [[nodiscard]] QRect illustrationBand() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QWidget* illustration_;
    QLabel* title_;
    QLabel* body_;
};

// A plain-text label in the tour's look: size in design points, centred
// and wrapped when `width` is above 0.
[[nodiscard]] QLabel* tourLabel(const QString& text, double size, const QColor& color, QFont::Weight weight,
                                QWidget* parent, int wrapWidth = 0, Qt::Alignment align = Qt::AlignHCenter);

}  // namespace orvane
