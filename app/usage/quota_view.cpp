/*
 * Lays out the quota service's published values as cards and keeps them current through signals
 * and a timer. A change reaches the screen through rebuild, which has bodyShape describe the
 * wanted widgets as a string. If the string is unchanged, updateBody writes the new values into
 * rows and lines found by object name; if it differs, the body is thrown away and built again. The
 * string, the card builders and updateBody must therefore agree on which widgets exist and what
 * they are called. Requests for fresh values go through refreshIfDue, with an urgency that depends
 * on what prompted them.
 */
#include "app/usage/quota_view.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

#include "app/agents/login_session.hpp"
#include "app/agents/tools_manager.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/hover_button.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "app/usage/quota_gauge_row.hpp"
#include "app/usage/quota_service.hpp"
#include "core/activity/usage/quota_panel.hpp"
#include "core/agents/agent_tool.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

// Looks the text up in the language set at the time of the call. A widget built with it keeps that
// text, which is why the language is part of bodyShape.
QString uiText(std::string_view key) { return qs(L10n::t(key)); }

// Replaces the colour's own alpha instead of scaling it, so a half transparent colour passed with
// 0.8 comes out at 0.8, not 0.4.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor tintColor(QuotaPanel::Tint tint) {
    switch (tint) {
        case QuotaPanel::Tint::amber: return qColor(Theme::amber);
        case QuotaPanel::Tint::red: return qColor(Theme::red);
        case QuotaPanel::Tint::secondary: return qColor(Theme::textSecondary);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new tint is left out.
    return qColor(Theme::amber);
}

QLabel* textLabel(const QString& text, double pointSize, const QColor& color, QFont::Weight weight = QFont::Normal,
                  QWidget* parent = nullptr) {
    // The 12 passed here doesn't last: the font set below replaces it. It goes through
    // setPointSizeF because the sizes used here include fractions such as 12.5.
    QLabel* l = plainLabel(text, 12, color, false, parent);
    QFont font = l->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    l->setFont(font);
    return l;
}

QLabel* symbolLabel(std::string_view name, int size, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    // The pixmap is drawn once, for the parent's pixel ratio at this moment; without a parent the
    // ratio is 1. The symbol's name also becomes the object name, so the label can be found by it.
    l->setPixmap(symbolPixmap(name, size, color, parent != nullptr ? parent->devicePixelRatioF() : 1.0));
    l->setFixedSize(size, size);
    l->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return l;
}

// A rounded rectangle behind the widget's content and its outline in front.
class RoundedFrame : public QWidget {
public:
    RoundedFrame(qreal radius, QColor fill, QColor stroke, QWidget* parent)
        : QWidget(parent), radius_(radius), fill_(std::move(fill)), stroke_(std::move(stroke)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen one unit wide is centred on its path, so the path is moved in by half a unit to
        // keep the whole outline inside the widget. For a width of 28 the path runs from 0.5 to
        // 27.5 and the line covers 0 to 28. The buttons below do the same.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(stroke_, 1));
        painter.setBrush(fill_);
        painter.drawRoundedRect(r, radius_, radius_);
    }

private:
    qreal radius_;
    QColor fill_;
    QColor stroke_;
};

class RefreshButton : public HoverButton {
public:
    explicit RefreshButton(QWidget* parent) : HoverButton(parent) {
        setFixedSize(28, 28);
        setToolTip(uiText("quota.refresh"));
        setObjectName(QStringLiteral("quotaRefreshButton"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(qColor(Theme::hairline), 1));
        // The white fill follows the hover level, from 0.05 alpha at level 0 to 0.10 at level 1,
        // while the glyph's colour switches at once with isHovering.
        painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.05 + 0.05 * hoverLevel())));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const QColor tint = isHovering() ? qColor(Theme::textPrimary) : qColor(Theme::textSecondary);
        const int glyph = 12;
        // Centres the glyph: in the 28 square button it starts at (28 - 12) / 2 = 8 on both axes.
        painter.drawPixmap(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0),
                           symbolPixmap("arrow.clockwise", glyph, tint, devicePixelRatioF()));
    }
};

