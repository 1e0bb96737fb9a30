/*
 * Builds the tour's two pages that show live state: the agent tools and the notification
 * permission. Both create all their widgets once in the constructor, and a `refresh` then only
 * shows or hides them. It runs once at the end of construction and again whenever the source
 * signals a change. Buttons pass the click on to the tools manager or the tour and change nothing
 * on the page themselves; what follows from a click arrives through those signals.
 */
#include "app/settings/tour_system_pages.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/agents/tools_manager.hpp"
#include "app/settings/tour_canvas.hpp"
#include "app/settings/tool_status_row.hpp"
#include "app/settings/tour_step_parts.hpp"
#include "app/settings/welcome_tour.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "core/agents/agent_tool.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/tour_permission.hpp"

namespace orvane {

namespace {

using TourPaint::color;

QString localised(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// A rounded rectangle behind its children.
class Panel : public QWidget {
public:
    Panel(QColor fill, QColor outline, double radius, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), outline_(std::move(outline)), radius_(radius) {}

protected:
    // A parent paints before its children, so the fill lies under whatever the panel holds.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        TourCanvas(p, nullptr).rounded(QRectF(rect()), radius_, fill_, outline_);
    }

private:
    QColor fill_;
    QColor outline_;
    double radius_;
};

// The pixmap is made for the parent's pixel ratio, read once at this point, or for 1.0 without a
// parent. The label is fixed to a square of `size` whatever the symbol's own proportions are.
QLabel* symbolLabel(std::string_view name, int size, const QColor& ink, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(name, size, ink, parent != nullptr ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

TourToolsPage::TourToolsPage(QPointer<ToolsManager> tools, AppStore* store, QWidget* parent)
    : QWidget(parent), tools_(std::move(tools)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(this);
    // The same 520 is the wrap width of the page's long texts, so they fill the column at most.
    // The stretches on both sides keep it centred.
    holder->setFixedWidth(520);
    outer->addStretch();
    outer->addWidget(holder);
    outer->addStretch();
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addStretch();
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(tourLabel(localised("tour.tools.title"), 22, color(Theme::textPrimary), QFont::Bold, holder, 0, Qt::AlignLeft));
    header->addWidget(tourLabel(localised("tour.tools.body"), 14, color(Theme::textSecondary), QFont::Normal, holder, 520,
                                Qt::AlignLeft));
    column->addLayout(header);

    // Built in any case and kept in the column; `refresh` decides whether it shows. While hidden
    // it takes no room, so the rows close up under the header.
    npmWarning_ = new Panel(color(Theme::amber, 0.12), Qt::transparent, 8, holder);
    npmWarning_->setObjectName(QStringLiteral("tourNpmWarning"));
    auto* warning = new QHBoxLayout(npmWarning_);
    warning->setContentsMargins(10, 10, 10, 10);
    warning->setSpacing(8);
    warning->addWidget(symbolLabel("exclamationmark.triangle.fill", 14, color(Theme::amber), npmWarning_), 0, Qt::AlignTop);
    // Drawn as it stands, backquotes and all.
    warning->addWidget(tourLabel(localised("onboarding.npmWarning"), 13, color(Theme::textPrimary), QFont::Normal,
                                 npmWarning_, 480, Qt::AlignLeft),
                       1);
    column->addWidget(npmWarning_);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    // Without Connect: the tour starts no sign-in, a signed-out tool only
    // says "Not connected".
    if (tools_ && store != nullptr) {
        for (const AgentTool& tool : AgentTool::all()) {
            auto* row = new ToolStatusRow(*tools_, *store, tool, false, holder);
            // A plain pointer for access from outside. The row belongs to `holder` and is freed
            // with it.
            rows_.push_back(row);
            rows->addWidget(row);
        }
    }
    // Added even when it has no rows, so the page is otherwise the same without a manager or a
    // store.
    column->addLayout(rows);
    column->addWidget(tourLabel(localised("tour.tools.authHint"), 12.5, color(Theme::textSecondary), QFont::Normal, holder,
                                520, Qt::AlignLeft));
    rescan_ = new QPushButton(localised("onboarding.rescan"), holder);
    rescan_->setObjectName(QStringLiteral("tourRescan"));
    rescan_->setFlat(true);
    rescan_->setFocusPolicy(Qt::NoFocus);
    rescan_->setCursor(Qt::PointingHandCursor);
    rescan_->setFont(TourPaint::font(13));
    rescan_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 0; }")
                               .arg(color(Theme::textSecondary).name()));
    // `tools_` is tested at the click and not once at construction, because the manager may be
    // destroyed while the page is open; the `QPointer` is null then and the click does nothing.
    connect(rescan_, &QPushButton::clicked, this, [this] {
        if (tools_) tools_->refresh();
    });
    column->addWidget(rescan_, 0, Qt::AlignLeft);
    column->addStretch();

    // The rows follow the manager themselves.
    if (tools_) connect(tools_, &ToolsManager::npmAvailableChanged, this, &TourToolsPage::refresh);
    // The signal reports later changes only, so the state at opening has to be read here.
    refresh();
}

// Without a manager the test stops at `tools_` and the warning stays hidden.
void TourToolsPage::refresh() {
    // Only while a scan found no npm; not while it is unknown.
    npmWarning_->setVisible(tools_ && tools_->npmAvailable() == false);
}

// Keeps a reference to `tour` that the buttons and `refresh` use, so the tour has to outlive the
// page.
TourPermissionsPage::TourPermissionsPage(WelcomeTour& tour, QWidget* parent) : QWidget(parent), tour_(tour) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addStretch();
    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    header->addWidget(tourLabel(localised("tour.perms.title"), 22, color(Theme::textPrimary), QFont::Bold, this), 0,
                      Qt::AlignHCenter);
    header->addWidget(tourLabel(localised("tour.perms.body"), 14, color(Theme::textSecondary), QFont::Normal, this, 470), 0,
                      Qt::AlignHCenter);
    column->addLayout(header);

