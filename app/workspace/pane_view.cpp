#include "app/workspace/pane_view.hpp"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/brand_icon.hpp"
#include "app/shell/confirmations.hpp"
#include "app/usage/activity_sheet.hpp"
#include "app/workspace/symbols.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "app/workspace/terminal_search_bar.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/theme.hpp"
#include "core/workspace/agent_footer.hpp"
#include "core/workspace/pane_chrome.hpp"

namespace orvane {

namespace {

QString localized(std::string_view key) { return QString::fromStdString(L10n::t(key)); }
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QColor withAlpha(const Color& c, double opacity) {
    QColor q = qColor(c);
    q.setAlphaF(static_cast<float>(c.opacity * opacity));
    return q;
}

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

bool isLive(SessionStatus status) {
    return status.which() != SessionStatus::Case::done && status.which() != SessionStatus::Case::failed;
}

QToolButton* iconTile(const char* symbol, const QString& help, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(symbolIcon(symbol, qColor(Theme::textSecondary)));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(18, 16);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton{background:rgba(255,255,255,0.06);border:none;border-radius:4px;}"));
    return button;
}

QLabel* monoLabel(const QString& text, const QColor& colour, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cssColor(colour)));
    return label;
}

// A borderless menu button: a label widget that opens `menu` on a click.
QToolButton* menuButton(const QString& text, const QColor& colour, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}"
                                         "QToolButton::menu-indicator{image:none;width:0;}")
                              .arg(cssColor(colour)));
    return button;
}

// The effort meter: one bar per level, rising, gold up to the current one.
QPixmap effortBars(int count, int index, qreal ratio) {
    const double width = count * 2.5 + std::max(0, count - 1) * 1.5;
    const double height = 4 + 1.6 * std::max(0, count - 1);
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double h = 4 + 1.6 * i;
        p.setBrush(i <= index ? qColor(Theme::gold) : QColor::fromRgbF(1, 1, 1, 0.14f));
        p.drawRoundedRect(QRectF(i * 4.0, height - h, 2.5, h), 1, 1);
    }
    return pixmap;
}

// The context gauge's track with its fill.
QPixmap gaugeTrack(double fraction, const QColor& fill, qreal ratio) {
    QPixmap pixmap(QSize(42, 4) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    p.drawRoundedRect(QRectF(0, 0, 42, 4), 2, 2);
    if (fraction > 0) {
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, 42 * fraction, 4), 2, 2);
    }
    return pixmap;
}

}  // namespace

PaneView::PaneView(PaneStore store, const Uuid& projectID, const PaneNode::Leaf& leaf, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), projectID_(projectID), leaf_(leaf) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    layout_ = new QVBoxLayout(this);
    // Inside the frame's inset, and the frame inside the pane's.
    const int inset = static_cast<int>(kPaneInset * 2);
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(0);
    rebuild();
}

PaneView::~PaneView() = default;

SessionController* PaneView::session() const {
    if (!leaf_.sessionID || !store_.sessionWithID) return nullptr;
    return store_.sessionWithID(*leaf_.sessionID);
}

bool PaneView::isFocused() const {
    return store_.focusedLeaf && store_.focusedLeaf(projectID_) == leaf_.id;
}

void PaneView::setLeaf(const PaneNode::Leaf& leaf) {
    if (leaf == leaf_) {
        refresh();
        return;
    }
    leaf_ = leaf;
    if (popover_) popover_->close();
    rebuild();
}

void PaneView::refresh() { rebuild(); }

void PaneView::scheduleRefresh() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PaneView::rebuild() {
    rebuildQueued_ = false;
    QObject::disconnect(sessionConnection_);
    SessionController* s = session();
    // The terminal's host survives rebuilds while the session stays, so the
    // terminal is not moved out and back on every change.
    if (host_ && (!s || hostSession_ != s->id())) {
        delete host_;
        hostSession_.reset();
    }
    if (host_) host_->setParent(nullptr);
    delete content_;
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TranslucentBackground);
    // Its square corners would poke out of the frame's rounded ones.
    content_->installEventFilter(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (s) {
        column->addWidget(buildHeader(*s));
        if (store_.searchingSessionID && store_.searchingSessionID() == s->id()) {
            auto* bar = new TerminalSearchBar(&s->engine(), [this] {
                if (store_.closeSearch) store_.closeSearch();
            }, content_);
            bar->setObjectName(QStringLiteral("searchBar"));
            column->addWidget(bar);
        }
        if (!host_) {
            host_ = new TerminalHostView(*s, content_);
            hostSession_ = s->id();
        }
        host_->setParent(content_);
        column->addWidget(host_, 1);
        host_->show();
        host_->setFocused(isFocused() && store_.selectedSessionID && store_.selectedSessionID() == s->id());
        host_->refresh();
        if (isAgent(s->kind()) || s->modelName()) column->addWidget(buildFooter(*s));
        // A burst of changes rebuilds once, on the next turn.
        sessionConnection_ = connect(s, &SessionController::changed, this, &PaneView::scheduleRefresh);
    } else {
        column->addWidget(buildEmpty(), 1);
    }
    layout_->addWidget(content_);
    content_->show();
    update();
}