// A pill with the tool's brand icon and name; a click opens its login.
class ConnectButton : public HoverButton {
public:
    ConnectButton(AppStore& store, const AgentTool& tool, QWidget* parent) : HoverButton(parent), tool_(tool) {
        setToolTip(uiText("auth.connect"));
        setText(QString::fromUtf8(tool.name.data(), static_cast<qsizetype>(tool.name.size())));
        QFont f = font();
        f.setPointSizeF(12.5);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setObjectName(QStringLiteral("connect.") + QString::fromUtf8(tool.id.data(), static_cast<qsizetype>(tool.id.size())));
        // The handler takes its own copy of the tool and touches nothing of the button, so it can
        // run to its end even if closing the overlays removes the panel. With the store as
        // context, the connection ends with the store or with the button, whichever goes first.
        connect(this, &QAbstractButton::clicked, &store, [&store, tool = tool_] {
            store.closeOverlays();
            startLoginSession(store, tool);
        });
    }
    [[nodiscard]] QSize sizeHint() const override {
        // These numbers repeat the offsets of paintEvent and have to change together with them. A
        // tool with a session kind, 60 units of text and a font height of 17 gives 13 + 21 + 60 +
        // 13 = 107 by 7 + 17 + 7 = 31. Without a session kind no icon is drawn and the 21 fall
        // away.
        const int icon = tool_.sessionKind ? 14 + 7 : 0;
        return {13 + icon + fontMetrics().horizontalAdvance(text()) + 13, 7 + std::max(14, fontMetrics().height()) + 7};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor stroke = isHovering() ? withAlpha(qColor(Theme::accent), 0.5) : qColor(Theme::hairline);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.05 + 0.04 * hoverLevel())));
        // Half the height as radius makes both ends full half circles at whatever height the
        // layout gives.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        qreal x = 13;
        if (tool_.sessionKind) {
            painter.drawPixmap(QPointF(x, (height() - 14) / 2.0), BrandIcon::pixmap(*tool_.sessionKind, 14, devicePixelRatioF()));
            x += 14 + 7;
        }
        painter.setPen(isHovering() ? qColor(Theme::textPrimary) : qColor(Theme::textSecondary));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    AgentTool tool_;
};

