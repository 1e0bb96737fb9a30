// The notifications section: the master switch, the status hint, the five
// kinds and the test notification.
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/settings/settings_view.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/model/theme.hpp"
#include "core/sessions/notification_content.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {
namespace {

// One row of the kinds card. title and description are text keys, not finished text, so the labels
// made from them can follow a change of language. kind also picks the stored key behind the row's
// switch, through NotificationContent::settingKey.
struct KindRow {
    NotificationContent::Kind kind;
    const char* symbol;
    Color tint;
    const char* title;
    const char* description;
};

// The rows appear in this order from top to bottom. buildNotifications walks the array by its
// size, so a new entry gets its row, divider and switch without a change to that loop.
constexpr KindRow kKinds[] = {
    {NotificationContent::Kind::waiting, "hand.raised.fill", Theme::amber, "settings.notif.waiting",
     "settings.notif.waitingDesc"},
    {NotificationContent::Kind::idle, "checkmark.bubble.fill", Theme::green, "settings.notif.idle",
     "settings.notif.idleDesc"},
    {NotificationContent::Kind::done, "flag.checkered", Theme::blue, "settings.notif.done", "settings.notif.doneDesc"},
    {NotificationContent::Kind::failed, "exclamationmark.triangle.fill", Theme::red, "settings.notif.failed",
     "settings.notif.failedDesc"},
    {NotificationContent::Kind::quota, "speedometer", Theme::gold, "settings.notif.quota", "settings.notif.quotaDesc"},
};

// A symbol centred on a rounded square of its tint.
QLabel* symbolTile(std::string_view symbol, int symbolSize, int side, int radius, const QColor& ink,
                   const QColor& fill, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(symbolPixmap(symbol, symbolSize, ink, tile->devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(rgba(fill)).arg(radius));
    return tile;
}

// Enables or disables a widget and fades it to match: opacity 1.0 when enabled, 0.45 when not. Qt
// carries both the disabled state and the effect down to child widgets, so one call on a card
// covers the switches inside it.
void dim(QWidget* widget, bool enabled) {
    widget->setEnabled(enabled);
    // A widget owns its single graphics effect. The first call installs one and later calls find
    // it again, so repeated syncs only change the opacity. An effect of another type would fail
    // the cast and be replaced, and Qt deletes the replaced one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(enabled ? 1.0 : 0.45);
}

}  // namespace

// Builds the widgets once and leaves what depends on state to syncNotifications at the end. The
// master card goes straight into content, so it stays in view; the hint, the kinds and the test
// row go under details_, so one setVisible hides them together.
void SettingsView::buildNotifications(QVBoxLayout* content) {
    // The master card.
    auto* master = new SectionCard(13, this);
    auto* masterRow = new QHBoxLayout;
    masterRow->setSpacing(12);
    bellIcon_ = new QLabel(master);
    bellIcon_->setFixedSize(36, 36);
    bellIcon_->setAlignment(Qt::AlignCenter);
    masterRow->addWidget(bellIcon_);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(texts_.label("settings.notif.master", 14, QFont::DemiBold, qColor(Theme::textPrimary), master));
    QLabel* masterDesc = texts_.label("settings.notif.masterDesc", 12, QFont::Normal, qColor(Theme::textSecondary), master);
    masterDesc->setWordWrap(true);
    words->addWidget(masterDesc);
    masterRow->addLayout(words, 1);
    masterRow->addSpacing(16);
    // boundSwitch returns a child of the view, already set from the store and already writing to
    // it. Here it only has to move into the card.
    SettingsSwitch* masterSwitch = boundSwitch(StoredSettings::notificationsEnabled);
    masterSwitch->setParent(master);
    masterRow->addWidget(masterSwitch, 0, Qt::AlignVCenter);
    master->content()->addLayout(masterRow);
    content->addWidget(master);

    details_ = new QWidget(this);
    auto* details = new QVBoxLayout(details_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    content->addWidget(details_);

    // The status hint; on Linux only "denied" shows one.
    hint_ = new QFrame(details_);
    // The name is what the QFrame#hint rule in syncNotifications matches. QLabel is a QFrame too,
    // so a rule without the name would also put the border round the icon and the text.
    hint_->setObjectName(QStringLiteral("hint"));
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(13, 10, 13, 10);
    hintRow->setSpacing(10);
    hintIcon_ = new QLabel(hint_);
    hintText_ = new QLabel(hint_);
    hintText_->setTextFormat(Qt::PlainText);
    hintText_->setWordWrap(true);
    hintText_->setFont(pointFont(12.5));
    hintText_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(rgba(Theme::textPrimary, 1)));
    // Both buttons are built here, but syncNotifications shows at most one of them: allow_ for
    // Hint::allow, openSettings_ for another hint.
    allow_ = new QPushButton(hint_);
    allow_->setFlat(true);
    allow_->setCursor(Qt::PointingHandCursor);
    allow_->setFont(pointFont(12.5, QFont::DemiBold));
    allow_->setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 0.85); background: %1; border: none;"
                                         " border-radius: 11px; padding: 5px 13px; }")
                              .arg(rgba(Theme::accent, 1)));
    texts_.bind(allow_, "tour.perms.allow");
    // Linux asks no permission: reading the status again is the request.
    connect(allow_, &QPushButton::clicked, this, &SettingsView::refreshNotifStatus);
    openSettings_ = new QPushButton(hint_);
    openSettings_->setFlat(true);
    openSettings_->setCursor(Qt::PointingHandCursor);
    openSettings_->setFont(pointFont(12.5, QFont::DemiBold));
    openSettings_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                                " border-radius: 11px; padding: 5px 11px; }")
                                     .arg(rgba(Theme::amber, 1), rgba(Theme::amber, 0.5)));
    texts_.bind(openSettings_, "tour.perms.openSettings");
    // The command is read at the click, not copied here. The constructor has put a default into
    // startProgram if the caller gave none, so it can be called without a check.
    connect(openSettings_, &QPushButton::clicked, this,
            [this] { services_.startProgram(services_.notificationSettingsCommand); });
    hintRow->addWidget(hintIcon_, 0, Qt::AlignVCenter);
    hintRow->addWidget(hintText_, 1);
    hintRow->addSpacing(12);
    hintRow->addWidget(allow_, 0, Qt::AlignVCenter);
    hintRow->addWidget(openSettings_, 0, Qt::AlignVCenter);
    details->addWidget(hint_);

    // The five kinds.
    auto* types = new SectionCard(0, details_);
    types_ = types;
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const KindRow& kind = kKinds[i];
        // Dividers go between rows, so the first row has none and five kinds get four. A row's
        // words begin at 13 (margin) + 28 (tile) + 12 (spacing) = 53, and the line's 52px margin
        // starts it one pixel before them, leaving the space under the tile open.
        if (i > 0) {
            auto* divider = new QFrame(types);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1; margin-left: 52px;").arg(rgba(qColor(Theme::hairline))));
            types->content()->addWidget(divider);
        }
        auto* row = new QWidget(types);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(13, 9, 13, 9);
        line->setSpacing(12);
        line->addWidget(symbolTile(kind.symbol, 13, 28, 7, qColor(kind.tint), withOpacity(kind.tint, 0.13), row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(texts_.label(kind.title, 13.5, QFont::Medium, qColor(Theme::textPrimary), row));
        QLabel* desc = texts_.label(kind.description, 11.5, QFont::Normal, qColor(Theme::textSecondary), row);
        desc->setWordWrap(true);
        texts->addWidget(desc);
        line->addLayout(texts, 1);
        line->addSpacing(16);
        // The stored key comes from the kind, so the switch cannot drift from its row when the
        // table is reordered. Moving it under row also places it inside types_, where dim reaches
        // it.
        SettingsSwitch* toggle = boundSwitch(NotificationContent::settingKey(kind.kind), SettingsSwitch::Size::mini);
        toggle->setParent(row);
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        types->content()->addWidget(row);
    }
    // The test row, 2 points under the list.
    auto* listAndTest = new QVBoxLayout;
    // A nested layout of its own, because details would put its spacing of 8 between the list and
    // the test row.
    listAndTest->setSpacing(2);
    listAndTest->addWidget(types_);
    details->addLayout(listAndTest);
    auto* testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    testButton_ = new QPushButton(details_);
    testButton_->setFlat(true);
    testButton_->setCursor(Qt::PointingHandCursor);
    testButton_->setFont(pointFont(12.5, QFont::Medium));
    testButton_->setIcon(symbolIcon("paperplane.fill", qColor(Theme::textSecondary)));
    testButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(255, 255, 255, 0.05);"
                                              " border: 1px solid %2; border-radius: 13px; padding: 6px 11px; }")
                                   .arg(rgba(Theme::textSecondary, 1), rgba(qColor(Theme::hairline))));
    texts_.bind(testButton_, "settings.notif.test");
    connect(testButton_, &QPushButton::clicked, this, &SettingsView::sendTestNotification);
    // The tick and its words share one parent, so testSent_ shows and hides them as a unit.
    auto* sent = new QWidget(details_);
    auto* sentRow = new QHBoxLayout(sent);
    sentRow->setContentsMargins(0, 0, 0, 0);
    sentRow->setSpacing(4);
    auto* check = new QLabel(sent);
    check->setPixmap(symbolPixmap("checkmark", 12, qColor(Theme::green), check->devicePixelRatioF()));
    sentRow->addWidget(check);
    sentRow->addWidget(texts_.label("settings.notif.testSent", 12, QFont::Medium, qColor(Theme::green), sent));
    testSent_ = sent;
    // Hidden explicitly, as is testUnavailable_ below: Qt then keeps them hidden when the parent
    // is shown, until sendTestNotification makes one visible.
    testSent_->hide();
    testUnavailable_ = texts_.label("settings.notif.testUnavailable", 12, QFont::Normal, qColor(Theme::amber), details_);
    testUnavailable_->hide();
    testRow->addWidget(testButton_);
    testRow->addWidget(testSent_);
    testRow->addWidget(testUnavailable_);
    testRow->addStretch(1);
    listAndTest->addLayout(testRow);

    // First drawing, with notifStatus_ still at its initial value. The constructor calls
    // refreshNotifStatus after all sections are built, which draws again with the real status.
    syncNotifications();
}