QWidget* PaneView::buildControls(SessionController* s) {
    auto* controls = new QWidget(content_);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* right = iconTile("rectangle.split.2x1", localized("pane.splitRight"), "splitRight", controls);
    auto* below = iconTile("rectangle.split.1x2", localized("pane.splitBelow"), "splitBelow", controls);
    connect(right, &QToolButton::clicked, this, [this] {
        if (store_.splitPane) store_.splitPane(leaf_.id, PaneAxis::horizontal, projectID_);
    });
    connect(below, &QToolButton::clicked, this, [this] {
        if (store_.splitPane) store_.splitPane(leaf_.id, PaneAxis::vertical, projectID_);
    });
    row->addWidget(right);
    row->addWidget(below);
    if (store_.leafCount && store_.leafCount(projectID_) > 1) {
        auto* close = iconTile("xmark", localized("pane.closeHelp"), "closeButton", controls);
        connect(close, &QToolButton::clicked, this,
                [this] { activateClose(QApplication::keyboardModifiers().testFlag(Qt::AltModifier)); });
        row->addWidget(close);
    }
    (void)s;
    return controls;
}

void PaneView::activateClose(bool alt) {
    SessionController* s = session();
    if (s && isLive(s->status()) && !alt) {
        showClosePopover(findChild<QWidget*>(QStringLiteral("closeButton")));
        return;
    }
    if (store_.closePane) store_.closePane(leaf_.id, projectID_);
}

QWidget* PaneView::buildHeader(SessionController& s) {
    const bool focused = isFocused();
    auto* header = new QWidget(content_);
    header->setObjectName(QStringLiteral("paneHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#paneHeader{background:rgba(255,255,255,%1);}").arg(focused ? 0.05 : 0.025));
    header->installEventFilter(this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu* menu = buildContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(11, 6, 11, 6);
    row->setSpacing(7);

    auto* dot = new QLabel(header);
    dot->setObjectName(QStringLiteral("statusDot"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(cssColor(qColor(color(s.status())))));
    row->addWidget(dot);

    auto* brand = new QLabel(header);
    brand->setObjectName(QStringLiteral("brandIcon"));
    brand->setPixmap(BrandIcon::pixmap(s.kind(), 12, devicePixelRatioF()));
    row->addWidget(brand);

    if (const auto tint = s.tintIndex(); tint && *tint >= 0 && *tint < static_cast<int>(terminalTints.size())) {
        auto* swatch = new QLabel(header);
        swatch->setObjectName(QStringLiteral("tintDot"));
        swatch->setFixedSize(6, 6);
        swatch->setStyleSheet(
            QStringLiteral("background:%1;border-radius:3px;").arg(cssColor(qColor(tintSwatchColor(*tint)))));
        row->addWidget(swatch);
    }

    auto* title = new QLabel(QString::fromStdString(s.displayTitle()), header);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont font = title->font();
    font.setPointSizeF(headerFontSize());
    font.setWeight(focused ? QFont::DemiBold : QFont::Normal);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(Theme::textPrimary))));
    title->setTextFormat(Qt::PlainText);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    // What a waiting agent asks to do, beside its name.
    if (const auto& request = s.pendingRequest(); request && s.status() == SessionStatus::waiting) {
        auto* asks = new QLabel(QString::fromStdString(ApprovalPolicy::line(*request)), header);
        asks->setObjectName(QStringLiteral("requestLabel"));
        asks->setTextFormat(Qt::PlainText);
        asks->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(color(SessionStatus::waiting)))));
        asks->setMinimumWidth(0);
        asks->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(asks, 1);
    }

    if (const auto port = s.detectedPort()) {
        auto* link = new QToolButton(header);
        link->setObjectName(QStringLiteral("portButton"));
        link->setText(QStringLiteral(":%1").arg(*port));
        link->setAutoRaise(true);
        link->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}")
                                .arg(cssColor(qColor(Theme::green))));
        const int value = *port;
        connect(link, &QToolButton::clicked, this, [this, value] {
            if (store_.openUrl) store_.openUrl(QStringLiteral("http://localhost:%1").arg(value));
        });
        row->addWidget(link);
    }
    row->addSpacing(8);
    row->addWidget(buildControls(&s));
    return header;
}