// A plain pill button without hover: the note's inline connect and the
// alert note's settings button.
class PillButton : public QAbstractButton {
public:
    // The margins are in Qt's order of left, top, right, bottom and count only in sizeHint;
    // painting centres the text in the whole rectangle. The parent may be null when a layout
    // adopts the button later, as with the inline connect button.
    PillButton(const QString& text, QColor textColor, QColor fill, QColor stroke, QFont::Weight weight, double size,
               QMargins padding, QWidget* parent)
        : QAbstractButton(parent), textColor_(std::move(textColor)), fill_(std::move(fill)), stroke_(std::move(stroke)),
          padding_(padding) {
        setText(text);
        QFont f = font();
        f.setPointSizeF(size);
        f.setWeight(weight);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was, and the button can't be reached with
        // Tab.
        setFocusPolicy(Qt::NoFocus);
    }
    [[nodiscard]] QSize sizeHint() const override {
        return {padding_.left() + fontMetrics().horizontalAdvance(text()) + padding_.right(),
                padding_.top() + fontMetrics().height() + padding_.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(stroke_, 1));
        painter.setBrush(fill_);
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(textColor_);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor textColor_;
    QColor fill_;
    QColor stroke_;
    QMargins padding_;
};

// The kit's spinner, 14 across in a 28 square slot.
QWidget* busyIndicator(QWidget* parent) {
    auto* busy = new SmallSpinner(14, parent);
    // The margins of 7 on each side leave 28 - 14 = 14 for the spinner, so it takes as much room
    // as the refresh button and the header doesn't move when the two swap.
    busy->setFixedSize(28, 28);
    busy->setContentsMargins(7, 7, 7, 7);
    busy->setObjectName(QStringLiteral("quotaBusy"));
    return busy;
}

// Builds the tinted box around an icon, a wrapping text and, if given, a trailing widget. The
// trailing widget may come without a parent: the note takes it over and deletes it with itself.
// Null leaves the text the full remaining width.
QWidget* statusNote(std::string_view icon, const QColor& tint, const QString& text, QWidget* trailing, QWidget* parent) {
    auto* note = new RoundedFrame(9, withAlpha(tint, 0.08), withAlpha(tint, 0.2), parent);
    note->setObjectName(QStringLiteral("statusNote"));
    // The colour goes straight into the frame's painting and can't be read back from there; the
    // property keeps it readable from outside.
    note->setProperty("tint", tint);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(symbolLabel(icon, 13, tint, note), 0, Qt::AlignVCenter);
    QLabel* message = textLabel(text, 12.5, qColor(Theme::textPrimary), QFont::Normal, note);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("noteText"));
    // The message is the one item with a stretch factor, so it takes the spare width and wraps,
    // while the icon and the trailing widget keep their own size.
    row->addWidget(message, 1);
    if (trailing != nullptr) {
        row->addSpacing(12);
        trailing->setParent(note);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return note;
}

// Resolves a note from the core rules, which carries a text key and a tint name, into the text and
// colour of the current language and theme.
QWidget* statusNote(const QuotaPanel::Note& note, QWidget* trailing, QWidget* parent) {
    return statusNote(note.icon, tintColor(note.tint), uiText(note.textKey), trailing, parent);
}

QWidget* loadingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("loadingRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(9);
    // This spinner has the same object name, quotaBusy, as the one in the header, so a search by
    // that name should start from the row or from the header.
    auto* busy = busyIndicator(row);
    busy->setFixedSize(16, 16);
    layout->addWidget(busy);
    layout->addWidget(textLabel(uiText("quota.loading"), 12.5, qColor(Theme::textSecondary), QFont::Normal, row));
    layout->addStretch();
    return row;
}

// The card's frame: brand icon, name, the plan badge, then the content.
QWidget* providerCard(SessionKind kind, const QString& name, const std::optional<std::string>& plan, QWidget* parent,
                      QVBoxLayout*& content) {
    auto* card = new RoundedFrame(14, qColor(Theme::cardFill), qColor(Theme::hairline), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    auto* icon = new QLabel(card);
    icon->setPixmap(BrandIcon::pixmap(kind, 18, card->devicePixelRatioF()));
    icon->setFixedSize(18, 18);
    header->addWidget(icon);
    header->addWidget(textLabel(name, 15.5, qColor(Theme::textPrimary), QFont::DemiBold, card));
    // No badge label is made when planBadge gives nothing. The badge's text is part of bodyShape
    // because updateBody never touches this header, so a changed plan needs a new card.
    if (const auto badge = QuotaPanel::planBadge(plan)) {
        auto* label = textLabel(qs(*badge), 10.5, qColor(Theme::accent), QFont::DemiBold, card);
        QFont f = label->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        label->setFont(f);
        label->setObjectName(QStringLiteral("planBadge"));
        label->setContentsMargins(7, 2, 7, 2);
        // The selector uses the object name set just above; with another name the pill would lose
        // its background. The alpha here is out of 255, so 31 is about 12 %.
        label->setStyleSheet(QStringLiteral("QLabel#planBadge { background: rgba(209, 254, 23, 31); border-radius: 8px; }"));
        header->addWidget(label);
    }
    header->addStretch();
    column->addLayout(header);
    content = new QVBoxLayout;
    content->setSpacing(16);
    column->addLayout(content);
    return card;
}

}  // namespace

// Builds the fixed parts, header and refresh slot, and then the first body. The tool manager is
// read from sources_, not from the parameter, which has been moved from by then; this rests on
// sources_ being declared before tools_.
QuotaView::QuotaView(AppStore& store, QuotaService& quota, QuotaViewSources sources, QWidget* parent)
    : ScrollingPanel(kMaxWidth, parent), store_(store), quota_(quota), sources_(std::move(sources)),
      tools_(sources_.tools) {
    setObjectName(QStringLiteral("quotaView"));
    header_ = new PanelHeader(store_, uiText("quota.title"), QString(), this);
    auto* slot = new QWidget;
    slot->setFixedSize(28, 28);
    refreshSlot_ = new QStackedLayout(slot);
    auto* refresh = new RefreshButton(slot);
    connect(refresh, &QAbstractButton::clicked, this, [this] { quota_.refreshIfDue(QuotaService::Urgency::manual); });
    // The order matters: rebuild picks the page by number, 0 for the button and 1 for the spinner.
    refreshSlot_->addWidget(refresh);
    refreshSlot_->addWidget(busyIndicator(slot));
    header_->addTrailing(slot);
    // The column holds the header at 0 and the stretch after it. rebuild inserts the body at index
    // 1, between them, so another widget added here would need that index changed.
    column()->addWidget(header_);
    column()->addStretch();

    connect(&quota_, &QuotaService::changed, this, &QuotaView::rebuild);
    // Without a tool manager nothing reports a changed login, and the cards then follow a login
    // only when some other event leads to a rebuild.
    if (tools_) connect(tools_, &ToolsManager::authStatesChanged, this, &QuotaView::rebuild);
    // A child, so that a test can wait on its ticks.
    tick_.setParent(this);
    tick_.setObjectName(QStringLiteral("quotaRefreshTick"));
    tick_.setInterval(sources_.refreshInterval);
    // Runs only between showEvent and hideEvent. The rebuild doesn't wait for the refresh: it
    // moves the time-dependent texts even when the service decides not to start one.
    connect(&tick_, &QTimer::timeout, this, [this] {
        quota_.refreshIfDue(QuotaService::Urgency::visible);
        rebuild();  // the reset lines move on
    });
    // The signal comes from the application, so it also arrives while the panel is hidden; the
    // visibility check keeps a hidden panel from asking.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) quota_.refreshIfDue(QuotaService::Urgency::background);
    });
    // Gives the panel a body before it is first shown, so body() isn't null once the constructor
    // is done.
    rebuild();
}

