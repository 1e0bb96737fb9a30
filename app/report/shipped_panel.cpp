/*
 * Lays out the weekly report as a scrolling column: a lasting header with the week switcher and
 * the share button, and below it one body that is replaced as a whole. A change in the service
 * updates the header and then the body, a change in the store the body alone. rebuildBody compares
 * a signature string with the last one and, when they differ, builds the report's sections, the
 * indexing card or the empty card. The section builders read the service's report without checking
 * for it, so they may run only while hasActivity() holds. Showing the panel asks the service for a
 * refresh.
 */
#include "app/report/shipped_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/report/report_widgets.hpp"
#include "app/report/shipped_service.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/activity/weekly/shipped_persona.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_formats.hpp"
#include "core/report/report_view_rules.hpp"
#include "core/report/shipped_story.hpp"

namespace orvane {
namespace {

using ReportPainting::Face;
using ReportWidgets::label;

// Projects beyond this many are summed up in one closing line that gives their number.
constexpr std::size_t kProjectRows = 6;

QString t(std::string_view key) { return qs(L10n::t(key)); }
// Asked anew on each call, so whatever is built after a change of language uses the new one.
std::string_view uiLocale() { return localeIdentifier(L10n::language()); }
QString duration(double seconds) { return qs(ShippedView::durationText(seconds, uiLocale())); }

// The caller still has to place the returned widget in a layout; `layout`, when given, receives
// the column to fill. Margins are zero so that spacing alone separates the items.
QWidget* stack(QWidget* parent, int spacing, QVBoxLayout** layout = nullptr) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    if (layout != nullptr) *layout = l;
    return w;
}

// Unlike stack, adds its widget to `into` at once and returns the inner layout, so rows appear in
// the order of the calls. Labels made with the card as parent move to the row's widget when they
// are added to this layout.
QHBoxLayout* row(QWidget* parent, QVBoxLayout* into, int spacing) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    into->addWidget(w);
    return l;
}

QToolButton* chevron(std::string_view symbol, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(20, 20);
    b->setIconSize(QSize(10, 10));
    b->setCursor(Qt::PointingHandCursor);
    QIcon icon;
    icon.addPixmap(symbolPixmap(symbol, 10, qColor(Theme::textPrimary), 2.0), QIcon::Normal);
    // Given explicitly, because Qt would otherwise derive its own greyed picture from the normal
    // one.
    icon.addPixmap(symbolPixmap(symbol, 10, withOpacity(Theme::textSecondary, 0.4), 2.0), QIcon::Disabled);
    b->setIcon(icon);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return b;
}

}  // namespace