QMenu* PaneView::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QPointer<SessionController> s = session();
    if (!s) return menu;
    QMenu* colours = menu->addMenu(localized("pane.terminalColor"));
    colours->setObjectName(QStringLiteral("terminalColorMenu"));
    colours->addAction(localized("pane.colorNone"), this, [s] {
        if (s) s->setTintIndex(std::nullopt);
    });
    for (int i = 0; i < static_cast<int>(terminalTints.size()); ++i) {
        colours->addAction(localized(terminalTints[static_cast<std::size_t>(i)].nameKey), this, [s, i] {
            if (s) s->setTintIndex(i);
        });
    }
    menu->addAction(localized("pane.hideFromPane"), this, [this] {
        if (store_.hideFromPane) store_.hideFromPane(leaf_.id, projectID_);
    });
    menu->addAction(localized("sidebar.closeSession"), this, [this, s] {
        if (!s) return;
        if (isLive(s->status())) {
            showKillPopover();
        } else if (store_.closeSession) {
            store_.closeSession(s->id());
        }
    });
    return menu;
}

namespace {

// A row of a popover: a title over a subtitle, the whole row a button.
QPushButton* popoverRow(const char* symbol, const QColor& tint, const QString& title, const QString& subtitle,
                        const QString& hint, const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(symbolIcon(symbol, tint));
    QString text = title + QStringLiteral("\n") + subtitle;
    if (!hint.isEmpty()) text = title + QStringLiteral("   ") + hint + QStringLiteral("\n") + subtitle;
    button->setText(text);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton{text-align:left;color:%1;padding:6px;border:none;}"
                                         "QPushButton:hover{background:rgba(255,255,255,0.06);}")
                              .arg(cssColor(tint)));
    return button;
}

// Owned by the pane, not its anchor: the header is rebuilt on every change
// of the session, and an open popover must outlive that.
QWidget* makePopover(QWidget* owner, const QString& title, const QString& subtitle) {
    auto* popup = new QWidget(owner, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(250);
    popup->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(qColor(Theme::panelBackground))));
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    auto* heading = new QLabel(title, popup);
    QFont font = heading->font();
    font.setPointSizeF(13.5);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    auto* sub = new QLabel(subtitle, popup);
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(Theme::textSecondary))));
    column->addWidget(sub);
    return popup;
}

void placeUnder(QWidget* popup, QWidget* anchor) {
    popup->adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2 - popup->width() / 2, anchor->height()));
    popup->move(below);
    popup->show();
}

}  // namespace

void PaneView::showClosePopover(QWidget* anchor) {
    SessionController* s = session();
    if (!s || !anchor) return;
    QWidget* popup = makePopover(this, localized("pane.close.title"), QString::fromStdString(s->displayTitle()));
    popup->setObjectName(QStringLiteral("closePopover"));
    auto* hide = popoverRow("moon.zzz", qColor(Theme::textPrimary), localized("pane.close.hide"),
                            localized("pane.close.hideSubtitle"), QStringLiteral("Alt ✕"), "hideRow", popup);
    auto* kill = popoverRow("power", QColor(Qt::red), localized("pane.close.kill"), localized("pane.close.killSubtitle"), {},
                            "killRow", popup);
    popup->layout()->addWidget(hide);
    popup->layout()->addWidget(kill);
    connect(hide, &QPushButton::clicked, this, [this, popup] {
        popup->close();
        if (store_.closePane) store_.closePane(leaf_.id, projectID_);
    });
    connect(kill, &QPushButton::clicked, this, [this, popup] {
        popup->close();
        if (store_.closePaneAndSession) store_.closePaneAndSession(leaf_.id, projectID_);
    });
    popover_ = popup;
    placeUnder(popup, anchor);
}