// The answer comes from the first source there is: the callback, then the tool manager, then plain
// true. tools_ is a guarded pointer, so once the manager is destroyed this falls through to true
// instead of using a dead object.
bool QuotaView::connected(SessionKind kind) const {
    if (sources_.isConnected) return sources_.isConnected(kind);
    if (tools_) return tools_->isConnected(kind);
    return true;
}

void QuotaView::showEvent(QShowEvent* event) {
    ScrollingPanel::showEvent(event);
    quota_.refreshIfDue(QuotaService::Urgency::visible);
    // Starting a running timer restarts it, so the next tick is a full interval after the latest
    // appearance, 60 seconds by default.
    tick_.start();
}

void QuotaView::hideEvent(QHideEvent* event) {
    ScrollingPanel::hideEvent(event);
    tick_.stop();
}

// Brings the whole panel in line with the service and can be called at any time, as often as
// wanted. The subtitle and the refresh slot live outside the body and are set on every call, so
// they play no part in the shape comparison.
void QuotaView::rebuild() {
    const bool claude = connected(SessionKind::claude);
    const bool codex = connected(SessionKind::codex);
    header_->subtitleLabel()->setText(
        qs(formatText(L10n::t("quota.subtitle"), {QuotaPanel::sourceList(L10n::language(), claude, codex)})));
    refreshSlot_->setCurrentIndex(quota_.refreshing() ? 1 : 0);

    QString shape = bodyShape(claude, codex);
    // The body is null only on the first call, which always builds. After that an equal shape
    // keeps the widgets, so a tick or a new percentage doesn't make the rows vanish and come back.
    if (body_ != nullptr && shape == bodyShape_) {
        updateBody();
        return;
    }
    bodyShape_ = std::move(shape);
    if (body_ != nullptr) {
        // Later, since a click inside it may be what asked for the rebuild;
        // out of the tree at once, so nothing finds the old rows.
        column()->removeWidget(body_);
        // A widget without a parent is a window of its own, hence the hide first. Once it is out
        // of the tree no parent will delete it, so deleteLater is what frees it.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // Made without a parent and filled before it enters the column; insertWidget below then gives
    // it its parent.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("quotaBody"));
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ScrollingPanel::kSpacing);
    if (claude) layout->addWidget(claudeCard(body_));
    if (codex) layout->addWidget(codexCard(body_));
    // One connected agent is enough for the alert note. With neither connected, the empty state is
    // the body's only content.
    layout->addWidget(claude || codex ? alertNote(body_) : emptyState(body_));
    column()->insertWidget(1, body_);
}

