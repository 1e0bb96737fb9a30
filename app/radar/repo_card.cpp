/*
 * Draws one repository of a result list and switches the end of its bottom row between the push
 * date and the clone status with its buttons. The constructor builds the children once; after that
 * syncTrailing alone changes what the row shows, from two inputs: hovering_ and the clone state
 * the discover service holds for this id. Pointer events reach it through setHovering, the service
 * through cloneStateChanged. startClone only hands the work over, so its progress comes back by
 * that signal. Without a service the card still shows everything but clone states.
 */
#include "app/radar/repo_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/radar/discover_service.hpp"
#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/l10n.hpp"
#include "core/l10n/locale_formats.hpp"
#include "core/model/theme.hpp"
#include "core/radar/radar_cards.hpp"

namespace orvane::radar {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The repo parameter has been moved from once the initialisers have run, so the body reads repo_
// instead.
RepoCard::RepoCard(const CardContext& context, TrendingRepo repo, std::optional<int> rank, QWidget* parent)
    : QWidget(parent), context_(context), repo_(std::move(repo)), rank_(rank), fade_(new HoverFade(this)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // A repository without an owner record gives an empty address, and with no image loaded the
    // avatar stays the circle placeholder.
    const QString avatarAddress = repo_.owner ? qs(repo_.owner->avatarURL) : QString();
    auto* avatar = new RemoteImage(context_.images, avatarAddress, 7, this);
    avatar->setCirclePlaceholder(true);
    avatar->setFixedSize(26, 26);
    header->addWidget(avatar);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* owner = elidedText(qs(repo_.ownerLogin()), radar::font(11.5), tint(Theme::textSecondary), this);
    auto* name = elidedText(qs(repo_.name()), radar::font(14.5, QFont::DemiBold), tint(Theme::textPrimary), this);
    titles->addWidget(owner);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    if (rank_) {
        rankBadge_ = new Badge(QStringLiteral("#%1").arg(*rank_), monoFont(11, QFont::Bold), Theme::gold, 6, 2, this);
        header->addWidget(rankBadge_);
    }
    // The age test reads context_.now when it is set and the real clock otherwise, so a caller can
    // fix the time. It runs once here: a card kept for long does not drop its badge.
    if (showsNewBadge()) {
        QFont f = radar::font(9, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        newBadge_ = new Badge(qs(L10n::t("discover.new")), f, Theme::green, 6, 2.5, this);
        header->addWidget(newBadge_);
    }
    header->addSpacing(4);
    auto* stars = new QHBoxLayout;
    stars->setSpacing(3);
    stars->addWidget(symbolLabel("star.fill", 10, tint(Theme::amber), this));
    stars->addWidget(textLabel(qs(RadarCards::formatStars(repo_.stars)), radar::font(12.5, QFont::DemiBold),
                               tint(Theme::amber), this));
    header->addLayout(stars);
    column->addLayout(header);

    // The dash replaces only a missing description; an empty string stays empty. Either way the
    // text takes the height of two lines, so cards keep equal heights.
    auto* description = new TwoLineText(qs(repo_.descriptionText.value_or("\u2014")), radar::font(13),
                                        tint(Theme::textSecondary), this);
    column->addWidget(description);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    auto* statsHolder = new QWidget(this);
    // The fixed height keeps the card from growing or shrinking when syncTrailing shows and hides
    // the buttons.
    statsHolder->setFixedHeight(22);
    statsHolder->setLayout(stats);
    stats->setContentsMargins(0, 0, 0, 0);
    if (repo_.language) {
        auto* lang = new QHBoxLayout;
        lang->setSpacing(4);
        const LanguageColor c = languageColor(*repo_.language);
        auto* dot = new QLabel(statsHolder);
        dot->setFixedSize(7, 7);
        // HexArgb writes the alpha into the style sheet colour too; the default name format would
        // drop it.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                               .arg(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity))
                                        .name(QColor::HexArgb)));
        lang->addWidget(dot);
        lang->addWidget(textLabel(qs(*repo_.language), radar::font(11.5), tint(Theme::textSecondary), statsHolder));
        stats->addLayout(lang);
    }
    // Two topics at most: five topics give indexes 0 and 1, and an empty list skips the loop.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, repo_.topics.size()); ++i) {
        auto* topic = new Badge(qs(repo_.topics[i]), radar::font(10.5), {1, 1, 1, 1}, 6, 2, statsHolder);
        // The capsule is white at 0.05 in place of the badge's default 0.14, and the text gets its
        // own colour through the palette below.
        topic->setFillOpacity(0.05);
        QPalette pal = topic->palette();
        pal.setColor(QPalette::WindowText, tint(Theme::textSecondary, 0.85));
        topic->setPalette(pal);
        stats->addWidget(topic);
    }
    stats->addStretch(1);
    // Without a push date date_ stays null, which is why its users test it first. If timeAgo gives
    // no text, the label exists but is empty.
    if (repo_.pushedAt) {
        const Date when = *repo_.pushedAt;
        date_ = textLabel(qs(timeAgo(L10n::language(), when, context_.now ? context_.now() : orvane::now())
                                 .value_or(std::string())),
                          radar::font(11), tint(Theme::textSecondary, 0.7), statsHolder);
        stats->addWidget(date_);
    }
    status_ = textLabel(QString(), radar::font(12, QFont::Medium), tint(Theme::green), statsHolder);
    stats->addWidget(status_);
    clone_ = new PillButton(qs(L10n::t("discover.clone")), statsHolder);
    connect(clone_, &QAbstractButton::clicked, this, &RepoCard::startClone);
    stats->addWidget(clone_);
    auto* open = new IconButton("arrow.up.right", 12, qs(L10n::t("discover.openGitHub")), statsHolder);
    connect(open, &QAbstractButton::clicked, this, &RepoCard::openOnGitHub);
    open_ = open;
    stats->addWidget(open_);
    column->addWidget(statsHolder);

    if (context_.discover != nullptr) {
        // The signal carries the id of whichever repository changed, so each card filters for its
        // own. Passing this as the context ends the connection with the card.
        connect(context_.discover, &DiscoverService::Service::cloneStateChanged, this, [this](qint64 id) {
            if (id == repo_.id) syncTrailing();
        });
    }
    // This has to come last: syncTrailing uses status_, clone_ and open_ without a null check. It
    // also lets a card built while a clone is already running show that at once.
    syncTrailing();
}

