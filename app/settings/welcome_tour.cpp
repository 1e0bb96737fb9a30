/*
 * Covers its whole area with a dimmed backdrop, paints a centred card on it and turns the card's
 * pages. Back, the dots, the primary button and the keys ask nav_, which changes its step and
 * answers with an Effect; apply() acts on that answer. A move builds the page in showPage() and
 * then brings the buttons and dots into line in syncChrome(); a finish runs the owner's callback
 * once. The notification status is read through a function in sources_, kept in notifStatus_ and
 * announced by a signal. desktopTourSources() supplies that function for a running desktop.
 */
#include "app/settings/welcome_tour.hpp"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/agents/tools_manager.hpp"
#include "app/settings/tour_canvas.hpp"
#include "app/settings/tour_pages.hpp"
#include "app/settings/tour_step_parts.hpp"
#include "app/sessions/notifier.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/tour_permission.hpp"

namespace orvane {

namespace {

using TourPaint::color;

QString localised(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// A button drawn as its text only, in `size` points and `ink`.
QPushButton* textButton(const QString& text, double size, const QColor& ink, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // A click leaves the keyboard focus where it is, on the tour.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TourPaint::font(size));
    // Disabled, the text turns transparent while the button keeps its size, so the row around it
    // does not shift.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 2px; }"
                                         "QPushButton:disabled { color: transparent; }")
                              .arg(ink.name(QColor::HexArgb)));
    return button;
}

// The primary button: black text on an accent capsule.
QPushButton* accentButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TourPaint::font(14, QFont::DemiBold));
    button->setFixedHeight(33);
    // The radius of 16 is just under half the height of 33, which rounds the ends into a capsule.
    button->setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 217); background: %1; border: none;"
                                         " border-radius: 16px; padding: 0 18px; }")
                              .arg(color(Theme::accent).name()));
    return button;
}

// The mark and the product name of the top bar, drawn.
class TourMark : public TourMock {
public:
    // The width is the symbol's 15, a gap of 7 and 60 for the name; draw() starts the name at 15 +
    // 7 = 22.
    explicit TourMark(QWidget* parent) : TourMock({15 + 7 + 60, 20}, parent) {}

protected:
    void draw(TourCanvas& c) const override {
        c.symbol("circle.hexagongrid.circle", QRectF(0, 0, 15, 20), 15, color(Theme::accent));
        c.text(QStringLiteral("Orvane"), TourPaint::font(14, QFont::Bold), color(Theme::textPrimary),
               QRectF(22, 0, 60, 20), Qt::AlignLeft);
    }
};

}  // namespace

WelcomeTourSources desktopTourSources(ToolsManager* tools, Notifier* notifier) {
    WelcomeTourSources sources;
    sources.tools = tools;
    if (notifier != nullptr) {
        // The function below may be called after the notifier has gone; the guarded pointer then
        // turns the answer into "no service".
        QPointer<Notifier> watched = notifier;
        sources.readNotificationStatus = [watched]() -> std::optional<NotificationStatus> {
            if (!watched) return std::nullopt;
            return TourPermission::linuxStatus(watched->busConnected(), watched->checkAvailable());
        };
    }
    std::vector<std::string> installed;
    for (const std::string& program : NotificationSettings::desktopSettingsPrograms()) {
        if (!QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty()) installed.push_back(program);
    }
    // The command is chosen once, from the programs found at this moment. One installed later is
    // noticed when the sources are made again.
    const std::vector<std::string> command =
        NotificationSettings::desktopSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), installed);
    if (!command.empty()) {
        sources.openNotificationSettings = [command] {
            QStringList arguments;
            // The first element is the program and the rest are its arguments, so the count starts
            // at 1: {"a", "b", "c"} starts a with b and c.
            for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
            // The desktop's own settings window, which outlives us as it likes.
            QProcess::startDetached(QString::fromStdString(command.front()), arguments);
        };
    }
    return sources;
}

TourDots::TourDots(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

// One wide dot of 20, and a narrow one of 6 with a gap of 7 for each other step: thirteen steps
// give 20 + 12 * 13 = 176. One dot is wide whichever step is current, so the size can stay fixed.
QSize TourDots::sizeHint() const { return {20 + (TourNavigation::stepCount - 1) * (6 + 7), 14}; }

// Adds up the widths and gaps of the dots to the left. With dot 2 current, dot 3 starts at 13 + 13
// + 27 = 53. The top of 4 centres a height of 6 in the widget's 14. Painting and hit testing both
// use this, so they agree on where a dot is.
QRect TourDots::dotRect(int index) const {
    int x = 0;
    for (int i = 0; i < index; ++i) x += (i == current_ ? 20 : 6) + 7;
    return {x, 4, index == current_ ? 20 : 6, 6};
}

void TourDots::setCurrent(int step) {
    if (current_ == step) return;
    current_ = step;
    update();
}

void TourDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TourCanvas c(p, nullptr);
    for (int i = 0; i < TourNavigation::stepCount; ++i) {
        c.capsule(dotRect(i), i == current_ ? color(Theme::accent) : TourPaint::white(0.18));
    }
}

