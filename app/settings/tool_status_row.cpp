/*
 * Builds every part of the row once and afterwards only changes texts, pixmaps and visibility. The
 * tool manager's signals lead to refresh(), which looks up this tool's install and login state,
 * lets ToolRowState::of() decide what they mean for the row, and copies the result to the widgets.
 * The buttons never alter the row themselves: Install calls the manager, Connect calls the store
 * and the login session, and a new look comes only with a later refresh().
 */
#include "app/settings/tool_status_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/agents/login_session.hpp"
#include "app/agents/tools_manager.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace detail {

// A dot and a word on a capsule: "Connected" or "Not connected".
class StatusCapsule : public QWidget {
public:
    // The font is set on the widget, so sizeHint() measures with the same font the painter starts
    // with in paintEvent().
    StatusCapsule(QColor ink, QColor fill, QWidget* parent) : QWidget(parent), ink_(ink), fill_(fill) {
        setFont(pointFont(11.5, QFont::Medium));
    }
    void setText(const QString& text) {
        text_ = text;
        // Both calls are needed: the first tells the layout that the size hint may have changed,
        // the second repaints even when the new word is just as wide.
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // From the left: 8 of padding, the dot of 5, a gap of 4, the text and 8 of padding. A text
        // 60 wide gives 85. paintEvent() repeats these numbers, so a change here must be made
        // there too.
        return {8 + 5 + 4 + fm.horizontalAdvance(text_) + 8, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setBrush(ink_);
        p.drawEllipse(QRectF(8, r.center().y() - 2.5, 5, 5));
        p.setPen(ink_);
        // The text starts at 8 + 5 + 4 = 17, and its box runs on to the right edge, over the
        // padding.
        p.drawText(QRectF(8 + 5 + 4, 0, r.width() - 17, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QColor ink_;
    QColor fill_;
    QString text_;
};

}  // namespace detail

namespace {

constexpr int kBrandSize = 18;
constexpr int kIconSize = 15;

}  // namespace

ToolStatusRow::ToolStatusRow(ToolsManager& tools, AppStore& store, const AgentTool& tool, bool showConnect,
                             QWidget* parent)
    : QWidget(parent), tools_(tools), store_(store), tool_(tool), showConnect_(showConnect) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);

    // A tool without a session kind has no logo, and its row starts with the status icon.
    if (tool_.sessionKind) {
        auto* brand = new QLabel(this);
        brand->setFixedWidth(22);
        brand->setAlignment(Qt::AlignCenter);
        brand->setPixmap(BrandIcon::pixmap(*tool_.sessionKind, kBrandSize, devicePixelRatioF()));
        row->addWidget(brand);
    }

    // The icon and the spinner have the same size and sit side by side in the layout. refresh()
    // shows exactly one of them, so the name does not move when they swap.
    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);
    spinner_ = new SmallSpinner(kIconSize, this);
    row->addWidget(icon_);
    row->addWidget(spinner_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setText(qs(tool_.name));
    name_->setFont(pointFont(14, QFont::Medium));
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textPrimary, 1)));
    detail_ = new QLabel(this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFont(pointFont(12, QFont::Normal, FontFace::monospaced));
    detail_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textSecondary, 1)));
    // One line, cut where the row ends.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_->setMinimumWidth(0);
    texts->addWidget(name_);
    texts->addWidget(detail_);
    // The texts take the spare width, which pushes the capsules and buttons to the right edge.
    row->addLayout(texts, 1);

    connected_ = new detail::StatusCapsule(qColor(Theme::green), withOpacity(Theme::green, 0.12), this);
    notConnected_ = new detail::StatusCapsule(withOpacity(Theme::textSecondary, 0.6), QColor(255, 255, 255, 13), this);
    connect_ = new QPushButton(this);
    connect_->setFlat(true);
    connect_->setCursor(Qt::PointingHandCursor);
    connect_->setFont(pointFont(12, QFont::DemiBold));
    connect_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 11px;"
                                           " padding: 4px 10px; background: transparent; }")
                                .arg(rgba(Theme::accent, 1), rgba(Theme::accent, 0.5)));
    install_ = new QPushButton(this);
    row->addWidget(connected_);
    row->addWidget(notConnected_);
    row->addWidget(connect_);
    row->addWidget(install_);

    QObject::connect(install_, &QPushButton::clicked, this, [this] { tools_.install(tool_.id); });
    QObject::connect(connect_, &QPushButton::clicked, this, &ToolStatusRow::connectTool);
    // With the row as receiver, these connections end when it is destroyed, so the manager can
    // outlive it.
    QObject::connect(&tools_, &ToolsManager::statesChanged, this, &ToolStatusRow::refresh);
    QObject::connect(&tools_, &ToolsManager::authStatesChanged, this, &ToolStatusRow::refresh);
    QObject::connect(&tools_, &ToolsManager::npmAvailableChanged, this, &ToolStatusRow::refresh);
    // Comes last because refresh() touches every widget made above; it also gives the row its
    // first state and button texts.
    refresh();
}