void PaneView::showKillPopover() {
    SessionController* s = session();
    QWidget* anchor = findChild<QWidget*>(QStringLiteral("paneHeader"));
    if (!s || !anchor) return;
    auto* popup = new KillSessionPopover(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("killPopover"));
    popup->endRow()->setObjectName(QStringLiteral("killRow"));
    const std::string project = store_.projectName ? store_.projectName(projectID_) : std::string();
    popup->setCard({s->kind(), QString::fromStdString(s->displayTitle()), QString::fromStdString(project), s->status()});
    const Uuid id = s->id();
    connect(popup, &KillSessionPopover::endRequested, this, [this, id] {
        if (store_.closeSession) store_.closeSession(id);
    });
    popover_ = popup;
    popup->popup(anchor->mapToGlobal(QPoint(anchor->width() - popup->sizeHint().width(), anchor->height())));
}

QWidget* PaneView::buildFooter(SessionController& s) {
    const bool focused = isFocused();
    const bool live = isLive(s.status());
    auto* footer = new QWidget(content_);
    footer->setObjectName(QStringLiteral("paneFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#paneFooter{background:rgba(255,255,255,%1);}").arg(focused ? 0.05 : 0.025));
    footer->installEventFilter(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor amber = qColor(Theme::amber);
    const QColor secondary = qColor(Theme::textSecondary);

    if (const auto& notice = s.transientNotice()) {
        auto* strip = new QWidget(footer);
        strip->setObjectName(QStringLiteral("noticeStrip"));
        strip->setAttribute(Qt::WA_StyledBackground);
        strip->setStyleSheet(QStringLiteral("#noticeStrip{background:%1;}").arg(cssColor(withAlpha(Theme::amber, 0.1))));
        auto* line = new QHBoxLayout(strip);
        line->setContentsMargins(12, 6, 12, 6);
        line->setSpacing(6);
        auto* icon = new QLabel(strip);
        icon->setPixmap(symbolPixmap("exclamationmark.circle", 10, amber, devicePixelRatioF()));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* banner = new QLabel(QString::fromStdString(*notice), strip);
        banner->setObjectName(QStringLiteral("noticeBanner"));
        banner->setTextFormat(Qt::PlainText);
        banner->setWordWrap(true);
        banner->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cssColor(amber)));
        line->addWidget(banner, 1);
        column->addWidget(strip);
    }

    auto* rowWidget = new QWidget(footer);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);
    std::optional<std::string> label = s.modelName();
    if (!label && isAgent(s.kind())) {
        const DisplayText name = displayName(s.kind());
        label = name.isKey ? L10n::t(name.text) : std::string(name.text);
    }
    if (label) {
        auto* model = menuButton(qs(shortModelName(*label)), secondary, "modelMenu", rowWidget);
        model->setToolTip(localized("pane.modelHelp"));
        // No model list yet: the catalogue is not wired to the pane.
        model->setMenu(new QMenu(model));
        model->setEnabled(live);
        row->addWidget(model);
    }
    const bool effortKind = s.kind() == SessionKind::claude || s.kind() == SessionKind::codex;
    if (const auto& effort = s.effortLevel(); effortKind && effort) {
        const std::vector<std::string> levels = s.availableEfforts();
        const int index = levelIndex(*effort, levels);
        auto* button = menuButton(QString::fromStdString(*effort), secondary, "effortMenu", rowWidget);
        const QPixmap bars = effortBars(static_cast<int>(levels.size()), index, devicePixelRatioF());
        button->setIcon(QIcon(bars));
        button->setIconSize(bars.deviceIndependentSize().toSize());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setProperty("levelIndex", index);
        button->setProperty("barCount", static_cast<int>(levels.size()));
        button->setToolTip(qs(formatText(L10n::t("pane.effortHelp"), {std::string_view(*effort)})));
        auto* menu = new QMenu(button);
        QPointer<SessionController> guarded = &s;
        for (const auto& level : levels) {
            QAction* action = menu->addAction(QString::fromStdString(level), this, [guarded, level] {
                if (guarded) guarded->setEffort(level);
            });
            action->setCheckable(level == *effort);
            action->setChecked(level == *effort);
        }
        button->setMenu(menu);
        button->setEnabled(live);
        row->addWidget(button);
    }
    if (const auto& mode = s.permissionMode(); s.kind() == SessionKind::claude && mode) {
        const PermissionStyle style = permissionStyle(*mode);
        auto* button = menuButton(QString::fromStdString(style.label), qColor(style.tint), "permissionMenu", rowWidget);
        button->setIcon(symbolIcon(style.symbol, qColor(style.tint)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setProperty("symbol", QString::fromStdString(style.symbol));
        button->setToolTip(qs(formatText(L10n::t("pane.permissionHelp"), {std::string_view(style.label)})));
        auto* menu = new QMenu(button);
        QPointer<SessionController> guarded = &s;
        for (const auto& entry : s.permissionModeCycle()) {
            QAction* action = menu->addAction(QString::fromStdString(permissionStyle(entry).label), this, [guarded, entry] {
                if (guarded) guarded->setPermissionMode(entry);
            });
            action->setCheckable(entry == *mode);
            action->setChecked(entry == *mode);
        }
        button->setMenu(menu);
        button->setEnabled(live);
        row->addWidget(button);
    }
    if (isAgent(s.kind())) {
        const long long used = s.contextUsed().value_or(0);
        const ContextGauge gauge = contextGauge(used, s.effectiveContextWindow());
        auto* holder = new QWidget(rowWidget);
        holder->setObjectName(QStringLiteral("contextGauge"));
        holder->setProperty("percent", gauge.percent);
        auto* gaugeRow = new QHBoxLayout(holder);
        gaugeRow->setContentsMargins(0, 0, 0, 0);
        gaugeRow->setSpacing(5);
        auto* track = new QLabel(holder);
        track->setFixedSize(42, 4);
        const QColor fill = qColor(gauge.colour);
        track->setPixmap(gaugeTrack(gauge.fraction, fill, devicePixelRatioF()));
        gaugeRow->addWidget(track);
        gaugeRow->addWidget(monoLabel(QStringLiteral("%1%").arg(gauge.percent), fill, 10.5, holder));
        holder->setToolTip(qs(formatText(L10n::t("pane.contextHelp"),
                                         {std::string_view(formatTokens(used)),
                                          std::string_view(formatTokens(s.effectiveContextWindow())),
                                          std::string_view(formatTokens(s.contextWindow()))})));
        row->addWidget(holder);
    }
    row->addStretch(1);
    if (const auto& at = s.resumesAt()) {
        const std::string time = formatResumeTime(*at, TimeZone::current(), L10n::language());
        auto* pill = new QLabel(qs(formatText(L10n::t("resume.scheduled"), {std::string_view(time)})), rowWidget);
        pill->setObjectName(QStringLiteral("resumePill"));
        pill->setContentsMargins(7, 2, 7, 2);
        pill->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;")
                                .arg(cssColor(amber), cssColor(withAlpha(Theme::amber, 0.13))));
        pill->setToolTip(localized("settings.resume.body"));
        row->addWidget(pill);
    }
    if (isAgent(s.kind())) {
        auto* activity = new QToolButton(rowWidget);
        activity->setObjectName(QStringLiteral("activityButton"));
        activity->setIcon(symbolIcon("list.bullet.rectangle", secondary));
        activity->setIconSize(QSize(11, 11));
        activity->setAutoRaise(true);
        activity->setToolTip(localized("trace.title"));
        activity->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
        connect(activity, &QToolButton::clicked, this, &PaneView::openActivitySheet);
        row->addWidget(activity);
    }
    column->addWidget(rowWidget);
    return footer;
}