// Accepted before the search, so a press in the gap between two dots does not reach the tour
// behind. The dots do not move themselves: clicked() goes to goTo(), and syncChrome() sets the
// current dot if the step changed.
void TourDots::mousePressEvent(QMouseEvent* event) {
    event->accept();
    for (int i = 0; i < TourNavigation::stepCount; ++i) {
        // The capsule is the hit area, a little taller to be found.
        if (dotRect(i).adjusted(0, -4, 0, 4).contains(event->position().toPoint())) {
            emit clicked(i);
            return;
        }
    }
}

// Builds the card from top to bottom: the bar with Skip, the page area, and the row with Back, the
// dots and the primary button. The first page comes last, since showPage() and syncChrome() use
// the widgets made before it.
WelcomeTour::WelcomeTour(WelcomeTourSources sources, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), onFinish_(std::move(onFinish)) {
    setObjectName(QStringLiteral("welcomeTour"));
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("tourCard"));
    card_->setFixedSize(kCardWidth, kCardHeight);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new TourMark(card_));
    top->addStretch();
    skip_ = textButton(localised("tour.skip"), 13, color(Theme::textSecondary), card_);
    skip_->setObjectName(QStringLiteral("tourSkip"));
    // The top bar keeps its height on the last page, which has no Skip.
    QSizePolicy keep = skip_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    skip_->setSizePolicy(keep);
    connect(skip_, &QPushButton::clicked, this, &WelcomeTour::finish);
    top->addWidget(skip_);
    column->addLayout(top);

    pageArea_ = new QWidget(card_);
    pageArea_->setObjectName(QStringLiteral("tourPageArea"));
    // The pages are placed by hand, not by a layout, so eventFilter() has to hear of this area's
    // resizes.
    pageArea_->installEventFilter(this);
    column->addWidget(pageArea_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    back_ = textButton(localised("tour.back"), 14, color(Theme::textSecondary), card_);
    back_->setObjectName(QStringLiteral("tourBack"));
    connect(back_, &QPushButton::clicked, this, &WelcomeTour::previousPage);
    bottom->addWidget(back_);
    bottom->addStretch();
    dots_ = new TourDots(card_);
    connect(dots_, &TourDots::clicked, this, &WelcomeTour::goTo);
    bottom->addWidget(dots_);
    bottom->addStretch();
    primary_ = accentButton(card_);
    primary_->setObjectName(QStringLiteral("tourPrimary"));
    connect(primary_, &QPushButton::clicked, this, &WelcomeTour::advance);
    bottom->addWidget(primary_);
    column->addLayout(bottom);

    // The keys: Return is the primary button's, Escape Skip's, the bare
    // arrows turn the page. The tour covers the window, so they are the
    // window's while it is up.
    const auto key = [this](QKeySequence sequence, TourNavigation::Key which) {
        // The shortcuts are children of the tour and go with it, which gives the keys back to the
        // window.
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, which] { apply(nav_.press(which)); });
    };
    // Qt tells the main Return key from the keypad's Enter, so both are bound.
    key(QKeySequence(Qt::Key_Return), TourNavigation::Key::enter);
    key(QKeySequence(Qt::Key_Enter), TourNavigation::Key::enter);
    key(QKeySequence(Qt::Key_Escape), TourNavigation::Key::escape);
    key(QKeySequence(Qt::Key_Right), TourNavigation::Key::right);
    key(QKeySequence(Qt::Key_Left), TourNavigation::Key::left);

    // The status is read once the tour is up, and again whenever the
    // program becomes active: a server may have started meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshNotificationStatus();
    });
    // The zero timer waits for the event loop, so the owner can connect to
    // notificationStatusChanged() before the first read. With the tour as its context, the call is
    // dropped if the tour is gone by then.
    QTimer::singleShot(0, this, &WelcomeTour::refreshNotificationStatus);

    // There is no page to slide out yet. The area has not been laid out either; its first resize
    // gives the page its real size.
    showPage(false);
    syncChrome();
}

WelcomeTour::~WelcomeTour() = default;

// Centres the card: in a window of 1000 by 700 it starts at (120, 70). In a narrower one the
// offset turns negative, 700 wide giving -30, and both sides are cut alike. paintEvent() and
// placeCard() share this, so the painted card lies exactly under the widgets.
QRect WelcomeTour::cardRect() const {
    return {(width() - kCardWidth) / 2, (height() - kCardHeight) / 2, kCardWidth, kCardHeight};
}

void WelcomeTour::placeCard() { card_->move(cardRect().topLeft()); }

void WelcomeTour::goTo(int target) { apply(nav_.goTo(target)); }
void WelcomeTour::advance() { apply(nav_.advance()); }
void WelcomeTour::nextPage() { apply(nav_.nextPage()); }
void WelcomeTour::previousPage() { apply(nav_.previousPage()); }
void WelcomeTour::finish() { apply(TourNavigation::Effect::finish); }

