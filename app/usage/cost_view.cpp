/*
 * Builds the cost panel as a tree of widgets that is thrown away and built anew whenever the
 * figures change, so no widget is ever updated in place. A signal from the service leads straight
 * to a rebuild, while store signals pass through a text signature that filters out changes the
 * panel does not show. Each rebuild picks either the dashboard, put together from cards that read
 * the service's summary, or a waiting page. The small helpers at the top make the nested layouts
 * and format amounts in the current interface language.
 */
#include "app/usage/cost_view.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "app/usage/cost_cards.hpp"
#include "app/usage/cost_service.hpp"
#include "core/activity/usage/cost_panel.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

// Asked anew for each text, so a rebuild after a change of language formats its numbers for the
// new one.
std::string uiLocale() { return std::string(localeIdentifier(L10n::language())); }
QString amount(double value) { return qs(AgentCost::format(value, uiLocale())); }

// The count is shortened first and then placed into the translated sentence, which lets each
// language put it where it belongs.
QString tokensText(const TokenUsage& u) {
    const std::string compact = formatCompactCount(u.total(), uiLocale());
    return qs(formatText(L10n::t("cost.models.tokens"), {compact}));
}

// Outside text in a tooltip: escaped, so a path cannot become markup.
QString plainToolTip(const std::string& text) {
    return QStringLiteral("<span style=\"white-space:pre\">") + qs(text).toHtmlEscaped() + QStringLiteral("</span>");
}

// The widget's layout is always a QVBoxLayout; callers rely on that when they static_cast layout()
// to reach addLayout-style calls and margins that a plain QLayout does not offer.
QWidget* stack(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// Adds a widget of its own for the line and returns that widget's layout. Callers reach the widget
// through parentWidget(), for instance to name it. Labels made with another parent move under it
// when they are added, since a Qt layout reparents what it is given.
QHBoxLayout* row(QWidget* parent, QVBoxLayout* into, int spacing) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    into->addWidget(w);
    return layout;
}