ActivitySheet* PaneView::activitySheet() const { return qobject_cast<ActivitySheet*>(activitySheet_.data()); }

void PaneView::openActivitySheet() {
    SessionController* s = session();
    if (s == nullptr) return;
    if (activitySheet_) {
        activitySheet_->raise();
        return;
    }
    // On the window, so the footer's rebuilds leave it alone.
    activitySheet_ = new ActivitySheet(*s, {}, window());
    activitySheet_->open();
}

QWidget* PaneView::buildEmpty() {
    auto* empty = new QWidget(content_);
    empty->setObjectName(QStringLiteral("emptyPane"));
    empty->setAttribute(Qt::WA_StyledBackground);
    empty->setStyleSheet(QStringLiteral("#emptyPane{background:rgba(255,255,255,%1);}").arg(hovering_ ? 0.035 : 0.02));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(8, 6, 8, 0);
    column->setSpacing(10);
    auto* controls = new QHBoxLayout;
    controls->addStretch(1);
    controls->addWidget(buildControls(nullptr));
    column->addLayout(controls);
    column->addStretch(1);
    const QColor colour = qColor(hovering_ ? Theme::textPrimary : Theme::textSecondary);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(symbolPixmap("plus.circle", 22, colour, devicePixelRatioF()));
    column->addWidget(icon);
    auto* text = new QLabel(localized("common.session"), empty);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(colour)));
    column->addWidget(text);
    column->addStretch(1);
    return empty;
}

void PaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(kPaneInset, kPaneInset, -kPaneInset, -kPaneInset);
    const auto stroke = [&](const QColor& colour, double width) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, width));
        const double half = width / 2;
        p.drawRoundedRect(frame.adjusted(half, half, -half, -half), kPaneCornerRadius, kPaneCornerRadius);
    };
    SessionController* s = session();
    if (dropZone_) {
        stroke(withAlpha(Theme::gold, 0.45), 1);
    } else if (s) {
        const StatusChrome chrome = statusChrome(s->status(), isFocused());
        if (chrome.wash) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(*chrome.wash, 1));
            p.drawRoundedRect(frame, kPaneCornerRadius, kPaneCornerRadius);
        }
        stroke(withAlpha(chrome.border, 1), chrome.borderWidth);
    } else if (isFocused()) {
        stroke(withAlpha(Theme::gold, 0.8), 1);
    } else {
        stroke(qColor(Theme::hairline), 1);
    }
    if (dropZone_) {
        const PaneRect r = dropHighlightRect(*dropZone_, width(), height());
        const QRectF area = QRectF(r.x, r.y, r.width, r.height).adjusted(1, 1, -1, -1);
        p.setPen(QPen(qColor(Theme::gold), 2));
        p.setBrush(withAlpha(Theme::gold, 0.14));
        p.drawRoundedRect(area, kPaneCornerRadius, kPaneCornerRadius);
    }
}

bool PaneView::acceptsDrag(const QDropEvent& event) const {
    // Only our own drags: another program's drop has no source here.
    const QObject* source = store_.dragSource ? store_.dragSource(event) : event.source();
    const QMimeData* mime = event.mimeData();
    return source && mime && mime->hasText() && mime->hasFormat(QString::fromLatin1(kSessionMimeType));
}

void PaneView::setDropZone(std::optional<PaneDropZone> zone) {
    if (zone == dropZone_) return;
    dropZone_ = zone;
    update();
}

void PaneView::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPointF at = event->position();
    setDropZone(hitTestDropZone(at.x(), at.y(), width(), height()));
}

void PaneView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const QPointF at = event->position();
    setDropZone(hitTestDropZone(at.x(), at.y(), width(), height()));
}

void PaneView::dragLeaveEvent(QDragLeaveEvent*) { setDropZone(std::nullopt); }

void PaneView::dropEvent(QDropEvent* event) {
    const QPointF at = event->position();
    const PaneDropZone zone = hitTestDropZone(at.x(), at.y(), width(), height());
    setDropZone(std::nullopt);
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const auto id = Uuid::fromString(event->mimeData()->text().toStdString());
    if (id && store_.dropSessionOnPane) store_.dropSessionOnPane(*id, leaf_.id, zone, projectID_);
}

void PaneView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !session()) {
        if (store_.focusPane) store_.focusPane(leaf_.id, projectID_);
        if (store_.openLauncherFor) store_.openLauncherFor(projectID_, leaf_.id);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Hover redraws the empty pane on the next turn: the enter and leave events
// are still on their way to the children a rebuild would delete.
void PaneView::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    if (!session()) scheduleRefresh();
    QWidget::enterEvent(event);
}

void PaneView::leaveEvent(QEvent* event) {
    hovering_ = false;
    if (!session()) scheduleRefresh();
    QWidget::leaveEvent(event);
}

QMimeData* PaneView::makeDragData() {
    if (store_.clearDraggingProject) store_.clearDraggingProject();
    auto* mime = new QMimeData;
    SessionController* s = session();
    if (!s) return mime;
    const QString id = QString::fromStdString(s->id().text()).toUpper();
    mime->setText(id);
    mime->setData(QString::fromLatin1(kSessionMimeType), id.toUtf8());
    return mime;
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        const double radius = kPaneCornerRadius - kPaneInset;
        QPainterPath path;
        path.addRoundedRect(QRectF(content_->rect()), radius, radius);
        content_->setMask(QRegion(path.toFillPolygon().toPolygon()));
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool header = widget && widget->objectName() == QLatin1String("paneHeader");
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (store_.focusPane) store_.focusPane(leaf_.id, projectID_);
            headerPressed_ = header;
            pressAt_ = mouse->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseMove && header && headerPressed_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            headerPressed_ = false;
            auto* drag = new QDrag(widget);
            drag->setMimeData(makeDragData());
            drag->exec(Qt::MoveAction);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        headerPressed_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
