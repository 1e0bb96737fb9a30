/*
 * Draws a searchable list of skills and rebuilds its lower part on each change. New skills, an
 * edited query and a clicked group header all end in SkillsPanel::redraw, which drops the old
 * blocks and makes new headers and rows from skills_, index_, expanded_ and the search text. Rows
 * and headers are therefore short-lived: a header's folded state is fixed at construction, while a
 * row's hover state changes in place. skills_ and index_ must describe the same list, since the
 * index answers with positions in it.
 */
#include "app/agents/skills_panel.hpp"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/agents/config_widgets.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


QLabel* symbolLabel(std::string_view name, int side, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Rendered for the parent's pixel ratio, so it stays sharp on a dense screen; 1.0 without a
    // parent.
    label->setPixmap(symbolPixmap(name, side, color, parent != nullptr ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(side, side);
    return label;
}

}  // namespace

// --- SkillRow ----------------------------------------------------------------

SkillRow::SkillRow(InstalledSkill skill, RevealFolder reveal, QWidget* parent)
    : QWidget(parent), skill_(std::move(skill)), revealFolder_(std::move(reveal)) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(symbolLabel("puzzlepiece.extension", 15, qColor(Theme::accent), this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = plainLabel(qs(skill_.name), 13, qColor(Theme::textPrimary), false, this);
    name->setObjectName(QStringLiteral("skillName"));
    name->setFont(pointFont(13.5, QFont::Medium));
    texts->addWidget(name);
    if (!skill_.description.empty()) {
        // Made only when there is text; otherwise description_ stays null, which setHovering
        // checks for.
        description_ = new ElidedText(qs(skill_.description), pointFont(12), qColor(Theme::textSecondary), kLines, this);
        texts->addWidget(description_);
    }
    row->addLayout(texts, 1);

    reveal_ = new QToolButton(this);
    reveal_->setAutoRaise(true);
    reveal_->setIcon(symbolIcon("folder", qColor(Theme::textSecondary)));
    reveal_->setIconSize(QSize(14, 14));
    reveal_->setCursor(Qt::PointingHandCursor);
    reveal_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    // A fixed text: no outside text reaches a tooltip, which could read markup.
    reveal_->setToolTip(qs(L10n::t("config.openFinder")));
    connect(reveal_, &QToolButton::clicked, this, [this] {
        // An empty std::function would throw when called.
        if (revealFolder_) revealFolder_(qs(skill_.path));
    });
    // The space stays taken, so the row does not jump when the button shows.
    QSizePolicy keep = reveal_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    reveal_->setSizePolicy(keep);
    reveal_->hide();
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
}

void SkillRow::setHovering(bool hovering) {
    // A repeated enter or leave changes nothing, so the text is not laid out again for it.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    if (description_ != nullptr) description_->setMaxLines(hovering ? kHoverLines : kLines);
    reveal_->setVisible(hovering);
    update();
}

void SkillRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void SkillRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void SkillRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, hovering_ ? 0.07f : 0.055f));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// --- SkillGroupHeader --------------------------------------------------------

SkillGroupHeader::SkillGroupHeader(const QString& group, const QString& title, std::size_t count, bool unfolded,
                                   QWidget* parent)
    : QAbstractButton(parent), group_(group), title_(title), count_(count), unfolded_(unfolded) {
    // Painting uses title_; the button's text serves code that asks the button for it, such as
    // assistive tools.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SkillGroupHeader::sizeHint() const {
    const QFontMetrics m(pointFont(12.5, QFont::DemiBold));
    // The 80 holds 17 for the chevron and its gap, 7 before the badge, and 56 for the badge and
    // the title's 2 pixels of slack.
    return {m.horizontalAdvance(title_) + 80, m.height() + 10};
}

void SkillGroupHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = 10;
    const QPixmap chevron = symbolPixmap("chevron.right", side, qColor(Theme::textSecondary), devicePixelRatioF());
    p.save();
    // The origin moves to the chevron's centre so that the quarter turn spins it in place:
    // pointing right when folded, down when unfolded.
    p.translate(side / 2.0, height() / 2.0);
    if (unfolded_) p.rotate(90);
    p.drawPixmap(QPointF(-side / 2.0, -side / 2.0), chevron);
    p.restore();

    const QFont titleFont = pointFont(12.5, QFont::DemiBold);
    const QFontMetrics tm(titleFont);
    const QFont badgeFont = pointFont(11, QFont::DemiBold, FontFace::monospaced);
    const QFontMetrics bm(badgeFont);
    const QString digits = QString::number(count_);
    const int badgeWidth = bm.horizontalAdvance(digits) + 12;
    const int titleLeft = side + 7;
    // Cut only what does not fit beside the badge.
    const int available = std::max(0, width() - titleLeft - 7 - badgeWidth);
    // With a width of 200 and a badge of 26, available is 200 - 17 - 7 - 26 = 150. A title 180
    // wide needs 182, so it is elided to 150 and the badge spans 174 to 200; a title of 60 takes
    // 62 and the badge follows at 86.
    const int advance = tm.horizontalAdvance(title_) + 2;
    const int titleWidth = std::min(advance, available);
    p.setFont(titleFont);
    p.setPen(qColor(Theme::textPrimary));
    p.drawText(QRect(titleLeft, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               advance <= available ? title_ : tm.elidedText(title_, Qt::ElideRight, titleWidth));

    const QRectF badge(titleLeft + titleWidth + 7, (height() - (bm.height() + 3)) / 2.0, badgeWidth, bm.height() + 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.07f));
    p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    p.setFont(badgeFont);
    p.setPen(qColor(Theme::textSecondary));
    p.drawText(badge, Qt::AlignCenter, digits);
}

// --- SkillsPanel -------------------------------------------------------------