    auto* card = new Panel(color(Theme::cardFill), color(Theme::hairline), 12, this);
    card->setObjectName(QStringLiteral("tourPermissionCard"));
    // Fixed, so the card keeps its width whichever control `refresh` shows at its right end.
    card->setFixedWidth(480);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* bell = new Panel(color(Theme::accent, 0.12), Qt::transparent, 10, card);
    bell->setFixedSize(40, 40);
    auto* bellLayout = new QHBoxLayout(bell);
    bellLayout->setContentsMargins(0, 0, 0, 0);
    bellLayout->addWidget(symbolLabel("bell.badge.fill", 19, color(Theme::accent), bell), 0, Qt::AlignCenter);
    row->addWidget(bell);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(tourLabel(localised("tour.perms.notif.title"), 14, color(Theme::textPrimary), QFont::DemiBold, card, 0,
                               Qt::AlignLeft));
    // Wrapped at 260 to leave the right part of the 480 wide card to the control.
    texts->addWidget(tourLabel(localised("tour.perms.notif.desc"), 12.5, color(Theme::textSecondary), QFont::Normal, card,
                               260, Qt::AlignLeft));
    row->addLayout(texts);
    // Takes up the spare width and so pushes the control to the trailing edge; the spacing after
    // it keeps 16 free when nothing is left to take up.
    row->addStretch(1);
    row->addSpacing(16);

