/*
 * Builds the widget for one page of the tour, fresh on each call and with its texts looked up at
 * that moment. `makeTourPage` chooses between the welcome page, the two system pages and a
 * `TourStep`, which sets a picture over a title and a body. The pictures come from
 * `featureIllustration` without a parent, and `TourStep` adopts them. A picture made of several
 * parts is laid out once by `stackOf` and then frozen at that size. Shortcuts shown in the
 * pictures are read from the menu's own command table, so they follow the bindings there.
 */
#include "app/settings/tour_pages.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/settings/tour_mocks.hpp"
#include "app/settings/tour_step_parts.hpp"
#include "app/settings/tour_system_pages.hpp"
#include "app/settings/welcome_tour.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/tour_mock_rules.hpp"
#include "core/shell/menu_commands.hpp"

namespace orvane {

namespace {

using TourPaint::color;

QString localised(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// Uses the first shortcut only, even when a command has several. A command without one gives an
// empty list, and `ShortcutHint` then draws its label with no caps before it.
QStringList keysOf(MenuCommand command) {
    QStringList keys;
    const auto& shortcuts = menuCommandInfo(command).shortcuts;
    if (shortcuts.empty()) return keys;
    for (const std::string& key : TourMockRules::shortcutKeys(shortcuts.front())) keys << QString::fromStdString(key);
    return keys;
}

// The first page's picture: two agent cards, a little turned, on a glow.
class WelcomeHero : public QWidget {
public:
    explicit WelcomeHero(QWidget* parent) : QWidget(parent) {
        setFixedSize(380, 230);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The cards are never shown as child widgets, since a plain widget cannot be drawn turned.
        // They stay hidden and serve as models that `drawCard` renders into pictures; as children
        // of the hero they are freed with it.
        codex_ = new AgentCard(SessionKind::codex, Theme::green, this);
        claude_ = new AgentCard(SessionKind::claude, Theme::blue, this);
        codex_->hide();
        claude_->hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // The glow of 190 around, pressed into the hero's height so it
        // ends clear rather than at the hero's edges.
        p.save();
        p.translate(centre);
        // 230 / 380 is about 0.605, so the radius of 190 becomes 115 upwards and downwards,
        // exactly half the hero's height, while it stays 190 sideways, half the width.
        p.scale(1, height() / 380.0);
        QRadialGradient glow(QPointF(0, 0), 190);
        // Before its first stop a gradient keeps that stop's colour, so the innermost 10 are even
        // and the fade to clear runs from 10 to 190.
        glow.setColorAt(10.0 / 190, color(Theme::accent, 0.10));
        glow.setColorAt(1, color(Theme::accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), 190, 190);
        p.restore();
        const double cardWidth = codex_->width();
        // With cards 152 wide the row is 318, which puts the first card at 31 and the second at
        // 197, and leaves 31 free at the right as well.
        const double rowWidth = cardWidth * 2 + 14;
        const double left = centre.x() - rowWidth / 2;
        drawCard(p, *codex_, QPointF(left, centre.y() - codex_->height() / 2.0), -2, false);
        // The second card sits 12 higher, turns the other way and alone casts a shadow. It is
        // drawn last so that the shadow falls over the first card.
        drawCard(p, *claude_, QPointF(left + cardWidth + 14, centre.y() - claude_->height() / 2.0 - 12), 2, true);
    }

private:
    // Renders the card upright into a pixmap, then draws that pixmap turned about the card's
    // centre. `at` is the top left corner the card would have without the turn.
    static void drawCard(QPainter& p, AgentCard& card, QPointF at, double degrees, bool shadow) {
        const qreal ratio = p.device()->devicePixelRatioF();
        QPixmap picture(card.size() * ratio);
        // The pixmap has `ratio` times the card's size in pixels. Setting the ratio before
        // rendering lets the card paint in its usual units and still fill all of them, and makes
        // the pixmap draw at the card's own size later.
        picture.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and what the card leaves unpainted, such as the
        // corners outside its rounding, has to stay clear.
        picture.fill(Qt::transparent);
        // `DrawChildren` alone leaves out the window background, which would otherwise fill those
        // corners.
        card.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        p.save();
        p.translate(at + QPointF(card.width() / 2.0, card.height() / 2.0));
        p.rotate(degrees);
        const QRectF box(-card.width() / 2.0, -card.height() / 2.0, card.width(), card.height());
        if (shadow) {
            // Black at 30 %, 14 soft, 8 down.
            TourCanvas c(p, nullptr);
            // Seven rounded boxes, the widest first, stand in for a blur. The spread shrinks from
            // 14 to 2 while the alpha grows from 3 to 19. The factors (8 - i) / 4 add up to 7, so
            // before rounding the alphas sum to 30 % of 255.
            for (int i = 7; i >= 1; --i) {
                const double spread = i * 2.0;
                c.rounded(box.translated(0, 8).adjusted(-spread, -spread, spread, spread), 11 + spread,
                          QColor(0, 0, 0, qRound(0.30 * 255 / 7.0 * (8 - i) / 4.0)));
            }
        }
        p.drawPixmap(box.topLeft(), picture);
        p.restore();
    }

    AgentCard* codex_;
    AgentCard* claude_;
};

QWidget* welcomePage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addStretch();
    column->addWidget(new WelcomeHero(page), 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(tourLabel(localised("tour.welcome.title"), 26, color(Theme::textPrimary), QFont::Bold, page), 0,
                     Qt::AlignHCenter);
    texts->addWidget(tourLabel(localised("tour.welcome.subtitle"), 15, color(Theme::accent), QFont::Medium, page), 0,
                     Qt::AlignHCenter);
    texts->addWidget(tourLabel(localised("tour.welcome.body"), 14, color(Theme::textSecondary), QFont::Normal, page, 460),
                     0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addStretch();
    return page;
}

// A column of parts laid out by its own layout, sized to what they need.
QWidget* stackOf(QBoxLayout* layout) {
    auto* holder = new QWidget;
    // Installing the layout also makes the holder the parent of the widgets already in it and in
    // its nested layouts. That is why the parts can be created without a parent.
    holder->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    holder->adjustSize();
    // Fixed, so that `TourStep`, which sizes a picture by its hints, cannot squeeze or stretch the
    // parts.
    holder->setFixedSize(holder->sizeHint());
    return holder;
}

QWidget* layoutIllustration() {
    // Closer than the design's 14, so the three parts spill less over the
    // band the page gives them.
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(new LayoutMock, 0, Qt::AlignHCenter);
    // The preset keys as the menu binds them: the shared modifiers, then one
    // key per preset.
    auto* keys = new QHBoxLayout;
    keys->setSpacing(5);
    // Views hold no copy of the text, so the strings behind them must last until `presetKeys` has
    // read them.
    std::vector<std::string_view> shortcuts;
    for (MenuCommand command : {MenuCommand::layoutSingle, MenuCommand::layoutTwoColumns, MenuCommand::layoutTwoRows,
                                MenuCommand::layoutOnePlusTwo, MenuCommand::layoutGrid}) {
        const auto& bound = menuCommandInfo(command).shortcuts;
        // A preset without a shortcut is left out, so the list can be shorter than the five
        // commands, or empty.
        if (!bound.empty()) shortcuts.push_back(bound.front());
    }
    const TourMockRules::PresetKeys presets = TourMockRules::presetKeys(shortcuts);
    for (const std::string& key : presets.modifiers) keys->addWidget(new KeyCap(QString::fromStdString(key)));
    for (const std::string& key : presets.keys) keys->addWidget(new KeyCap(QString::fromStdString(key)));
    keys->addSpacing(6);
    keys->addWidget(tourLabel(localised("tour.layout.hint"), 12, color(Theme::textSecondary), QFont::Normal, nullptr));
    column->addLayout(keys);
    // `addLayout` takes no alignment, and `setAlignment` only finds a layout that is already in
    // the column, so this has to follow the add.
    column->setAlignment(keys, Qt::AlignHCenter);
    auto* drag = new QHBoxLayout;
    drag->setSpacing(12);
    drag->addWidget(new DropSplitMock);
    drag->addWidget(tourLabel(localised("tour.layout.drag"), 12, color(Theme::textSecondary), QFont::Normal, nullptr, 320,
                              Qt::AlignLeft | Qt::AlignVCenter));
    column->addLayout(drag);
    column->setAlignment(drag, Qt::AlignHCenter);
    return stackOf(column);
}

QWidget* flowIllustration() {
    auto* row = new QHBoxLayout;
    row->setSpacing(28);
    row->addWidget(new PaletteMock);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    // This stretch and the one at the end keep the hints centred against the height of the
    // palette.
    column->addStretch();
    column->addWidget(new ShortcutHint(keysOf(MenuCommand::goToSession), localised("menu.goToSession")), 0, Qt::AlignLeft);
    column->addWidget(new ShortcutHint(keysOf(MenuCommand::newSession), localised("common.newSession")), 0, Qt::AlignLeft);
    column->addWidget(new MenuBarMock, 0, Qt::AlignLeft);
    column->addStretch();
    row->addLayout(column);
    return stackOf(row);
}

// The widget returned has no parent; the caller must hand it to one, as `makeTourPage` does
// through `TourStep`.
QWidget* featureIllustration(TourPage page) {
    switch (page) {
        case TourPage::projects: return new SidebarMock;
        case TourPage::layout: return layoutIllustration();
        case TourPage::flow: return flowIllustration();
        case TourPage::radar: return new RadarMock;
        case TourPage::shipped: return new ShippedMock;
        case TourPage::quota: return new QuotaMock;
        case TourPage::servers: return new ServersMock;
        case TourPage::review: return new ReviewMock;
        case TourPage::resume: return new ResumeMock;
        case TourPage::remote: return new RemoteMock;
        // These three pages are built elsewhere and have no picture. Naming them instead of using
        // a default lets the compiler warn when a new page is missing here.
        case TourPage::welcome:
        case TourPage::tools:
        case TourPage::notifications: break;
    }
    // An empty widget rather than null, because `TourStep` uses its illustration without a check.
    return new QWidget;
}

}  // namespace

// The page belongs to `parent`; with a null parent the caller owns it. The notifications page
// keeps a reference to `tour`, so `tour` must outlive it.
QWidget* makeTourPage(TourPage page, WelcomeTour& tour, QWidget* parent) {
    QWidget* made = nullptr;
    if (page == TourPage::welcome) {
        made = welcomePage(parent);
    } else if (page == TourPage::tools) {
        made = new TourToolsPage(tour.sources().tools, tour.sources().store, parent);
    } else if (page == TourPage::notifications) {
        made = new TourPermissionsPage(tour, parent);
    } else {
        const TourPageTexts texts = tourPageTexts(page);
        made = new TourStep(featureIllustration(page), localised(texts.title), localised(texts.body), parent);
    }
    // The name carries the enumerator's number, so reordering `TourPage` renames the pages for
    // whoever looks them up by name.
    made->setObjectName(QStringLiteral("tourPage%1").arg(static_cast<int>(page)));
    return made;
}

}  // namespace orvane