// The width is ignored because nothing here wraps to a varying number of lines: titles are elided
// and the description has a fixed height. Adding a freely wrapping text would break this.
int RepoCard::heightForWidth(int) const { return layout()->totalSizeHint().height(); }

QString RepoCard::rankText() const { return rankBadge_ != nullptr ? rankBadge_->text() : QString(); }

bool RepoCard::showsNewBadge() const {
    return RadarCards::isNewRepo(repo_.createdAt, context_.now ? context_.now() : orvane::now());
}

// isHidden tells whether the label itself was hidden, so the answer is right even before the card
// is on screen, where isVisible would be false.
QString RepoCard::trailingDate() const { return date_ != nullptr && !date_->isHidden() ? date_->text() : QString(); }

QString RepoCard::cloneStatus() const { return status_->isHidden() ? QString() : status_->text(); }

// Decides the end of the row. Idle and not hovered, only the date shows. Hovered without a label,
// the date gives way to the open button, and to Clone if offersClone allows it. With a label, the
// status and the open button stay after the pointer leaves, but Clone needs the pointer.
void RepoCard::syncTrailing() {
    const auto state = context_.discover != nullptr ? context_.discover->cloneState(repo_.id) : std::nullopt;
    const auto label = RadarCards::cloneLabel(state);
    const bool actions = hovering_ || label.has_value();
    if (date_ != nullptr) date_->setVisible(!actions);
    status_->setVisible(label.has_value());
    if (label) {
        status_->setText(qs(label->text));
        QPalette pal = status_->palette();
        pal.setColor(QPalette::WindowText, tint(label->failed ? Theme::red : Theme::green));
        status_->setPalette(pal);
        // An empty message clears the tooltip, so the text of an earlier failure does not linger
        // on a later state.
        QString why = state && !state->message.empty() ? qs(state->message) : QString();
        status_->setToolTip(why);
    }
    // A failed clone may run again.
    clone_->setVisible(actions && RadarCards::offersClone(state) && (hovering_ || !label));
    open_->setVisible(actions);
}

// hovering_ must change before syncTrailing, which reads it. A repeated value returns early and
// leaves the fade alone.
void RepoCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    fade_->setHovering(hovering);
    syncTrailing();
}

// Nothing is updated here; the row changes when the service reports a new state for this id.
void RepoCard::startClone() {
    if (context_.discover == nullptr) return;
    context_.discover->clone(repo_, context_.addProject);
}

void RepoCard::openOnGitHub() const { (void)openLink(qs(repo_.url)); }

void RepoCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void RepoCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void RepoCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openOnGitHub();
}

void RepoCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double a = fade_->amount();
    // The fill eases with the fade, from 0.04 at amount 0 to 0.07 at 1, while the border switches
    // in one step once the amount passes 0.5.
    const QColor stroke = a > 0.5 ? tint(Theme::accent, 0.35) : tint(Theme::hairline);
    fillRounded(p, QRectF(rect()), 11, white(0.04 + 0.03 * a), stroke);
}

}  // namespace orvane::radar