// Joins what decides the widgets into one string, with the characters 0, 1 and 2 as separators so
// that neighbouring pieces can't run together. Language value 0, Claude loading without plan,
// values or note, and Codex not connected give: 0, separator, claude:, separator, loading,
// separator. The branches mirror those of claudeCard and codexCard; a new widget that can come and
// go needs its mark here, or it will be missing until something else changes the shape.
QString QuotaView::bodyShape(bool claude, bool codex) const {
    // Everything that decides which widgets there are; the values they show
    // are not part of it.
    const Date now = quota_.now();
    const TimeZone zone = quota_.zone();
    // The notes' texts are read once, in the language of the time.
    QString s = QString::number(static_cast<int>(L10n::language())) + QChar(2);
    // The shape of a row is asked for with the current time and zone, so the passing of time alone
    // can lead to a new body. The order of the windows counts too.
    auto windows = [&](const std::vector<QuotaWindow>& list) {
        for (const QuotaWindow& w : list) s += QuotaGaugeRow::shape(w, now, zone) + QChar(1);
    };
    // Takes the text's key, not the text, as the language at the front already covers translation.
    // The plus sign stands for the connect button, and the closing separator is added even when
    // there is no note.
    auto note = [&](const std::optional<QuotaPanel::Note>& n) {
        if (n) s += qs(std::string(n->icon)) + QChar(0) + qs(std::string(n->textKey)) + QChar(0) +
                    QString::number(static_cast<int>(n->tint)) + (n->connectButton ? QStringLiteral("+") : QString());
        s += QChar(2);
    };
    if (claude) {
        const auto& values = quota_.claude();
        const auto availability = quota_.claudeAvailability();
        s += QStringLiteral("claude:") + qs(QuotaPanel::planBadge(quota_.claudePlan()).value_or("")) + QChar(2);
        // For the extra usage line only its presence counts; its wording is left to updateBody.
        // The note is added after both branches, because it can stand beside values as well as in
        // place of them.
        if (values) {
            windows(values->windows);
            s += QuotaPanel::extraUsageLine(L10n::language(), *values) ? QStringLiteral("extra") : QString();
        } else if (QuotaPanel::claudeLoading(false, availability)) {
            s += QStringLiteral("loading");
        }
        note(QuotaPanel::claudeNote(values.has_value(), availability));
    }
    if (codex) {
        const auto& values = quota_.codex();
        // The plan comes with the Codex values themselves, so without values there is no badge
        // either.
        s += QStringLiteral("codex:") +
             qs(QuotaPanel::planBadge(values ? values->planType : std::nullopt).value_or("")) + QChar(2);
        if (values) {
            windows(values->windows);
            s += QuotaPanel::capturedLine(L10n::language(), *values, now) ? QStringLiteral("captured") : QString();
        } else if (QuotaPanel::codexLoading(quota_.lastUpdated().has_value(), quota_.refreshing())) {
            s += QStringLiteral("loading");
        } else {
            // One word is enough for the empty note, since codexEmptyNote takes no arguments and
            // its text can change only with the language.
            s += QStringLiteral("empty");
        }
    }
    return s;
}