SkillsPanel::SkillsPanel(RevealFolder reveal, std::string language, QWidget* parent)
    : QWidget(parent), reveal_(std::move(reveal)), language_(std::move(language)) {
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);

    auto* field = new QFrame(this);
    field->setObjectName(QStringLiteral("skillSearch"));
    // Tied to the object name because QLabel is a QFrame too, so a bare QFrame rule would also
    // paint the icon inside.
    field->setStyleSheet(QStringLiteral("QFrame#skillSearch{background:rgba(255,255,255,14);border-radius:9px;}"));
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(11, 8, 11, 8);
    row->setSpacing(7);
    row->addWidget(symbolLabel("magnifyingglass", 13, qColor(Theme::textSecondary), field));
    search_ = new QLineEdit(field);
    search_->setFrame(false);
    search_->setPlaceholderText(qs(L10n::t("config.searchSkill")));
    search_->setFont(pointFont(13.5));
    search_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;}")
                               .arg(qColor(Theme::textPrimary).name()));
    row->addWidget(search_, 1);
    clear_ = new QToolButton(field);
    clear_->setAutoRaise(true);
    clear_->setIcon(symbolIcon("xmark.circle.fill", qColor(Theme::textSecondary)));
    clear_->setIconSize(QSize(13, 13));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    clear_->hide();
    row->addWidget(clear_);
    body_->addWidget(field);

    connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
    // clear() emits textChanged, which does the redraw.
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });
    // Needs body_, search_ and clear_, so it comes last.
    redraw();
}

void SkillsPanel::setSkills(std::vector<InstalledSkill> skills) {
    skills_ = std::move(skills);
    // Built from the stored list, as the parameter has been moved from by now. The query and the
    // folding are left as they are, so a reload keeps the user's view.
    index_ = SkillFilter::Index(skills_, language_);
    redraw();
}

QString SkillsPanel::query() const { return search_->text(); }

std::vector<SkillGroupHeader*> SkillsPanel::groupHeaders() const {
    std::vector<SkillGroupHeader*> out;
    if (groupsBox_ == nullptr) return out;
    // Only the current box is searched, so blocks waiting for deletion are not returned.
    for (auto* header : groupsBox_->findChildren<SkillGroupHeader*>()) out.push_back(header);
    return out;
}

std::vector<SkillRow*> SkillsPanel::rows() const {
    std::vector<SkillRow*> out;
    if (groupsBox_ == nullptr) return out;
    for (auto* row : groupsBox_->findChildren<SkillRow*>()) out.push_back(row);
    return out;
}

void SkillsPanel::redraw() {
    const std::string query = search_->text().toStdString();
    clear_->setVisible(!query.empty());

    // The old blocks may hold the header being clicked: they go after the
    // click has been handled.
    for (QWidget* old : {static_cast<QWidget*>(emptyLine_), groupsBox_}) {
        // Both are null on the first call, and emptyLine_ whenever no line was needed.
        if (old == nullptr) continue;
        // deleteLater acts once control is back in the event loop; until then the old block must
        // be out of sight and out of the layout, or it would show beside the new one.
        old->hide();
        body_->removeWidget(old);
        old->deleteLater();
    }
    emptyLine_ = nullptr;
    groupsBox_ = nullptr;

    // Positions in skills_, not copies; the two counts then tell an empty list from a search
    // without a match.
    const std::vector<std::size_t> passing = index_.matches(query);
    switch (SkillFilter::emptyLine(skills_.size(), passing.size())) {
    case SkillFilter::EmptyLine::noSkills:
        emptyLine_ = plainLabel(qs(L10n::t("config.noSkills")), 13, qColor(Theme::textSecondary), false, this);
        break;
    case SkillFilter::EmptyLine::noResults:
        emptyLine_ = plainLabel(qs(formatText(L10n::t("config.noResults"), {query})), 13, qColor(Theme::textSecondary),
                                false, this);
        break;
    case SkillFilter::EmptyLine::none: break;
    }
    if (emptyLine_ != nullptr) {
        emptyLine_->setWordWrap(true);
        body_->addWidget(emptyLine_);
    }

    groupsBox_ = new QWidget(this);
    auto* blocks = new QVBoxLayout(groupsBox_);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(8);
    for (const SkillFilter::Group& group : SkillFilter::groups(skills_, passing)) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        const bool unfolded = SkillFilter::isUnfolded(group.group, query, expanded_);
        // Groups with a title key get a translated heading, the others show their own name.
        // Folding goes by group.group, so it does not depend on the language.
        const auto key = SkillFilter::titleKey(group.group);
        // The badge counts the skills that passed the query, folded or not.
        auto* header = new SkillGroupHeader(qs(group.group), qs(key ? L10n::t(*key) : group.group), group.skills.size(),
                                            unfolded, groupsBox_);
        // While searching every group is open and its header does nothing.
        header->setEnabled(query.empty());
        // Copied for the handler, which runs after this loop's group is gone.
        const std::string text = group.group;
        connect(header, &SkillGroupHeader::clicked, this, [this, text] {
            // Checked against the live text, so a click during a search leaves expanded_ alone.
            if (!search_->text().isEmpty()) return;
            SkillFilter::toggle(expanded_, text);
            redraw();
        });
        block->addWidget(header);
        if (unfolded) {
            auto* list = new QVBoxLayout;
            list->setContentsMargins(14, 0, 0, 0);
            list->setSpacing(4);
            // Each row takes its own copy, so it stays valid when setSkills replaces the list.
            for (std::size_t at : group.skills) list->addWidget(new SkillRow(skills_[at], reveal_, groupsBox_));
            block->addLayout(list);
        }
        blocks->addLayout(block);
    }
    body_->addWidget(groupsBox_);
}

}  // namespace orvane