ShippedPanel::ShippedPanel(AppStore& store, ShippedService::Service& service, SharePopoverButton::Options shareOptions,
                         QWidget* parent)
    : ScrollingPanel(kMaxWidth, parent), store_(store), service_(service) {
    setObjectName(QStringLiteral("shippedView"));
    column()->setSpacing(18);
    // The feature's name, the same in every language.
    auto* header = new PanelHeader(store, QStringLiteral("Shipped"), t("shipped.subtitle"), this);

    auto* switcher = new ReportWidgets::Box(-1, QColor(255, 255, 255, 13), qColor(Theme::hairline), header);
    switcher->setObjectName(QStringLiteral("weekSwitcher"));
    switcher->setFixedHeight(28);
    auto* switcherRow = new QHBoxLayout(switcher);
    switcherRow->setContentsMargins(6, 0, 6, 0);
    switcherRow->setSpacing(2);
    previous_ = chevron("chevron.left", switcher);
    previous_->setObjectName(QStringLiteral("previousWeek"));
    weekLabel_ = label({}, 12.5, QFont::DemiBold, qColor(Theme::textPrimary), switcher);
    weekLabel_->setAlignment(Qt::AlignCenter);
    // Keeps the arrows from shifting between weeks while the text fits into 104 px; a longer range
    // can still widen the label.
    weekLabel_->setMinimumWidth(104);
    next_ = chevron("chevron.right", switcher);
    next_->setObjectName(QStringLiteral("nextWeek"));
    switcherRow->addWidget(previous_);
    switcherRow->addWidget(weekLabel_);
    switcherRow->addWidget(next_);
    // A click only moves the service's offset, where 0 is the latest week and -1 the one before.
    // The label, the arrows and the body are brought up to date in serviceChanged, not here.
    connect(previous_, &QToolButton::clicked, this, [this] { service_.setWeekOffset(service_.weekOffset() - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { service_.setWeekOffset(service_.weekOffset() + 1); });
    header->addTrailing(switcher);

    share_ = new SharePopoverButton(service_, std::move(shareOptions), header);
    header->addTrailing(share_);
    column()->addWidget(header);
    // Takes the free height below the body. rebuildBody inserts the body at index 1, between the
    // header and this stretch, which keeps the content at the top.
    column()->addStretch(1);

    connect(&service_, &ShippedService::Service::changed, this, &ShippedPanel::serviceChanged);
    connect(&store_, &AppStore::projectsChanged, this, &ShippedPanel::storeChanged);
    // Fills the label, the arrow states and the first body. It has to come last, since syncHeader
    // uses the switcher's widgets and the share button.
    serviceChanged();
}

// False both without a report and for a report of a week in which nothing happened; the body then
// shows the indexing or the empty card.
bool ShippedPanel::hasActivity() const {
    const std::optional<ShippedReport>& report = service_.report();
    return report && report->hasActivity();
}

void ShippedPanel::showEvent(QShowEvent* event) {
    ScrollingPanel::showEvent(event);
    // The service runs one refresh at a time; a second asks nothing new.
    std::vector<std::string> paths;
    // The paths go over as a list of their own, so a later change to the store's projects does not
    // reach a refresh already asked for.
    for (const Project& p : store_.projects()) paths.push_back(p.path);
    service_.refresh(std::move(paths));
}

void ShippedPanel::serviceChanged() {
    syncHeader();
    rebuildBody();
}

// syncHeader reads nothing from the store, so checking the body is enough.
void ShippedPanel::storeChanged() { rebuildBody(); }

void ShippedPanel::syncHeader() {
    const std::int64_t offset = service_.weekOffset();
    // The earliest week the arrow reaches is -4: at -3 it is still enabled, and the click that
    // leads to -4 disables it. With the current week that makes five.
    previous_->setEnabled(offset >= -3);
    next_->setEnabled(offset < 0);
    const std::optional<ShippedReport>& report = service_.report();
    // The weeks are the service's, cut in its zone.
    const TimeZone zone = service_.timeZone();
    // From two weeks back the label shows the dates of the report itself. Offsets 0 and -1, and
    // older weeks that have no report yet, get their label from the offset and the present time.
    const std::string text = offset <= -2 && report ? formatWeekRange(report->weekStart, zone, uiLocale())
                                                    : formatWeekLabel(offset, now(), zone, L10n::language());
    weekLabel_->setText(qs(text));
    // The button goes with the report's sections: on the indexing and empty cards there is nothing
    // to share.
    share_->setVisible(hasActivity());
}

// Condenses what the body depends on into one string, which rebuildBody compares with the last. A
// value that is shown but left out here would not cause a rebuild when it alone changes, so a new
// section needs its inputs added.
QString ShippedPanel::bodySignature() const {
    // What the body shows: the state, the report and the store's projects.
    QString s = hasActivity() ? QStringLiteral("report") : service_.indexing() ? QStringLiteral("indexing")
                                                                               : QStringLiteral("empty");
    // The two cards without a report are told apart by the state's name alone, and the dereference
    // below needs a report.
    if (!hasActivity()) return s;
    const ShippedReport& r = *service_.report();
    // The QChar(1) marks keep neighbouring numbers apart: 12 followed by 3 would otherwise read
    // the same as 1 followed by 23.
    s += QString::number(secondsSince1970(r.weekStart)) + QChar(1) + QString::number(r.agentSeconds) + QChar(1) +
         QString::number(r.wallClockSeconds) + QChar(1) + QString::number(r.prompts) + QChar(1) +
         QString::number(r.git.commits) + QChar(1) + QString::number(service_.streakDays()) +
         QString::number(service_.isPersonalBest()) + QString::number(r.projects.size());
    // Just the commits count here, as the badge on a project's row shows nothing else of these
    // stats.
    for (const auto& [path, git] : service_.gitByProject()) s += qs(path) + QString::number(git.commits);
    // The previous week's total decides the comparison pill in the hero card, so its late arrival
    // has to cause a rebuild.
    if (service_.previousReport()) s += QString::number(service_.previousReport()->agentSeconds);
    for (const auto& slice : r.projects) s += qs(slice.cwd) + QString::number(slice.seconds);
    for (const auto& day : r.heatmap) {
        // Six significant digits: 1234.5678 is written as 1234.57, so a difference below that does
        // not rebuild the body.
        for (double cell : day) s += QString::number(cell, 'g', 6) + QChar(2);
    }
    for (const Project& p : store_.projects()) {
        // The colour counts because a row's swatch and bar are painted in it; recolouring a
        // project therefore rebuilds the rows.
        const Color c = color(p);
        s += qs(p.name) + QChar(0) + qs(p.path) + QString::number(c.red) + QString::number(c.green) +
             QString::number(c.blue);
    }
    // Texts are fetched while the sections are built, so after a change of language the same
    // numbers still need new widgets.
    s += QString::number(static_cast<int>(L10n::language()));
    return s;
}

void ShippedPanel::rebuildBody() {
    QString signature = bodySignature();
    // The null check lets the first call through. Later calls with an equal signature keep the
    // widgets, which spares the layout work and the flicker of replacing them.
    if (body_ != nullptr && signature == signature_) return;
    signature_ = std::move(signature);
    // Deleting a widget also takes it out of its layout, so the old and the new body never share
    // the column. On the first call the pointer is null and this does nothing. Until the next
    // statement body_ points to a deleted widget and must not be used.
    delete body_;
    // The same order of choices as in bodySignature: a report with activity wins even while
    // indexing goes on. The two have to stay in step, or a change of state would not swap the
    // card.
    body_ = hasActivity() ? buildSections() : service_.indexing() ? buildIndexing() : buildEmpty();
    column()->insertWidget(1, body_);
}

QWidget* ShippedPanel::buildSections() {
    QVBoxLayout* layout = nullptr;
    QWidget* body = stack(this, 18, &layout);
    body->setObjectName(QStringLiteral("shippedSections"));
    layout->addWidget(buildHero());
    layout->addWidget(buildGit());
    layout->addWidget(buildHeatmap());
    // Null when the week has no moments. Leaving the card out altogether also saves the 18 px gap
    // that an empty widget would still take up.
    if (QWidget* moments = buildMoments()) layout->addWidget(moments);
    layout->addWidget(buildIdentity());
    layout->addWidget(buildProjects());
    layout->addWidget(buildMethodology());
    return body;
}

// Top to bottom: the agents' time with its comparison, then either the time saved or a line in
// workdays, the four counts and, with several kinds of agent, the time of each.
QWidget* ShippedPanel::buildHero() {
    const ShippedReport& r = *service_.report();
    const std::string_view locale = uiLocale();
    auto* card = new ReportWidgets::ReportCard(16, true, this);
    card->setObjectName(QStringLiteral("heroCard"));
    QVBoxLayout* content = card->content();

    QHBoxLayout* agentRow = row(card, content, 14);
    QLabel* agent = label(duration(r.agentSeconds), 44, QFont::Bold, qColor(Theme::accent), card);
    agent->setObjectName(QStringLiteral("agentTime"));
    agentRow->addWidget(agent, 0, Qt::AlignBottom);
    QVBoxLayout* caption = nullptr;
    QWidget* captionColumn = stack(card, 2, &caption);
    caption->addWidget(label(t("shipped.hero.label"), 14, QFont::DemiBold, qColor(Theme::textPrimary), captionColumn));
    // A wall-clock time of a minute or less is left out, and the caption stands alone.
    if (r.wallClockSeconds > 60) {
        QLabel* wall = label(qs(formatText(L10n::t("shipped.hero.wall"), {ShippedView::durationText(r.wallClockSeconds, locale)})),
                             12, QFont::Normal, qColor(Theme::textSecondary), captionColumn);
        wall->setObjectName(QStringLiteral("wallClock"));
        caption->addWidget(wall);
    }
    agentRow->addWidget(captionColumn, 0, Qt::AlignBottom);
    agentRow->addStretch(1);
    // Without a previous report the comparison gets no base value; whether a pill appears is then
    // up to formatWeekDelta, and no result means no pill.
    const std::optional<double> previous =
        service_.previousReport() ? std::optional<double>(service_.previousReport()->agentSeconds) : std::nullopt;
    if (const std::optional<WeekDelta> delta = formatWeekDelta(r.agentSeconds, previous, locale)) {
        agentRow->addWidget(ReportWidgets::deltaPill(*delta, card), 0, Qt::AlignVCenter);
    }

    // The saved time and the workdays line exclude each other: the second stands in only when the
    // report calls its saving not meaningful, and is itself left out when formatWorkdays has
    // nothing to say.
    if (r.savedTimeIsMeaningful()) {
        QVBoxLayout* saved = nullptr;
        QWidget* block = stack(card, 10, &saved);
        block->setObjectName(QStringLiteral("savedTime"));
        block->setContentsMargins(0, 2, 0, 0);
        QHBoxLayout* line = row(block, saved, 7);
        line->addWidget(label(QStringLiteral("+") + duration(r.savedSeconds()), 15, QFont::Bold, qColor(Theme::gold), block));
        line->addWidget(label(t("shipped.saved.label"), 12.5, QFont::Medium, qColor(Theme::textPrimary), block));
        if (const std::optional<std::string> m = formatParallelMultiplier(r, locale)) {
            line->addWidget(label(QStringLiteral("· ×") + qs(*m) + QLatin1Char(' ') + t("shipped.hero.multiplier"), 12.5,
                                  QFont::Normal, qColor(Theme::textSecondary), block));
        }
        // A peak of 1 means that no two sessions overlapped, so there is nothing to tell.
        if (r.maxConcurrency >= 2) {
            line->addWidget(label(qs(formatText(L10n::t("shipped.hero.peak"), {r.maxConcurrency})), 12.5, QFont::Normal,
                                  withOpacity(Theme::textSecondary, 0.7), block));
        }
        line->addStretch(1);
        saved->addWidget(new ReportWidgets::CompareBarView(r, {210, 11, 11.5, 82, false}, L10n::language(), block));
        content->addWidget(block);
    } else if (const std::optional<std::string> days = formatWorkdays(r.agentSeconds, locale)) {
        content->addWidget(label(qs(formatText(L10n::t("shipped.proof.workdays"), {*days})), 12.5, QFont::Normal,
                                 qColor(Theme::textSecondary), card));
    }

    QHBoxLayout* chips = row(card, content, 10);
    // Sessions are plain digits, prompts and tool calls are formatted for the locale, and the
    // token count is shortened to a compact form.
    chips->addWidget(ReportWidgets::statChip(QString::number(r.sessions), t("shipped.stat.sessions"), card));
    chips->addWidget(ReportWidgets::statChip(qs(formatInteger(r.prompts, locale)), t("shipped.stat.prompts"), card));
    chips->addWidget(ReportWidgets::statChip(qs(formatInteger(r.toolCalls, locale)), t("shipped.stat.toolCalls"), card));
    chips->addWidget(ReportWidgets::statChip(qs(formatCompactCount(r.outputTokens, locale)), t("shipped.stat.tokens"), card));

    // With a single kind the row would only repeat the total above. Entries are counted before the
    // loop drops unknown kinds.
    if (r.secondsByKind.size() >= 2) {
        QHBoxLayout* kinds = row(card, content, 14);
        for (const auto& [kind, seconds] : sortedBySeconds(r.secondsByKind)) {
            // The report stores kinds as text. One that SessionKind does not know has no icon to
            // show and is skipped.
            const std::optional<SessionKind> known = fromRawValue<SessionKind>(kind);
            if (!known) continue;
            auto* item = new QWidget(card);
            item->setObjectName(QStringLiteral("kind_") + qs(kind));
            auto* itemRow = new QHBoxLayout(item);
            itemRow->setContentsMargins(0, 0, 0, 0);
            itemRow->setSpacing(5);
            auto* icon = new QLabel(item);
            // Passes the panel's pixel ratio along, so that the icon can be drawn sharp on a dense
            // screen at 11 logical pixels.
            icon->setPixmap(BrandIcon::pixmap(*known, 11, devicePixelRatioF()));
            itemRow->addWidget(icon);
            itemRow->addWidget(label(duration(seconds), 11.5, QFont::DemiBold, qColor(Theme::textSecondary), item,
                                     Face::monospaced));
            kinds->addWidget(item);
        }
        kinds->addStretch(1);
    }
    return card;
}

// Without commits the card stays in its place with one explaining line; otherwise it shows the
// commits, the lines added and removed, and the agents' share if they have one.
QWidget* ShippedPanel::buildGit() {
    const ShippedGitStats& git = service_.report()->git;
    const std::string_view locale = uiLocale();
    auto* card = new ReportWidgets::ReportCard(12, false, this);
    card->setObjectName(QStringLiteral("gitCard"));
    QVBoxLayout* content = card->content();
    content->addWidget(ReportWidgets::sectionHeader("arrow.triangle.branch", t("shipped.git.title"), card));
    if (git.commits < 1) {
        content->addWidget(label(t("shipped.git.none"), 12.5, QFont::Normal, qColor(Theme::textSecondary), card));
        return card;
    }
    QHBoxLayout* numbers = row(card, content, 16);
    auto* count = new QWidget(card);
    auto* countRow = new QHBoxLayout(count);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(4);
    countRow->addWidget(label(QString::number(git.commits), 22, QFont::Bold, qColor(Theme::textPrimary), count,
                              Face::monospaced),
                        0, Qt::AlignBaseline);
    countRow->addWidget(label(qs(L10n::plural("shipped.git.commits", git.commits)), 12.5, QFont::Normal,
                              qColor(Theme::textSecondary), count),
                        0, Qt::AlignBaseline);
    numbers->addWidget(count);
    auto* lines = new QWidget(card);
    auto* linesRow = new QHBoxLayout(lines);
    linesRow->setContentsMargins(0, 0, 0, 0);
    linesRow->setSpacing(6);
    QLabel* added = label(QStringLiteral("+") + qs(formatInteger(git.insertions, locale)), 13.5, QFont::DemiBold,
                          qColor(Theme::green), lines, Face::monospaced);
    added->setObjectName(QStringLiteral("insertions"));
    // U+2212 is the true minus sign, which matches the plus of the label beside it better than a
    // hyphen.
    QLabel* removed = label(QStringLiteral("\u2212") + qs(formatInteger(git.deletions, locale)), 13.5, QFont::DemiBold,
                            qColor(Theme::red), lines, Face::monospaced);
    removed->setObjectName(QStringLiteral("deletions"));
    linesRow->addWidget(added);
    linesRow->addWidget(removed);
    numbers->addWidget(lines);
    numbers->addStretch(1);
    if (git.agentCommits >= 1) {
        // Copied out because the bar calls the function whenever it needs a width, long after this
        // method has returned; the `git` reference leads into a report that the service may have
        // replaced by then.
        const std::int64_t agents = git.agentCommits;
        const std::int64_t commits = git.commits;
        auto* bar = new ReportWidgets::RatioBar(5, QColor(255, 255, 255, 18), withOpacity(Theme::accent, 0.75),
                                                [agents, commits](double track) {
                                                    return ShippedView::agentShareWidth(agents, commits, track);
                                                },
                                                card);
        bar->setObjectName(QStringLiteral("agentShareBar"));
        content->addWidget(bar);
        // Written as a plain fraction: 3 agent commits out of 12 give "3/12" in the sentence.
        content->addWidget(label(qs(formatText(L10n::t("shipped.git.agentShare"),
                                               {std::to_string(agents) + "/" + std::to_string(commits)})),
                                 11.5, QFont::Normal, qColor(Theme::textSecondary), card));
    }
    return card;
}

QWidget* ShippedPanel::buildHeatmap() {
    auto* card = new ReportWidgets::ReportCard(12, false, this);
    card->setObjectName(QStringLiteral("heatmapCard"));
    card->content()->addWidget(ReportWidgets::sectionHeader("clock.fill", t("shipped.heatmap.title"), card));
    // The view gets grid and language once, at construction. Later values reach the screen through
    // a new card, which is why bodySignature covers every cell.
    card->content()->addWidget(new ReportWidgets::HeatmapView(service_.report()->heatmap, 21, 13, L10n::language(), card));
    return card;
}

// Returns null when the story finds no moment to tell, so the caller has to check before adding
// the card. The service's zone is passed on, so that times named in the texts agree with the way
// its weeks are cut.
QWidget* ShippedPanel::buildMoments() {
    const ShippedStory story{*service_.report(), service_.streakDays(), service_.isPersonalBest()};
    const std::vector<ShippedStory::Moment> moments = story.moments(L10n::language(), service_.timeZone());
    if (moments.empty()) return nullptr;
    auto* card = new ReportWidgets::ReportCard(12, false, this);
    card->setObjectName(QStringLiteral("momentsCard"));
    card->content()->addWidget(ReportWidgets::sectionHeader("sparkles", t("shipped.moments.title"), card));
    QVBoxLayout* list = nullptr;
    card->content()->addWidget(stack(card, 9, &list));
    for (const ShippedStory::Moment& moment : moments) {
        QHBoxLayout* line = row(card, list, 9);
        auto* icon = new ReportWidgets::SymbolView(moment.icon, 12, withOpacity(Theme::accent, 0.85), card);
        line->addWidget(icon);
        line->addWidget(label(qs(moment.text), 13, QFont::Normal, qColor(Theme::textPrimary), card));
        line->addStretch(1);
    }
    return card;
}

// Up to three cards: the persona, the streak and the personal best. Each has stretch 1, so those
// present share the width evenly, whichever they are.
QWidget* ShippedPanel::buildIdentity() {
    const ShippedReport& r = *service_.report();
    auto* identity = new QWidget(this);
    identity->setObjectName(QStringLiteral("identityRow"));
    auto* layout = new QHBoxLayout(identity);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (const std::optional<ShippedPersona> persona = ShippedWeek::persona(r)) {
        layout->addWidget(ReportWidgets::identityCard(
                              personaSymbol(*persona), qColor(Theme::accent),
                              t("shipped.persona." + std::string(rawValue(*persona))),
                              qs(ShippedView::personaDescription(*persona, r, L10n::language())), identity),
                          1);
    }
    // A streak starts at two days in a row; a single day gets no card.
    if (service_.streakDays() >= 2) {
        layout->addWidget(ReportWidgets::identityCard("flame.fill", qColor(Theme::amber),
                                                      qs(L10n::plural("shipped.streak", service_.streakDays())),
                                                      t("shipped.streak.desc"), identity),
                          1);
    }
    if (service_.isPersonalBest()) {
        layout->addWidget(ReportWidgets::identityCard("trophy.fill", qColor(Theme::gold), t("shipped.record"),
                                                      t("shipped.record.desc"), identity),
                          1);
    }
    return identity;
}

QWidget* ShippedPanel::buildProjects() {
    const ShippedReport& r = *service_.report();
    auto* card = new ReportWidgets::ReportCard(12, false, this);
    card->setObjectName(QStringLiteral("projectsCard"));
    QVBoxLayout* content = card->content();
    content->addWidget(ReportWidgets::sectionHeader("folder.fill", t("shipped.projects.title"), card));
    const std::vector<Project>& projects = store_.projects();
    // Takes the first slice as the longest, so it relies on the report listing its projects by
    // falling time. The 1.0 avoids front() on an empty list, for which the loop does not run
    // either.
    const double maxSeconds = r.projects.empty() ? 1.0 : r.projects.front().seconds;
    for (std::size_t i = 0; i < std::min(kProjectRows, r.projects.size()); ++i) {
        const ShippedProjectSlice& slice = r.projects[i];
        // The folder a session ran in is matched to one of the store's projects. Without a match
        // the row turns grey, shows the folder's name and has no commit badge.
        const std::optional<std::size_t> match = ShippedView::matchingProject(slice.cwd, projects);
        const Project* project = match ? &projects[*match] : nullptr;
        const QColor tint = project ? qColor(color(*project)) : withOpacity(Theme::textSecondary, 0.6);
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("projectRow"));
        // Keeps the whole path on the row, whose label shows just a name; two folders of the same
        // name stay distinguishable.
        line->setProperty("cwd", qs(slice.cwd));
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(10);
        auto* swatch = new ReportWidgets::Box(2.5, tint, std::nullopt, line);
        swatch->setObjectName(QStringLiteral("swatch"));
        swatch->setFixedSize(9, 9);
        lineRow->addWidget(swatch);
        QLabel* name = label(project ? qs(project->name) : qs(ShippedView::folderName(slice.cwd)), 12.5, QFont::Medium,
                             qColor(Theme::textPrimary), line);
        name->setObjectName(QStringLiteral("projectName"));
        // The fixed width lines up the bars: each starts at 9 + 10 + 130 + 10 = 159 px from the
        // row's left edge, however long the name is.
        name->setFixedWidth(130);
        lineRow->addWidget(name);
        QColor barColor = tint;
        // Sets the alpha instead of multiplying it: a grey bar without a project also ends at
        // 0.55, not at 0.6 × 0.55 = 0.33.
        barColor.setAlphaF(0.55f);
        // Copied like the commit counts above, as the bar's function outlives the reference to the
        // slice.
        const double seconds = slice.seconds;
        lineRow->addWidget(new ReportWidgets::RatioBar(5, QColor(255, 255, 255, 13), barColor,
                                                       [seconds, maxSeconds](double track) {
                                                           return ShippedView::projectBarWidth(seconds, track, maxSeconds);
                                                       },
                                                       line),
                           1);
        QLabel* time = label(duration(slice.seconds), 11.5, QFont::DemiBold, qColor(Theme::textSecondary), line,
                             Face::monospaced);
        time->setFixedWidth(62);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lineRow->addWidget(time);
        if (project) {
            // Looked up by the project's own path, not the session's folder, so work in a
            // subfolder matched to the project still finds its commits. No entry means no badge.
            const auto git = service_.gitByProject().find(project->path);
            if (git != service_.gitByProject().end()) {
                auto* badge = new ReportWidgets::Box(4, withOpacity(Theme::green, 0.12), std::nullopt, line);
                badge->setObjectName(QStringLiteral("commitBadge"));
                auto* badgeRow = new QHBoxLayout(badge);
                badgeRow->setContentsMargins(5, 1, 5, 1);
                // 12 commits read as "12c".
                badgeRow->addWidget(label(QString::number(git->second.commits) + QLatin1Char('c'), 10, QFont::DemiBold,
                                          qColor(Theme::green), badge, Face::monospaced));
                lineRow->addWidget(badge);
            }
        }
        content->addWidget(line);
    }
    // With 9 projects the line counts 9 - 6 = 3; with 6 or fewer there is none. The test also
    // keeps the unsigned subtraction from wrapping around.
    if (r.projects.size() > kProjectRows) {
        QLabel* more = label(qs(formatText(L10n::t("shipped.projects.more"),
                                           {static_cast<std::int64_t>(r.projects.size() - kProjectRows)})),
                             11, QFont::Normal, withOpacity(Theme::textSecondary, 0.7), card);
        more->setObjectName(QStringLiteral("moreProjects"));
        content->addWidget(more);
    }
    return card;
}

QWidget* ShippedPanel::buildMethodology() {
    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("methodology"));
    auto* layout = new QHBoxLayout(note);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(10);
    auto* icon = new ReportWidgets::SymbolView("lock.shield", 12, qColor(Theme::textSecondary), note);
    // Moves the icon down by one pixel towards the middle of the first line of text; both are
    // aligned to the top because the text may wrap.
    icon->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* text = label(t("shipped.methodology"), 11, QFont::Normal, withOpacity(Theme::textSecondary, 0.85), note);
    text->setWordWrap(true);
    layout->addWidget(text, 1, Qt::AlignTop);
    return note;
}