// Runs at construction, when the application becomes active and on a click on allow_. Without a
// notifier the status keeps its last value and nothing is redrawn.
void SettingsView::refreshNotifStatus() {
    if (services_.notifier == nullptr) return;
    // The check goes first, so that the two readings on the next line are taken after it.
    services_.notifier->checkAvailable();
    notifStatus_ = NotificationSettings::linuxStatus(services_.notifier->busConnected(), services_.notifier->available());
    syncNotifications();
}

// Redraws the section from two inputs, the stored master switch and notifStatus_. It writes no
// setting, so settingChanged and retranslate can both call it. Whoever changes notifStatus_ has to
// call it afterwards, as refreshNotifStatus does.
void SettingsView::syncNotifications() {
    // buildNotifications creates details_ and the other widgets used below; until then there is
    // nothing to draw.
    if (details_ == nullptr) return;
    const bool master = StoredSettings::isOn(services_.settings->boolValue(qs(StoredSettings::notificationsEnabled)));
    const auto state = NotificationSettings::section(master, notifStatus_);
    const qreal dpr = devicePixelRatioF();
    bellIcon_->setPixmap(symbolPixmap(master ? "bell.badge.fill" : "bell.slash.fill", 16,
                                      master ? qColor(Theme::accent) : qColor(Theme::textSecondary), dpr));
    bellIcon_->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;")
                                 .arg(master ? rgba(Theme::accent, 0.13) : QStringLiteral("rgba(255, 255, 255, 0.05)")));
    details_->setVisible(state.showDetails);

    using Hint = NotificationSettings::Hint;
    hint_->setVisible(state.hint != Hint::none);
    // With no hint the frame is hidden, so its old colours and text may stay; they are written
    // again before it next shows.
    if (state.hint != Hint::none) {
        // This one flag picks the whole look. Hint::allow gives the accent tint, bell.fill and the
        // allow button; another hint gives amber, the struck bell and the denied text.
        const bool allow = state.hint == Hint::allow;
        const Color tint = allow ? Theme::accent : Theme::amber;
        hint_->setStyleSheet(QStringLiteral("QFrame#hint { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(rgba(tint, 0.09), rgba(tint, 0.25)));
        hintIcon_->setPixmap(symbolPixmap(allow ? "bell.fill" : "bell.slash.fill", 13, qColor(tint), dpr));
        // Set here and not bound to texts_, since the key depends on the state. That is why
        // retranslate has to call this method.
        hintText_->setText(localized(allow ? "settings.notif.notDetermined" : "tour.perms.deniedHint"));
        allow_->setVisible(allow);
        // With no settings command there is nothing to start, so the denied hint then shows its
        // sentence without a button.
        openSettings_->setVisible(!allow && !services_.notificationSettingsCommand.empty());
    }
    // The card and the button are dimmed separately because they are siblings. Dimming details_
    // instead would fade the hint as well, just when it has something to say.
    dim(types_, state.enabled);
    dim(testButton_, state.enabled);
}

void SettingsView::sendTestNotification() {
    if (services_.notifier == nullptr) return;
    // Clears the verdict of an earlier press, so it is not taken for the answer to this one.
    testUnavailable_->hide();
    // The answer may arrive after the view is gone. QPointer turns null when the view is
    // destroyed, and the callback then leaves without touching a member.
    QPointer<SettingsView> self(this);
    services_.notifier->sendTest([self](bool reached) {
        if (!self) return;
        // "Sent" only once the server took it; each press hides it 1.8 s later.
        self->testSent_->setVisible(reached);
        self->testUnavailable_->setVisible(!reached);
        if (reached) {
            // self is also the timer's context object, so Qt drops the call if the view is
            // destroyed within the delay.
            QTimer::singleShot(kTestFlashMs, self, [self] {
                if (self) self->testSent_->hide();
            });
        }
    });
}

}  // namespace orvane