// These three are defined here because the header only declares the widgets' classes, and turning
// their pointers into QWidget* needs the full types.
QWidget* ToolStatusRow::connectedLabel() const { return connected_; }
QWidget* ToolStatusRow::notConnectedLabel() const { return notConnected_; }
QWidget* ToolStatusRow::spinner() const { return spinner_; }

void ToolStatusRow::refresh() {
    // An empty optional means the manager has no entry for this tool. That case is passed on as it
    // is, so ToolRowState::of() decides how an unknown state looks.
    std::optional<ToolState> install;
    if (const auto it = tools_.states().find(tool_.id); it != tools_.states().end()) install = it->second;
    std::optional<AuthState> login;
    if (const auto it = tools_.authStates().find(tool_.id); it != tools_.authStates().end()) login = it->second;
    shown_ = ToolRowState::of(tool_, install, login, showConnect_, tools_.npmAvailable(), L10n::language());

    using Icon = ToolRowState::Icon;
    using Login = ToolRowState::Login;
    const qreal dpr = devicePixelRatioF();
    // While the spinner shows, neither line runs and the hidden icon keeps its old pixmap; the
    // next installed or missing state replaces it before the icon is visible again.
    if (shown_.icon == Icon::installed) icon_->setPixmap(symbolPixmap("checkmark.circle.fill", kIconSize, qColor(Theme::green), dpr));
    if (shown_.icon == Icon::missing) icon_->setPixmap(symbolPixmap("circle.dashed", kIconSize, qColor(Theme::textSecondary), dpr));
    icon_->setVisible(shown_.icon != Icon::spinner);
    spinner_->setVisible(shown_.icon == Icon::spinner);
    detail_->setText(qs(shown_.detail));
    // The label gives way when the row is narrow, so the tooltip carries the whole detail.
    detail_->setToolTip(qs(shown_.detail));

    // The fixed texts are read on each refresh, also for hidden parts, so one call after a change
    // of language brings the whole row up to date.
    connected_->setText(localized("auth.connected"));
    notConnected_->setText(localized("auth.notConnected"));
    connect_->setText(localized("auth.connect"));
    connect_->setToolTip(localized("launcher.connectHelp"));
    install_->setText(localized("common.install"));
    // The login state is a single value, so at most one of the two capsules and the Connect button
    // is visible.
    connected_->setVisible(shown_.login == Login::connected);
    notConnected_->setVisible(shown_.login == Login::notConnected);
    connect_->setVisible(shown_.login == Login::connect);
    // Shown and enabled are separate: the button can stay in view while it cannot be pressed.
    install_->setVisible(shown_.installShown);
    install_->setEnabled(shown_.installEnabled);
}

void ToolStatusRow::connectTool() {
    // The overlay goes first, so the sign-in session (or the launcher) shows;
    // closing it may take this row with it.
    const AgentTool tool = tool_;
    // The tool is copied and the store taken by a local reference because `this` may be gone after
    // closeOverlays(). Nothing below that call may touch a member.
    AppStore& store = store_;
    store.closeOverlays();
    startLoginSession(store, tool);
}

void ToolStatusRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(Theme::cardFill));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace orvane