// Seen only while there is no report with activity to show. A refresh that runs behind an existing
// report leaves its sections on the screen.
QWidget* ShippedPanel::buildIndexing() {
    auto* card = new ReportWidgets::ReportCard(0, false, this);
    card->setObjectName(QStringLiteral("indexingCard"));
    card->content()->setContentsMargins(18, 60, 18, 60);
    auto* line = new QWidget(card);
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(10);
    lineRow->addWidget(new SmallSpinner(14, line));
    lineRow->addWidget(label(t("shipped.indexing"), 12.5, QFont::Normal, qColor(Theme::textSecondary), line));
    card->content()->addWidget(line, 0, Qt::AlignHCenter);
    return card;
}

// The last choice: nothing is being indexed, and the chosen week has no report or one without
// activity.
QWidget* ShippedPanel::buildEmpty() {
    auto* card = new ReportWidgets::ReportCard(16, false, this);
    card->setObjectName(QStringLiteral("emptyCard"));
    card->content()->setContentsMargins(24, 46, 24, 46);
    card->content()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    card->content()->addWidget(new ReportWidgets::SymbolView("shippingbox", 30, withOpacity(Theme::textSecondary, 0.8), card),
                               0, Qt::AlignHCenter);
    QLabel* title = label(t("shipped.empty.title"), 15, QFont::DemiBold, qColor(Theme::textPrimary), card);
    title->setAlignment(Qt::AlignCenter);
    QLabel* text = label(t("shipped.empty.text"), 12, QFont::Normal, qColor(Theme::textSecondary), card);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Wraps the text into a narrow block at 400 px, where it would otherwise run across the whole
    // card.
    text->setMaximumWidth(400);
    QVBoxLayout* words = nullptr;
    QWidget* block = stack(card, 5, &words);
    words->addWidget(title, 0, Qt::AlignHCenter);
    words->addWidget(text, 0, Qt::AlignHCenter);
    card->content()->addWidget(block, 0, Qt::AlignHCenter);
    return card;
}

}  // namespace orvane