// Writes new values into the present widgets and creates or removes none. It relies on the shape
// having just been found equal: notes, badges and loading rows are left alone because the shape
// fixes them.
void QuotaView::updateBody() {
    const Date now = quota_.now();
    const TimeZone zone = quota_.zone();
    // Looks for a row by window id inside its own card, so an id used by both agents wouldn't mix
    // them up. The service may still hold values of an agent that isn't connected; its card is
    // then not found and the values are passed over.
    auto rows = [&](const char* card, const std::vector<QuotaWindow>& windows) {
        auto* box = body_->findChild<QWidget*>(QString::fromLatin1(card));
        if (box == nullptr) return;
        for (const QuotaWindow& window : windows) {
            if (auto* row = box->findChild<QuotaGaugeRow*>(QString::fromStdString(window.id()))) row->show(window, now, zone);
        }
    };
    // An absent text leaves the label as it is. Its presence is part of the shape, so a line that
    // appears or disappears goes through a new body instead.
    auto line = [&](const char* name, const std::optional<std::string>& text) {
        if (auto* l = body_->findChild<QLabel*>(QString::fromLatin1(name)); l != nullptr && text) l->setText(qs(*text));
    };
    if (const auto& values = quota_.claude()) {
        rows("claudeCard", values->windows);
        line("extraUsage", QuotaPanel::extraUsageLine(L10n::language(), *values));
    }
    if (const auto& values = quota_.codex()) {
        rows("codexCard", values->windows);
        line("capturedAt", QuotaPanel::capturedLine(L10n::language(), *values, now));
    }
}

// Fills the card from top to bottom with the gauge rows or the loading row, then the note, then
// the extra usage line. With neither values nor loading, the note alone explains the card.
QWidget* QuotaView::claudeCard(QWidget* parent) {
    QVBoxLayout* content = nullptr;
    QWidget* card = providerCard(SessionKind::claude, QStringLiteral("Claude Code"), quota_.claudePlan(), parent, content);
    card->setObjectName(QStringLiteral("claudeCard"));
    const Date now = quota_.now();
    const TimeZone zone = quota_.zone();
    const auto& values = quota_.claude();
    const auto availability = quota_.claudeAvailability();
    if (values) {
        for (const QuotaWindow& window : values->windows) {
            auto* row = new QuotaGaugeRow(window, now, zone, card);
            // The window's id as object name is what updateBody searches for; a row under another
            // name would keep its first values.
            row->setObjectName(QString::fromStdString(window.id()));
            content->addWidget(row);
        }
    } else if (QuotaPanel::claudeLoading(false, availability)) {
        content->addWidget(loadingRow(card));
    }
    if (const auto note = QuotaPanel::claudeNote(values.has_value(), availability)) {
        QWidget* trailing = nullptr;
        const AgentTool* tool = AgentTool::forKind(SessionKind::claude);
        // A note can ask for the button, but without a known tool there is nothing to log in to,
        // and the note then shows its text alone.
        if (note->connectButton && tool != nullptr) {
            auto* button = new PillButton(uiText("auth.connect"), qColor(Theme::accent), Qt::transparent,
                                          withAlpha(qColor(Theme::accent), 0.5), QFont::DemiBold, 12.5,
                                          QMargins(11, 5, 11, 5), nullptr);
            button->setObjectName(QStringLiteral("inlineConnect"));
            AppStore& store = store_;
            // As in ConnectButton, the handler holds the store and a copy of the tool, not the
            // view or the pointer, so it doesn't depend on the panel outliving closeOverlays.
            connect(button, &QAbstractButton::clicked, &store, [&store, row = *tool] {
                store.closeOverlays();
                startLoginSession(store, row);
            });
            trailing = button;
        }
        content->addWidget(statusNote(*note, trailing, card));
    }
    // The values are checked a second time so that this line ends up below the note, not directly
    // under the rows.
    if (values) {
        if (const auto extra = QuotaPanel::extraUsageLine(L10n::language(), *values)) {
            auto* line = textLabel(qs(*extra), 11.5, qColor(Theme::textSecondary), QFont::Normal, card);
            line->setObjectName(QStringLiteral("extraUsage"));
            content->addWidget(line);
        }
    }
    return card;
}

