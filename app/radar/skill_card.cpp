/*
 * Draws one skill of the catalogue and keeps its audit badge, installed mark and hover buttons in
 * step with the hub service. The constructor builds the children once, then syncAudit and
 * syncInstalled fill them in, and the hub's two signals call them again later. Audits are fetched
 * lazily: the first paint after the card is built or hidden calls ensureAudit, and the result
 * arrives through auditChanged. Hovering affects only the fade and the buttons. Installing is left
 * to the request_ callback, which receives the skill and its command.
 */
#include "app/radar/skill_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "app/radar/skills_hub_service.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/radar/radar_cards.hpp"

namespace orvane::radar {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Used for rank 1 only; the other ranks take the secondary text colour.
constexpr Color rankGold{1.0, 0.84, 0.4, 1};
// Shared by a rising install count and the installed mark.
constexpr Color positiveGreen{0.45, 0.85, 0.55, 1};

QColor qColorOf(const LanguageColor& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

const char* auditSymbol(AuditVerdict v) {
    switch (v) {
        case AuditVerdict::pass: return "checkmark.shield.fill";
        case AuditVerdict::warn: return "exclamationmark.shield.fill";
        case AuditVerdict::fail: return "xmark.shield.fill";
        case AuditVerdict::none: return "shield";
    }
    // Reached only by a value outside the enumerators above. Leaving out a default label lets
    // compilers warn when a verdict is added without a symbol.
    return "shield";
}

// The leading tile: a rank on white at 0.06, or the skill symbol on lime.
class Tile : public QLabel {
public:
    Tile(QColor fill, QWidget* parent) : QLabel(parent), fill_(std::move(fill)) {
        setFixedSize(26, 26);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The inner block ends the painter before QLabel::paintEvent opens its own, since a widget can
    // have only one active painter at a time. The fill comes first so that the number or symbol
    // lands on top of it.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            fillRounded(p, QRectF(rect()), 7, fill_);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
};

}  // namespace

// The hub is kept by reference and used again while painting, so it must outlive the card. The
// skill and the callback are moved into members, and the body reads those.
SkillCard::SkillCard(SkillsHubService::Service& hub, HubSkill skill, std::optional<int> rank, InstallRequest install,
                     QWidget* parent)
    : QWidget(parent), hub_(hub), skill_(std::move(skill)), rank_(rank), request_(std::move(install)),
      fade_(new HoverFade(this)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (rank_) {
        leading_ = new Tile(white(0.06), this);
        // leadingColor_ is stored because the unranked tile holds a pixmap, whose ink could not be
        // read back from the palette. Rank 1 gives gold, rank 2 the secondary colour.
        leadingColor_ = *rank_ == 1 ? tint(rankGold) : tint(Theme::textSecondary);
        leading_->setText(QString::number(*rank_));
        leading_->setFont(radar::font(13, QFont::Bold));
        QPalette pal = leading_->palette();
        pal.setColor(QPalette::WindowText, leadingColor_);
        leading_->setPalette(pal);
    } else {
        leading_ = new Tile(tint(Theme::accent, 0.12), this);
        leadingColor_ = tint(Theme::accent);
        // The symbol is rendered for the device pixel ratio at this moment, so it is sharp on a
        // dense screen. The tile has no text here, and leadingText returns an empty string.
        leading_->setPixmap(symbolPixmap("puzzlepiece.extension.fill", 14, leadingColor_, devicePixelRatioF()));
    }
    header->addWidget(leading_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(elidedText(qs(skill_.name), radar::font(14.5, QFont::DemiBold), tint(Theme::textPrimary), this));
    titles->addWidget(elidedText(qs(skill_.source), monoFont(11.5), tint(Theme::textSecondary), this));
    header->addLayout(titles, 1);
    auto* count = new QVBoxLayout;
    count->setSpacing(0);
    auto* number = textLabel(qs(RadarCards::compactCount(skill_.installs)), radar::font(14, QFont::DemiBold),
                             tint(Theme::textPrimary), this);
    number->setAlignment(Qt::AlignRight);
    auto* unit = textLabel(qs(L10n::t("skills.installs")), radar::font(10.5), tint(Theme::textSecondary, 0.8), this);
    unit->setAlignment(Qt::AlignRight);
    count->addWidget(number);
    count->addWidget(unit);
    header->addLayout(count);
    column->addLayout(header);

    auto* statusHolder = new QWidget(this);
    // A fixed height, so the card does not resize when the hover buttons or the installed mark
    // appear.
    statusHolder->setFixedHeight(22);
    auto* status = new QHBoxLayout(statusHolder);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    audit_ = new QWidget(statusHolder);
    auto* auditRow = new QHBoxLayout(audit_);
    auditRow->setContentsMargins(0, 0, 0, 0);
    auditRow->setSpacing(4);
    auditIcon_ = new QLabel(audit_);
    auditIcon_->setFixedSize(11, 11);
    // The empty text and the white are only starting values; syncAudit sets both before the
    // constructor returns.
    auditLabel_ = textLabel(QString(), radar::font(11.5, QFont::Medium), Qt::white, audit_);
    auditRow->addWidget(auditIcon_);
    auditRow->addWidget(auditLabel_);
    status->addWidget(audit_);

    // A missing change and a change of 0 both leave change_ and changeText_ null, so no gap is
    // reserved in the row. For -12 the arrow points down in the secondary colour; the arrow
    // carries the sign, as the number goes through magnitude.
    if (skill_.change && *skill_.change != 0) {
        const bool up = *skill_.change > 0;
        const QColor ink = up ? tint(positiveGreen) : tint(Theme::textSecondary);
        change_ = new QWidget(statusHolder);
        auto* row = new QHBoxLayout(change_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        row->addWidget(symbolLabel(up ? "arrow.up" : "arrow.down", 9, ink, change_));
        changeText_ = textLabel(QString::number(RadarCards::magnitude(*skill_.change)),
                                radar::font(11.5, QFont::DemiBold), ink, change_);
        row->addWidget(changeText_);
        status->addWidget(change_);
    }
    installed_ = new QWidget(statusHolder);
    auto* installedRow = new QHBoxLayout(installed_);
    installedRow->setContentsMargins(0, 0, 0, 0);
    installedRow->setSpacing(3);
    installedRow->addWidget(symbolLabel("checkmark", 9, tint(positiveGreen), installed_));
    installedRow->addWidget(
        textLabel(qs(L10n::t("skills.installed")), radar::font(11.5, QFont::DemiBold), tint(positiveGreen), installed_));
    status->addWidget(installed_);
    status->addStretch(1);
    install_ = new PillButton(qs(L10n::t("common.install")), statusHolder);
    connect(install_, &QAbstractButton::clicked, this, &SkillCard::install);
    status->addWidget(install_);
    auto* open = new IconButton("arrow.up.right", 12, qs(L10n::t("skills.openPage")), statusHolder);
    connect(open, &QAbstractButton::clicked, this, &SkillCard::openPage);
    open_ = open;
    status->addWidget(open_);
    column->addWidget(statusHolder);

    // auditChanged names the skill it concerns, and cards for other skills ignore it.
    // installedChanged is not filtered, so each card checks its own slug again.
    connect(&hub_, &SkillsHubService::Service::auditChanged, this, [this](const QString& id) {
        if (id.toStdString() == skill_.id) syncAudit();
    });
    connect(&hub_, &SkillsHubService::Service::installedChanged, this, &SkillCard::syncInstalled);
    // Both calls need the widgets above to exist, as neither tests for null. They also pick up an
    // audit or an install the hub already knows of.
    syncAudit();
    syncInstalled();
}

// The width plays no part because the titles are elided and the status row has a fixed height, so
// no text here wraps.
int SkillCard::heightForWidth(int) const { return layout()->totalSizeHint().height(); }

QString SkillCard::leadingText() const { return leading_->text(); }
QColor SkillCard::leadingColor() const { return leadingColor_; }
QString SkillCard::auditText() const { return auditLabel_->text(); }
QString SkillCard::auditToolTip() const { return audit_->toolTip(); }
// Reads back the ink that syncAudit put into the palette, so the two must keep using the same
// colour role.
QColor SkillCard::auditColor() const { return auditLabel_->palette().color(QPalette::WindowText); }
QString SkillCard::changeText() const { return changeText_ != nullptr ? changeText_->text() : QString(); }
// Tests the mark's own hidden flag, which holds even while the card is not on screen.
bool SkillCard::showsInstalled() const { return !installed_->isHidden(); }

// No record yet is treated as the verdict none, with its own symbol, label and tooltip, so the
// badge is present from the start. Symbol and label share one ink taken from the verdict.
void SkillCard::syncAudit() {
    const SkillAuditRecord* record = hub_.audit(skill_.id);
    const AuditVerdict v = record != nullptr ? record->verdict : AuditVerdict::none;
    const QColor ink = qColorOf(color(v));
    auditIcon_->setPixmap(symbolPixmap(auditSymbol(v), 11, ink, devicePixelRatioF()));
    auditLabel_->setText(qs(label(v)));
    QPalette pal = auditLabel_->palette();
    pal.setColor(QPalette::WindowText, ink);
    auditLabel_->setPalette(pal);
    // Plain text: audit summaries come from the network.
    audit_->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
                           .arg(qs(record != nullptr ? record->tooltip() : L10n::t("skills.audit.none")).toHtmlEscaped()));
}

// The mark depends on the slug alone, the page button on hovering alone, and Install on both. A
// hovered card whose skill becomes installed swaps Install for the mark when the signal arrives.
void SkillCard::syncInstalled() {
    const bool installed = hub_.installedSlugs().contains(skill_.slug);
    installed_->setVisible(installed);
    install_->setVisible(hovering_ && !installed);
    open_->setVisible(hovering_);
}

// hovering_ has to be set before syncInstalled reads it. The audit badge does not depend on
// hovering and is left as it is.
void SkillCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    fade_->setHovering(hovering);
    syncInstalled();
}

// Does not run the command itself. With no command or an empty callback the click does nothing;
// the installed mark changes only once the hub's installed slugs do.
void SkillCard::install() {
    const auto command = SkillsHubService::Service::installCommandFor(skill_);
    // A skill whose source or slug is not plain gives no command to run.
    if (!command || !request_) return;
    request_(skill_, *command);
}

void SkillCard::openPage() const { (void)openLink(qs(skill_.url)); }

void SkillCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void SkillCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void SkillCard::hideEvent(QHideEvent* event) {
    // Shown again, it asks again; the service keeps a fresh audit.
    auditAsked_ = false;
    QWidget::hideEvent(event);
}

void SkillCard::paintEvent(QPaintEvent*) {
    // Asking from the paint event means a card that is never drawn requests nothing. The flag is
    // set before the call, so the many repaints of a hover fade do not ask again until the card
    // has been hidden.
    if (!auditAsked_) {
        auditAsked_ = true;
        hub_.ensureAudit(skill_);
    }
    QPainter p(this);
    const double a = fade_->amount();
    // At amount 0 the fill is white at 0.04, at 0.5 it is 0.055 with the hairline border still in
    // place, and above 0.5 the border turns to the accent colour.
    fillRounded(p, QRectF(rect()), 11, white(0.04 + 0.03 * a), a > 0.5 ? tint(Theme::accent, 0.35) : tint(Theme::hairline));
}

}  // namespace orvane::radar