// The one place where an Effect is carried out. By the time it is called for a move nav_ already
// holds the new step, which showPage() and syncChrome() then read.
void WelcomeTour::apply(TourNavigation::Effect effect) {
    switch (effect) {
        case TourNavigation::Effect::none: return;
        case TourNavigation::Effect::moved:
            showPage(true);
            syncChrome();
            return;
        case TourNavigation::Effect::finish:
            // Once: a second key press during the fade ends nothing more.
            if (finished_) return;
            // Set before the callback runs, so a finish asked for from inside it returns at once.
            finished_ = true;
            if (onFinish_) onFinish_();
            return;
    }
}

void WelcomeTour::syncChrome() {
    skip_->setVisible(nav_.skipShown());
    // Back keeps its place on the first page, invisible and inert.
    back_->setEnabled(nav_.backEnabled());
    primary_->setText(localised(nav_.primaryKey()));
    dots_->setCurrent(nav_.step);
}

// Makes the page for the current step and, when asked, slides it in while the former one slides
// out. page_ changes before the animation starts, so page() and the resize handling mean the new
// page from then on.
void WelcomeTour::showPage(bool animate) {
    QWidget* old = page_;
    QWidget* next = makeTourPage(nav_.page(), *this, pageArea_);
    page_ = next;
    const QRect place(QPoint(0, 0), pageArea_->size());
    next->setGeometry(place);
    next->show();
    if (old == nullptr) return;
    if (!animate) {
        old->deleteLater();
        return;
    }
    // The offsets are horizontal distances from the resting place. An enter offset of 40 would
    // start the new page 40 to the right and bring it to 0.
    const int enter = static_cast<int>(nav_.enterOffset());
    const int leave = static_cast<int>(nav_.leaveOffset());
    auto* group = new QParallelAnimationGroup(this);
    const auto slide = [group](QWidget* widget, QPoint from, QPoint to, double fadeFrom, double fadeTo) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(fadeFrom);
        // The widget owns its effect, and setting a new one deletes the one before.
        widget->setGraphicsEffect(effect);
        auto* move = new QPropertyAnimation(widget, "pos", group);
        move->setDuration(kSlideMilliseconds);
        move->setEasingCurve(QEasingCurve::OutCubic);
        move->setStartValue(from);
        move->setEndValue(to);
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(kSlideMilliseconds);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(fadeFrom);
        fade->setEndValue(fadeTo);
        group->addAnimation(move);
        group->addAnimation(fade);
    };
    slide(next, place.topLeft() + QPoint(enter, 0), place.topLeft(), 0, 1);
    // Leaves from where it is now, not from the origin, so a page still sliding in does not jump
    // sideways first.
    slide(old, old->pos(), place.topLeft() + QPoint(leave, 0), 1, 0);
    // Still visible while it fades, but a click must no longer reach its controls.
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Either page may be deleted before the slide ends, so the handler checks both.
    QPointer<QWidget> leaving = old;
    QPointer<QWidget> arriving = next;
    connect(group, &QAbstractAnimation::finished, this, [leaving, arriving] {
        if (leaving) leaving->deleteLater();
        // Painted without the effect once it is in place.
        if (arriving) arriving->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// notifRead_ turns true even when no service answers. That tells "not read yet" from "read,
// nothing found", which an empty notifStatus_ alone cannot. The signal goes out after each read,
// changed or not.
void WelcomeTour::refreshNotificationStatus() {
    notifStatus_ = sources_.readNotificationStatus ? sources_.readNotificationStatus() : std::nullopt;
    notifRead_ = true;
    emit notificationStatusChanged();
}

void WelcomeTour::requestNotifications() { refreshNotificationStatus(); }

void WelcomeTour::openNotificationSettings() {
    if (sources_.openNotificationSettings) sources_.openNotificationSettings();
}

void WelcomeTour::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0.55 * 255)));
    TourCanvas c(p, nullptr);
    const QRectF card(cardRect());
    // A soft shadow 18 below: rings of black fading out to 40 around.
    for (int i = 10; i >= 1; --i) {
        const double spread = i * 4.0;
        c.rounded(card.translated(0, 18).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), 20 + spread / 2,
                  QColor(0, 0, 0, qRound(0.45 * 255 / 10.0 * (11 - i) / 5.5)));
    }
    // The window colour lies under the panel colour, so a translucent panel would show that and
    // not the shadow.
    c.rounded(card, 20, color(Theme::windowBackground), QColor(Qt::transparent));
    c.rounded(card, 20, color(Theme::panelBackground), color(Theme::hairline));
}

void WelcomeTour::resizeEvent(QResizeEvent*) { placeCard(); }

// Keeps the current page as large as its area. The event is observed, not consumed: the base
// class's answer lets the area handle it too.
bool WelcomeTour::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pageArea_ && event->type() == QEvent::Resize && page_) {
        page_->setGeometry(QRect(QPoint(0, 0), pageArea_->size()));
    }
    return QWidget::eventFilter(watched, event);
}

void WelcomeTour::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeCard();
    // Takes the focus from whatever held it underneath, so that typing does not go on there behind
    // the backdrop.
    setFocus(Qt::OtherFocusReason);
}

void WelcomeTour::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace orvane
