/*
 * Draws the card and the switch by hand in the theme's colours, and keeps the list that ties
 * widgets to their text keys. A text is written as soon as its widget is bound, and retranslate()
 * walks the same list to write it again, so both go through apply(). The two builders at the end,
 * for a title and for a switch's card, make their labels through a ScreenTexts the caller passes
 * in. That object has to stay alive for as long as the language may change.
 */
#include "app/settings/settings_widgets.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/model/theme.hpp"

namespace orvane {

SectionCard::SectionCard(int padding, QWidget* parent) : QFrame(parent) {
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(0);
}

// The base class's painting is not called, so a frame shape or style set on the QFrame has no
// effect here.
void SectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(qColor(Theme::cardFill));
    p.setPen(QPen(qColor(Theme::hairline), 1));
    // A 1-wide pen is centred on its path, so the path is moved in by half a pixel. On a card 100
    // wide it runs from 0.5 to 99.5, and the stroke fills the outermost pixel without being cut.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

SettingsSwitch::SettingsSwitch(Size size, QWidget* parent) : QAbstractButton(parent), size_(size) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch, but a click toggles it without taking the focus from another
    // control.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize SettingsSwitch::sizeHint() const { return size_ == Size::small ? QSize(32, 18) : QSize(26, 15); }

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(sizeHint())).translated(0, (height() - sizeHint().height()) / 2.0);
    const double r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? qColor(Theme::accent) : QColor(255, 255, 255, 46));
    p.drawRoundedRect(track, r, r);
    // The knob leaves 2 on each side of the track's height. The small track of 32 by 18 gets a
    // knob of 14, at x 2 when off and at 32 - 2 - 14 = 16 when on; the mini one of 26 by 15 gets a
    // knob of 11, at 2 or 13.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(isChecked() ? QColor(20, 22, 26) : QColor(235, 236, 240));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withOpacity(Theme::accent, 0.6), 1));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}

QLabel* ScreenTexts::label(std::string_view key, double points, QFont::Weight weight, const QColor& color,
                           QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(pointFont(points, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    bind(l, key);
    return l;
}

// The key is copied, so the view need not outlive the call. A widget with both a text and a
// tooltip takes two entries.
void ScreenTexts::bind(QLabel* label, std::string_view key) {
    entries_.push_back({label, std::string(key), Entry::Kind::label});
    apply(entries_.back());
}

void ScreenTexts::bind(QAbstractButton* button, std::string_view key) {
    entries_.push_back({button, std::string(key), Entry::Kind::button});
    apply(entries_.back());
}

void ScreenTexts::bindToolTip(QWidget* widget, std::string_view key) {
    entries_.push_back({widget, std::string(key), Entry::Kind::toolTip});
    apply(entries_.back());
}

// Entries are not removed when their widget dies; the QPointer turns null and the entry is passed
// over. The casts hold because each bind() overload stores its own widget type with the matching
// kind.
void ScreenTexts::apply(const Entry& entry) {
    if (!entry.widget) return;
    const QString text = localized(entry.key);
    switch (entry.kind) {
        case Entry::Kind::label: static_cast<QLabel*>(entry.widget.data())->setText(text); break;
        case Entry::Kind::button: static_cast<QAbstractButton*>(entry.widget.data())->setText(text); break;
        case Entry::Kind::toolTip: entry.widget->setToolTip(text); break;
    }
}

void ScreenTexts::retranslate() {
    for (const Entry& entry : entries_) apply(entry);
}

QLabel* sectionTitle(ScreenTexts& texts, std::string_view key, QWidget* parent) {
    QLabel* title = texts.label(key, 11, QFont::DemiBold, withOpacity(Theme::textSecondary, 0.8), parent);
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    title->setFont(font);
    return title;
}

SectionCard* switchCard(ScreenTexts& texts, std::string_view title, std::string_view description, QWidget* control,
                        QWidget* parent, double titlePoints) {
    auto* card = new SectionCard(13, parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(texts.label(title, titlePoints, QFont::Medium, qColor(Theme::textPrimary), card));
    QLabel* desc = texts.label(description, 11.5, QFont::Normal, qColor(Theme::textSecondary), card);
    desc->setWordWrap(true);
    words->addWidget(desc);
    row->addLayout(words, 1);
    row->addSpacing(16);
    // The row belongs to no widget until the card's layout takes it below, so the control is
    // handed to the card here, which then owns and deletes it.
    control->setParent(card);
    row->addWidget(control, 0, Qt::AlignVCenter);
    card->content()->addLayout(row);
    return card;
}

}  // namespace orvane