// Unlike Claude's card it shows exactly one of three things: the rows with the time they were
// captured, the loading row, or the empty note. No note stands beside values here.
QWidget* QuotaView::codexCard(QWidget* parent) {
    const auto& values = quota_.codex();
    QVBoxLayout* content = nullptr;
    QWidget* card = providerCard(SessionKind::codex, QStringLiteral("Codex"),
                                 values ? values->planType : std::nullopt, parent, content);
    card->setObjectName(QStringLiteral("codexCard"));
    const Date now = quota_.now();
    if (values) {
        const TimeZone zone = quota_.zone();
        for (const QuotaWindow& window : values->windows) {
            auto* row = new QuotaGaugeRow(window, now, zone, card);
            row->setObjectName(QString::fromStdString(window.id()));
            content->addWidget(row);
        }
        if (const auto captured = QuotaPanel::capturedLine(L10n::language(), *values, now)) {
            auto* line = textLabel(qs(*captured), 11.5, qColor(Theme::textSecondary), QFont::Normal, card);
            line->setObjectName(QStringLiteral("capturedAt"));
            content->addWidget(line);
        }
    } else if (QuotaPanel::codexLoading(quota_.lastUpdated().has_value(), quota_.refreshing())) {
        // Whether this is loading or empty is judged from two facts of the service: whether it has
        // ever been updated and whether a refresh is running.
        content->addWidget(loadingRow(card));
    } else {
        content->addWidget(statusNote(QuotaPanel::codexEmptyNote(), nullptr, card));
    }
    return card;
}

QWidget* QuotaView::alertNote(QWidget* parent) {
    const QColor gold = qColor(Theme::gold);
    auto* note = new RoundedFrame(11, withAlpha(gold, 0.06), withAlpha(gold, 0.16), parent);
    note->setObjectName(QStringLiteral("quotaAlertNote"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);
    row->addWidget(symbolLabel("bell.badge.fill", 13, gold, note), 0, Qt::AlignVCenter);
    QLabel* text = textLabel(uiText("quota.alertNote"), 12.5, qColor(Theme::textSecondary), QFont::Normal, note);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->addSpacing(12);
    auto* settings = new PillButton(uiText("quota.openSettings"), qColor(Theme::textSecondary),
                                    QColor::fromRgbF(1, 1, 1, 0.05f), qColor(Theme::hairline), QFont::Medium, 12,
                                    QMargins(10, 5, 10, 5), note);
    settings->setObjectName(QStringLiteral("openSettings"));
    AppStore& store = store_;
    connect(settings, &QAbstractButton::clicked, &store, [&store] {
        // Read before the overlays close, since closing them may change the answer. The button
        // thus acts as a switch: settings that were open end up closed, and settings that were
        // closed end up open.
        const bool shown = store.isPanelShown(AppStore::Panel::settings);
        store.closeOverlays();
        store.setPanelShown(AppStore::Panel::settings, !shown);
    });
    row->addWidget(settings, 0, Qt::AlignVCenter);
    return note;
}

QWidget* QuotaView::emptyState(QWidget* parent) {
    auto* box = new RoundedFrame(14, qColor(Theme::cardFill), qColor(Theme::hairline), parent);
    box->setObjectName(QStringLiteral("quotaEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 46, 24, 46);
    column->setSpacing(16);
    column->addWidget(symbolLabel("speedometer", 27, withAlpha(qColor(Theme::textSecondary), 0.8), box), 0,
                      Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(textLabel(uiText("quota.empty.title"), 15, qColor(Theme::textPrimary), QFont::DemiBold, box), 0,
                     Qt::AlignHCenter);
    QLabel* body = textLabel(uiText("quota.empty.text"), 12.5, qColor(Theme::textSecondary), QFont::Normal, box);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    // A set width: a wrapped label asked for its height at another width
    // leaves a gap or cuts a line.
    body->setFixedWidth(380);
    texts->addWidget(body, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    auto* connects = new QHBoxLayout;
    connects->setContentsMargins(0, 2, 0, 0);
    connects->setSpacing(10);
    // The stretches on both sides keep the buttons centred, whether there are two, one or none.
    connects->addStretch();
    for (SessionKind kind : {SessionKind::claude, SessionKind::codex}) {
        // An agent without a known tool gets no button.
        if (const AgentTool* tool = AgentTool::forKind(kind)) connects->addWidget(new ConnectButton(store_, *tool, box));
    }
    connects->addStretch();
    column->addLayout(connects);
    return box;
}

}  // namespace orvane