    // The spinner, the granted badge and the two buttons share one place at the end of the row.
    // `refresh` shows at most one of them, and a hidden widget takes no room in the layout, so the
    // visible one moves to the edge.
    spinner_ = new SmallSpinner(16, card);
    row->addWidget(spinner_);
    // A holder for symbol and text, so that a single `setVisible` switches both.
    granted_ = new QWidget(card);
    granted_->setObjectName(QStringLiteral("tourPermissionGranted"));
    auto* badge = new QHBoxLayout(granted_);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(5);
    badge->addWidget(symbolLabel("checkmark.circle.fill", 14, color(Theme::green), granted_));
    badge->addWidget(tourLabel(localised("tour.perms.granted"), 13, color(Theme::green), QFont::Medium, granted_));
    row->addWidget(granted_);
    openSettings_ = new QPushButton(localised("tour.perms.openSettings"), card);
    openSettings_->setObjectName(QStringLiteral("tourOpenSettings"));
    openSettings_->setFocusPolicy(Qt::NoFocus);
    openSettings_->setCursor(Qt::PointingHandCursor);
    openSettings_->setFont(TourPaint::font(13, QFont::DemiBold));
    // The plain `name()` drops the alpha. The border is at half strength and needs `HexArgb`,
    // which writes the alpha as the first two of eight digits, a form style sheets accept.
    openSettings_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                                " border-radius: 14px; padding: 6px 12px; }")
                                     .arg(color(Theme::accent).name(), color(Theme::accent, 0.5).name(QColor::HexArgb)));
    // Only asks the tour to open the settings. The page follows when `notificationStatusChanged`
    // arrives.
    connect(openSettings_, &QPushButton::clicked, this, [this] { tour_.openNotificationSettings(); });
    row->addWidget(openSettings_);
    allow_ = new QPushButton(localised("tour.perms.allow"), card);
    allow_->setObjectName(QStringLiteral("tourAllow"));
    allow_->setFocusPolicy(Qt::NoFocus);
    allow_->setCursor(Qt::PointingHandCursor);
    allow_->setFont(TourPaint::font(13, QFont::DemiBold));
    // The text is black at 217 of 255, about 85 %, on the full accent colour.
    allow_->setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 217); background: %1; border: none;"
                                         " border-radius: 14px; padding: 6px 14px; }")
                              .arg(color(Theme::accent).name()));
    connect(allow_, &QPushButton::clicked, this, [this] { tour_.requestNotifications(); });
    row->addWidget(allow_);
    column->addWidget(card, 0, Qt::AlignHCenter);

    // Outside the card and with a flag of its own in `refresh`, so it can appear together with a
    // control.
    deniedHint_ = tourLabel(localised("tour.perms.deniedHint"), 12.5, color(Theme::amber), QFont::Normal, this, 430);
    column->addWidget(deniedHint_, 0, Qt::AlignHCenter);
    // Takes the place of a control: when this line shows, the card's right end is empty.
    unavailable_ = tourLabel(localised("tour.perms.unavailable"), 12.5, color(Theme::amber), QFont::Normal, this, 430);
    column->addWidget(unavailable_, 0, Qt::AlignHCenter);
    // Not kept in a member, since it shows in every state.
    column->addWidget(tourLabel(localised("tour.perms.settingsHint"), 12.5, color(Theme::textSecondary), QFont::Normal, this, 430),
                      0, Qt::AlignHCenter);
    column->addStretch();

    connect(&tour_, &WelcomeTour::notificationStatusChanged, this, &TourPermissionsPage::refresh);
    // Touches all six widgets switched by state, so it must come after the last of them is
    // created.
    refresh();
}

// Works out the whole picture afresh from the tour's three current values and remembers nothing,
// so it may run at any time and any number of times. `control` holds a single value, so of the
// five widgets compared with it no two are visible together. With `Control::allow`, for example,
// the allow button shows and the spinner, badge, settings button and unavailable line are hidden.
void TourPermissionsPage::refresh() {
    using Control = TourPermission::Control;
    const TourPermission shown =
        TourPermission::of(tour_.notificationStatusRead(), tour_.notificationStatus(), tour_.canOpenNotificationSettings());
    spinner_->setVisible(shown.control == Control::spinner);
    granted_->setVisible(shown.control == Control::granted);
    openSettings_->setVisible(shown.control == Control::openSettings);
    allow_->setVisible(shown.control == Control::allow);
    unavailable_->setVisible(shown.control == Control::unavailable);
    deniedHint_->setVisible(shown.deniedHint);
}

}  // namespace orvane