// Hands the same label back so that the call can wrap costLabel() inside an addWidget().
QLabel* wrapping(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The order in the column matters: the header comes first and the stretch after it, so that
// rebuild() can insert the body at index 1, between the two. The store and the service are held by
// reference and must outlive the view.
CostView::CostView(AppStore& store, CostService::Service& service, QWidget* parent)
    : ScrollingPanel(kMaxWidth, parent), store_(store), service_(service) {
    setObjectName(QStringLiteral("costView"));
    column()->addWidget(new PanelHeader(store, localized("cost.title"), localized("cost.subtitle"), this));
    // Spare height goes below the content, not between its parts.
    column()->addStretch(1);
    // Taken before the first build, so a store signal that changes nothing visible already finds a
    // signature to match.
    signature_ = storeSignature();
    rebuild();
    // Not filtered: a single refresh emits this at its start, after the prices and at its end, and
    // the body is rebuilt each time.
    connect(&service_, &CostService::Service::changed, this, &CostView::rebuild);
    connect(&store_, &AppStore::projectsChanged, this, &CostView::storeChanged);
    connect(&store_, &AppStore::sessionChanged, this, &CostView::storeChanged);
}

// Only the first show event of a view asks for a refresh; later ones, such as after the window was
// minimised, keep what is there. The flag is set before the call because refresh() emits changed()
// at once, and the rebuild then runs inside this handler.
void CostView::showEvent(QShowEvent* event) {
    ScrollingPanel::showEvent(event);
    if (refreshed_) return;
    refreshed_ = true;
    service_.refresh();
}

// Fields end in character 0 and entries in character 1, so text cannot slide from one field to the
// next unnoticed: name "ab" with path "c" differs from name "a" with path "bc". Anything new that
// the panel takes from the store must be added here, or a change of it will not show until the
// next rebuild.
QString CostView::storeSignature() const {
    // What the panel reads of the store: project names, paths and colours,
    // the sessions' own names and transcripts.
    QString s;
    for (const Project& p : store_.projects()) {
        const Color c = color(p);
        s += qs(p.name) + QChar(0) + qs(p.path) + QChar(0) + QString::number(c.red) + QString::number(c.green) +
             QString::number(c.blue) + QChar(1);
    }
    for (const SessionController* session : store_.sessions()) {
        s += qs(session->userTitle()) + QChar(0) + qs(session->transcriptPath().value_or("")) + QChar(1);
    }
    return s;
}

// A needless rebuild would cost more than time: it destroys the widgets, and with them a text
// selection in a session title or an open tooltip's owner.
void CostView::storeChanged() {
    QString now = storeSignature();
    if (now == signature_) return;
    signature_ = std::move(now);
    rebuild();
}

// On the first call body_ is null and the delete does nothing. Later, deleting the widget also
// takes it out of the column's layout, so index 1 is again the place right after the header. The
// delete comes first so that two bodies are never in the column together.
void CostView::rebuild() {
    delete body_;
    const CostPanel::State state = CostPanel::state(service_.summary(), service_.indexing());
    // Any state but the dashboard goes to the waiting page, which shows progress when indexing and
    // the empty text otherwise.
    body_ = state == CostPanel::State::dashboard ? buildDashboard() : buildWaiting(state == CostPanel::State::indexing);
    column()->insertWidget(1, body_);
}

// Reads the summary as it stands and connects nothing, so the cards stay correct only until the
// next rebuild. The cards come in a fixed order, and the notes follow at the end.
QWidget* CostView::buildDashboard() {
    QWidget* body = stack(this, kSpacing);
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    body->setObjectName(QStringLiteral("costDashboard"));
    layout->addWidget(buildHero());
    layout->addWidget(buildDisclaimer());
    layout->addWidget(buildProjects());
    layout->addWidget(buildModels());
    layout->addWidget(buildSessions());
    layout->addWidget(buildProjection());
    // At most one of the two price notes appears. A missing table wins, as the note on single
    // models without a price would add nothing to it.
    if (service_.pricingMissing()) {
        layout->addWidget(buildNote("wifi.slash", qColor(Theme::red), localized("cost.pricing.missing")));
    } else if (!service_.summary().unpricedModels.empty()) {
        layout->addWidget(buildNote("questionmark.circle", qColor(Theme::amber), localized("cost.unpriced.body")));
    }
    layout->addWidget(buildNote("lock.shield", qColor(Theme::textSecondary), localized("cost.local")));
    return body;
}

// The week's total with its caption and the change against last week on one line, and the four
// token classes as chips on the line below.
QWidget* CostView::buildHero() {
    const CostService::CostSummary& s = service_.summary();
    auto* card = new CostBox(14, qColor(Theme::cardFill), qColor(Theme::hairline), this);
    card->setObjectName(QStringLiteral("costHero"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);

    QHBoxLayout* top = row(card, layout, 14);
    // Qt 6.4 has neither a rounded design nor tabular digits: the general font.
    auto* total = costLabel(amount(s.week.total()), pointFont(44, QFont::Bold), qColor(Theme::accent), card);
    total->setObjectName(QStringLiteral("costTotal"));
    top->addWidget(total, 0, Qt::AlignBottom);
    // The caption sits in a stack of its own, so another line could join it without touching the
    // row; both it and the total align to the bottom, which keeps the small text at the foot of
    // the large figure.
    QWidget* caption = stack(card, 2);
    caption->layout()->addWidget(costLabel(localized("cost.hero.label"), pointFont(14, QFont::DemiBold), qColor(Theme::textPrimary), caption));
    top->addWidget(caption, 0, Qt::AlignBottom);
    // Takes up the free width, so the pill ends at the right edge of the card.
    top->addStretch();
    // No value means there is no change to state, and the row then ends without a pill.
    if (const auto delta = formatWeekDelta(s.week.total(), s.previousWeek.total(), uiLocale())) {
        auto* pill = new CostDeltaPill(qs(delta->percent), delta->up, card);
        pill->setObjectName(QStringLiteral("costPill"));
        top->addWidget(pill, 0, Qt::AlignVCenter);
    }

    QHBoxLayout* chips = row(card, layout, 10);
    chips->addWidget(new CostChip(amount(s.week.input), localized("cost.part.input"), card));
    chips->addWidget(new CostChip(amount(s.week.output), localized("cost.part.output"), card));
    chips->addWidget(new CostChip(amount(s.week.cacheRead), localized("cost.part.cacheRead"), card));
    chips->addWidget(new CostChip(amount(s.week.cacheWrite), localized("cost.part.cacheWrite"), card));
    chips->addStretch();
    return card;
}

// Fill and border are the same amber at 9 % and 35 % opacity, so the card's background shows
// through both.
QWidget* CostView::buildDisclaimer() {
    const QColor amber = qColor(Theme::amber);
    QColor fill = amber, stroke = amber;
    fill.setAlphaF(0.09f);
    stroke.setAlphaF(0.35f);
    auto* card = new CostBox(12, fill, stroke, this);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(11);
    layout->addWidget(symbolLabel("exclamationmark.circle.fill", 16, amber, card), 0, Qt::AlignTop);
    QWidget* text = stack(card, 3);
    text->layout()->addWidget(
        costLabel(localized("cost.disclaimer.title"), pointFont(13, QFont::DemiBold), qColor(Theme::textPrimary), text));
    text->layout()->addWidget(
        wrapping(costLabel(localized("cost.disclaimer.body"), pointFont(12), qColor(Theme::textSecondary), text)));
    // The stretch of 1 gives the text all width beside the symbol, which is what its word wrap
    // works against.
    layout->addWidget(text, 1);
    return card;
}

// The list is drawn in the order the summary gives it. The rows widget starts without a parent and
// is handed to the card at the end, so an early return in between would leak it.
QWidget* CostView::buildProjects() {
    const auto& projects = service_.summary().projects;
    QWidget* rows = stack(nullptr, 9);
    auto* layout = static_cast<QVBoxLayout*>(rows->layout());
    // The first slice sets the scale for the bars. The check is needed because front() on an empty
    // vector is undefined.
    const double first = projects.empty() ? 0 : projects.front().cost;
    for (std::size_t i = 0; i < projects.size() && i < CostPanel::projectRows; ++i) {
        const CostService::CostSlice& slice = projects[i];
        // The store may not know the folder a cost belongs to. Then the pointer is null, the
        // slice's own label stands in for the project name, and the bar takes the neutral text
        // colour.
        const Project* project = CostPanel::matchingProject(store_.projects(), slice.key);
        QHBoxLayout* line = row(rows, layout, 11);
        line->parentWidget()->setObjectName(QStringLiteral("costProjectRow"));
        auto* name = costElidedLabel(qs(project != nullptr ? project->name : slice.label), Qt::ElideMiddle,
                                 pointFont(12.5, QFont::Medium), qColor(Theme::textPrimary), rows);
        // A fixed width starts the bars of all rows at the same x; longer names are cut in the
        // middle, and the tooltip gives the full key.
        name->setFixedWidth(150);
        name->setToolTip(plainToolTip(slice.key));
        line->addWidget(name);
        line->addWidget(new CostShareBar(CostPanel::barWidth(slice.cost, first),
                                     project != nullptr ? qColor(color(*project)) : qColor(Theme::textSecondary), rows));
        line->addSpacing(6);
        line->addStretch();
        line->addWidget(costLabel(amount(slice.cost), pointFont(12.5, QFont::DemiBold, FontFace::monospaced), qColor(Theme::textPrimary), rows));
    }
    // Gets the same limit as the loop above, so the closing line accounts for just the projects
    // that got no row. The two must change together.
    const CostPanel::Rest rest = CostPanel::rest(projects, CostPanel::projectRows);
    if (rest.count > 0) {
        QHBoxLayout* line = row(rows, layout, 6);
        line->parentWidget()->setObjectName(QStringLiteral("costProjectsMore"));
        line->addWidget(costLabel(qs(formatText(L10n::t("cost.projects.more"), {rest.count})), pointFont(12),
                                  qColor(Theme::textSecondary), rows));
        line->addStretch();
        line->addWidget(costLabel(amount(rest.cost), pointFont(12, QFont::Medium, FontFace::monospaced), qColor(Theme::textSecondary), rows));
    }
    return new CostCard(localized("cost.projects.title"), rows, this);
}

// Follows the project list in its limit and its parentless rows widget, but has no closing line
// for models past the limit.
QWidget* CostView::buildModels() {
    const auto& models = service_.summary().models;
    QWidget* rows = stack(nullptr, 9);
    auto* layout = static_cast<QVBoxLayout*>(rows->layout());
    for (std::size_t i = 0; i < models.size() && i < CostPanel::modelRows; ++i) {
        const CostService::CostSlice& slice = models[i];
        QHBoxLayout* line = row(rows, layout, 11);
        line->parentWidget()->setObjectName(QStringLiteral("costModelRow"));
        auto* name =
            costElidedLabel(qs(slice.label), Qt::ElideMiddle, pointFont(12, QFont::Normal, FontFace::monospaced), qColor(Theme::textPrimary), rows);
        line->addWidget(name, 1);
        line->addSpacing(8);
        line->addWidget(costLabel(tokensText(slice.usage), pointFont(11.5), qColor(Theme::textSecondary), rows));
        // A model without a price shows a notice in amber in place of an amount, because a
        // formatted cost would look like a real figure. The object name below tells the two cases
        // apart.
        QLabel* value = slice.priced ? costLabel(amount(slice.cost), pointFont(12.5, QFont::DemiBold, FontFace::monospaced),
                                                 qColor(Theme::textPrimary), rows)
                                     : costLabel(localized("cost.models.noPrice"), pointFont(12.5, QFont::DemiBold, FontFace::monospaced),
                                                 qColor(Theme::amber), rows);
        value->setObjectName(slice.priced ? QStringLiteral("costAmount") : QStringLiteral("costNoPrice"));
        // With a shared minimum width and right alignment, the amounts of all rows end at one edge
        // and the token counts line up before them. A longer text can still widen its label.
        value->setMinimumWidth(92);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
    }
    return new CostCard(localized("cost.models.title"), rows, this);
}

// Titles given by the user come from the sessions open in the store and are looked up by the
// slice's key. A session that is not open, or has no title there, falls back to the label from the
// summary.
QWidget* CostView::buildSessions() {
    const auto& sessions = service_.summary().sessions;
    std::vector<CostPanel::LiveSession> live;
    for (const SessionController* s : store_.sessions()) live.push_back({s->userTitle(), s->transcriptPath()});
    const std::map<std::string, std::string> titles = CostPanel::userTitles(live);

    QWidget* rows = stack(nullptr, 9);
    auto* layout = static_cast<QVBoxLayout*>(rows->layout());
    for (std::size_t i = 0; i < sessions.size() && i < CostPanel::sessionRows; ++i) {
        const CostService::CostSlice& slice = sessions[i];
        QHBoxLayout* line = row(rows, layout, 9);
        line->parentWidget()->setObjectName(QStringLiteral("costSessionRow"));
        // A slice without a kind, or with one that SessionKind does not know, gets a dot in the
        // neutral colour.
        const auto kind = slice.kind ? fromRawValue<SessionKind>(*slice.kind) : std::nullopt;
        line->addWidget(new CostDot(7, kind ? qColor(color(*kind)) : qColor(Theme::textSecondary), rows));

        const auto own = titles.find(slice.key);
        // Both arms are existing strings, so this reference copies nothing; it points into titles
        // or the summary, and both outlive the loop.
        const std::string& title = own != titles.end() ? own->second : slice.label;
        QWidget* text = stack(rows, 1);
        // Set on the stack that holds both lines, so it appears over the title and the detail
        // alike.
        text->setToolTip(plainToolTip(slice.key));
        auto* titleLabel =
            costElidedLabel(qs(title), Qt::ElideRight, pointFont(12.5, QFont::Medium), qColor(Theme::textPrimary), text);
        titleLabel->setObjectName(QStringLiteral("costSessionTitle"));
        titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->layout()->addWidget(titleLabel);
        // Skips a second line that would repeat the first. With the detail "Fix parser", the title
        // "Fix parser" gives one line, while the title "Parser work" gives two.
        if (slice.detail && *slice.detail != title) {
            auto* detail =
                costElidedLabel(qs(*slice.detail), Qt::ElideRight, pointFont(10.5), qColor(Theme::textSecondary), text);
            detail->setObjectName(QStringLiteral("costSessionDetail"));
            text->layout()->addWidget(detail);
        }
        line->addWidget(text, 1);
        line->addSpacing(8);
        line->addWidget(costLabel(tokensText(slice.usage), pointFont(11.5), qColor(Theme::textSecondary), rows));
        QLabel* value =
            costLabel(amount(slice.cost), pointFont(12.5, QFont::DemiBold, FontFace::monospaced), qColor(Theme::textPrimary), rows);
        value->setMinimumWidth(92);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
    }
    // As with the projects, the limit must be the one the loop used. This line goes straight into
    // the stack, since it has no amount to set at the right.
    const CostPanel::Rest rest = CostPanel::rest(sessions, CostPanel::sessionRows);
    if (rest.count > 0) {
        QLabel* more = costLabel(qs(L10n::plural("cost.sessions.more", rest.count)), pointFont(12),
                                 qColor(Theme::textSecondary), rows);
        more->setObjectName(QStringLiteral("costSessionsMore"));
        layout->addWidget(more);
    }
    return new CostCard(localized("cost.sessions.title"), rows, this);
}

// The projection is optional. Without a value the card stays in place and says that the figure is
// pending, so the page keeps its shape.
QWidget* CostView::buildProjection() {
    const auto projected = service_.summary().projectedMonthly;
    QWidget* content = stack(nullptr, 5);
    if (!projected) {
        content->layout()->addWidget(
            wrapping(costLabel(localized("cost.projection.pending"), pointFont(12), qColor(Theme::textSecondary), content)));
    } else {
        auto* value = costLabel(amount(*projected), pointFont(26, QFont::Bold), qColor(Theme::textPrimary), content);
        value->setObjectName(QStringLiteral("costProjected"));
        content->layout()->addWidget(value);
        content->layout()->addWidget(
            wrapping(costLabel(localized("cost.projection.body"), pointFont(12), qColor(Theme::textSecondary), content)));
    }
    return new CostCard(localized("cost.projection.title"), content, this);
}

// The symbol aligns to the top so that it stays beside the first line when the text wraps. Each
// note bears the same object name, so a search by that name can find several.
QWidget* CostView::buildNote(std::string_view symbol, const QColor& color, const QString& text) {
    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("costNote"));
    auto* layout = new QHBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(symbol, 13, color, note), 0, Qt::AlignTop);
    layout->addWidget(wrapping(costLabel(text, pointFont(11.5), qColor(Theme::textSecondary), note)), 1);
    return note;
}

// One layout serves both waiting pages; the flag picks the object name, the upper item and the two
// texts.
QWidget* CostView::buildWaiting(bool indexing) {
    QWidget* body = stack(this, 12);
    body->setObjectName(indexing ? QStringLiteral("costIndexing") : QStringLiteral("costEmpty"));
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    // Replaces the zero margins that stack() has set, giving the page space above and below.
    layout->setContentsMargins(0, 70, 0, 70);
    if (indexing) {
        auto* progress = new QProgressBar(body);
        // An equal minimum and maximum of 0 makes Qt draw a busy indicator, as the scan reports no
        // progress to show.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 6);
        layout->addWidget(progress, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(symbolLabel("dollarsign.circle", 40, qColor(Theme::textSecondary), body), 0, Qt::AlignHCenter);
    }
    auto* title = costLabel(localized(indexing ? "cost.indexing.title" : "cost.empty.title"), pointFont(15, QFont::Medium),
                            qColor(Theme::textPrimary), body);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* text = wrapping(costLabel(localized(indexing ? "cost.indexing.body" : "cost.empty.body"), pointFont(13),
                                    qColor(Theme::textSecondary), body));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    return body;
}

}  // namespace orvane
