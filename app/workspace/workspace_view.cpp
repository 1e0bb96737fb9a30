/*
 * Builds a project's bar and the pane area under it, both drawn from the store. A preset or
 * template click becomes a store call such as applyLayout, and the store's signals bring the
 * result back through WorkspaceView::refresh, which makes sure a layout exists, hands it to the
 * tree and refreshes the bar. Split fractions and the tree's size go the other way, from the tree
 * into the store. The bar keeps the project's id and looks the project up at each use. The store
 * and the worktree service are held by reference, so they must outlive these widgets.
 */
#include "app/workspace/workspace_view.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/git/worktree_service.hpp"
#include "app/git/worktrees_panel.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/project_edit_popover.hpp"
#include "app/ui/symbols.hpp"
#include "app/workspace/pane_tree_view.hpp"
#include "app/workspace/popover_position.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/project.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

QString text(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// The result points into the store's own list and is null once the project is gone, so callers
// look it up afresh and test it instead of keeping it.
const Project* projectWithID(const AppStore& store, const Uuid& id) {
    const auto& projects = store.projects();
    auto it = std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id == id; });
    return it == projects.end() ? nullptr : &*it;
}

QPixmap swatch(const Color& color) {
    QPixmap pixmap(10, 10);
    // A new pixmap's pixels are uninitialised; without this fill the corners outside the rounded
    // square would show whatever was there.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(color));
    painter.drawRoundedRect(QRectF(0, 0, 10, 10), 3, 3);
    return pixmap;
}

// The project's colour square and its name, 8 px apart whatever the
// style's own gap between an icon and a text.
class SwatchButton : public QToolButton {
public:
    static constexpr int kSquare = 10;
    static constexpr int kGap = 8;
    using QToolButton::QToolButton;

    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // A text 60 px wide in a font 17 px high gives 10 + 8 + 60 + 2 = 80 by 17 + 4 = 21. Inside
        // this class text() is the button's own label, not the translating function above. The
        // width must stay in step with the offsets in paintEvent, or the name is cut short.
        return {kSquare + kGap + metrics.horizontalAdvance(text()) + 2, std::max(kSquare, metrics.height()) + 4};
    }
    // The same as the hint, so a layout short of room does not squeeze the name.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Draws everything itself and never calls the base class, so the style's frame and hover
    // effect do not appear on this button. The square is centred by whole pixels: at a height of
    // 21 it starts at (21 - 10) / 2 = 5.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int top = (height() - kSquare) / 2;
        if (!icon().isNull()) p.drawPixmap(0, top, icon().pixmap(kSquare, kSquare));
        p.setPen(palette().color(QPalette::ButtonText));
        p.setFont(font());
        p.drawText(QRect(kSquare + kGap, 0, width() - kSquare - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QToolButton* plainButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// `tooltip` is a localisation key that buildPresets passes through text(). `make` is a plain
// function pointer, so the lambdas in the table must capture nothing.
struct Preset {
    const char* symbol;
    const char* tooltip;
    PaneNode (*make)();
};

// Each click calls `make` again, so the single pane gets a new random id every time and starts
// with no session.
const Preset presets[] = {
    {"square", "workspace.preset.single", [] { return PaneNode(PaneNode::Leaf{Uuid::random(), std::nullopt}); }},
    {"rectangle.split.2x1", "workspace.preset.twoColumns", [] { return PaneNode::twoColumns(); }},
    {"rectangle.split.1x2", "workspace.preset.twoRows", [] { return PaneNode::twoRows(); }},
    {"uiwindow.split.2x1", "workspace.preset.onePlusTwo", [] { return PaneNode::onePlusTwo(); }},
    {"square.grid.2x2", "workspace.preset.grid", [] { return PaneNode::grid(); }},
};

// The bar's fixed-pitch text, as the branch and the badge show it.
QFont barMono(int pixels, QFont::Weight weight = QFont::Normal) {
    // The style hint steers Qt to another fixed-pitch font when no family of this name is found.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(pixels);
    mono.setWeight(weight);
    return mono;
}

}  // namespace

ProjectBar::ProjectBar(AppStore& store, const Uuid& projectID, WorktreeService& worktrees, QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID), worktrees_(worktrees) {
    // The default prompt, which setNamePrompt can replace. `ok` tells Cancel, returned as nullopt,
    // from an empty name that was confirmed.
    prompt_ = [](QWidget* anchor) -> std::optional<QString> {
        bool ok = false;
        QString name = QInputDialog::getText(anchor, text("workspace.template.alertTitle"),
                                             text("workspace.template.alertMessage"), QLineEdit::Normal, {}, &ok);
        if (!ok) return std::nullopt;
        return name;
    };
    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->setContentsMargins(12, 7, 12, 7);

    // The order of these calls is the order on screen; the stretch pushes the presets and the two
    // buttons after them to the right edge.
    row->addWidget(buildProjectButton());
    row->addWidget(buildBranch());
    row->addWidget(buildWorktreeBadge());
    row->addStretch(1);
    row->addWidget(buildPresets());
    row->addWidget(buildTemplateButton());
    row->addWidget(buildNewSessionButton());

    // Must come after the build calls: it writes to the project button and the branch widgets,
    // whose pointers have no value until those calls set them.
    refresh();
}

QWidget* ProjectBar::buildProjectButton() {
    projectButton_ = new SwatchButton(this);
    projectButton_->setAutoRaise(true);
    projectButton_->setCursor(Qt::PointingHandCursor);
    projectButton_->setToolTip(text("project.editHelp"));
    QFont nameFont = projectButton_->font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    projectButton_->setFont(nameFont);
    QPalette namePalette = projectButton_->palette();
    namePalette.setColor(QPalette::ButtonText, qColor(Theme::textPrimary));
    projectButton_->setPalette(namePalette);
    // The project is looked up at the click, so the popover opens on its present values, and
    // nothing happens when it has been removed.
    connect(projectButton_, &QToolButton::clicked, this, [this] {
        if (const Project* project = projectWithID(store_, projectID_)) {
            openProjectEditPopover(store_, *project, projectButton_);
        }
    });
    return projectButton_;
}

QWidget* ProjectBar::buildBranch() {
    branch_ = new QWidget(this);
    auto* branchRow = new QHBoxLayout(branch_);
    branchRow->setContentsMargins(0, 0, 0, 0);
    branchRow->setSpacing(4);
    branchIcon_ = new QLabel(branch_);
    branchIcon_->setPixmap(symbolPixmap("arrow.triangle.branch", 10, qColor(Theme::textSecondary)));
    branchLabel_ = new QLabel(branch_);
    branchLabel_->setFont(barMono(12));
    branchLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textSecondary, 1)));
    branchRow->addWidget(branchIcon_);
    branchRow->addWidget(branchLabel_);
    return branch_;
}

// The count of the project's worktrees, which opens their panel.
QWidget* ProjectBar::buildWorktreeBadge() {
    worktreeButton_ = plainButton(this);
    worktreeButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    worktreeButton_->setToolTip(text("worktrees.title"));
    worktreeButton_->setFont(barMono(11, QFont::DemiBold));
    // Gives the badge its empty look at once, which it keeps if the project is not found below.
    setWorktreeCount(0);
    connect(worktreeButton_, &QToolButton::clicked, this, &ProjectBar::openWorktrees);
    // The badge follows the service's list; the bar asks for a fresh one
    // whenever it is made for a project.
    connect(&worktrees_, &WorktreeService::entriesChanged, this, [this](const Uuid& id) {
        // The signal names the project whose list changed; those of other projects are not this
        // badge's concern.
        if (id != projectID_) return;
        if (const Project* project = projectWithID(store_, projectID_))
            setWorktreeCount(static_cast<int>(worktrees_.appWorktrees(*project).size()));
    });
    // The list already known is shown first, then a fresh one is requested. The connection above
    // is made before the request, so the answer is not missed even if it comes during the call.
    if (const Project* project = projectWithID(store_, projectID_)) {
        setWorktreeCount(static_cast<int>(worktrees_.appWorktrees(*project).size()));
        worktrees_.refresh(*project);
    }
    return worktreeButton_;
}

// The layout presets, one button each.
QWidget* ProjectBar::buildPresets() {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("presetGroup"));
    group->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the buttons inside do not take on the background and
    // rounded corners.
    group->setStyleSheet(QStringLiteral("#presetGroup { background: rgba(255, 255, 255, 0.05); border-radius: 7px; }"));
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(3, 3, 3, 3);
    groupRow->setSpacing(2);
    for (const auto& preset : presets) {
        auto* button = plainButton(group);
        button->setIcon(symbolIcon(preset.symbol, qColor(Theme::textSecondary)));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(22, 18);
        button->setToolTip(text(preset.tooltip));
        auto make = preset.make;
        // The tree is made at the click, not here, so two clicks on one preset do not share a
        // tree.
        connect(button, &QToolButton::clicked, this, [this, make] { store_.applyLayout(make(), projectID_); });
        groupRow->addWidget(button);
        presets_.push_back(button);
    }
    return group;
}

QWidget* ProjectBar::buildTemplateButton() {
    templateButton_ = plainButton(this);
    templateButton_->setIcon(symbolIcon("rectangle.3.group", qColor(Theme::textSecondary)));
    templateButton_->setIconSize(QSize(13, 13));
    templateButton_->setFixedWidth(26);
    templateButton_->setToolTip(text("workspace.template.help"));
    templateButton_->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow Qt draws on a button with a menu, which would crowd the icon in the fixed
    // width of 26.
    templateButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    templateMenu_ = new QMenu(templateButton_);
    templateButton_->setMenu(templateMenu_);
    // Rebuilt as it opens, so it always lists the store's templates.
    connect(templateMenu_, &QMenu::aboutToShow, this, &ProjectBar::fillTemplateMenu);
    return templateButton_;
}

QWidget* ProjectBar::buildNewSessionButton() {
    newSessionButton_ = plainButton(this);
    newSessionButton_->setIcon(symbolIcon("plus.circle.fill", qColor(Theme::accent)));
    newSessionButton_->setIconSize(QSize(15, 15));
    newSessionButton_->setToolTip(text("sidebar.newSession"));
    connect(newSessionButton_, &QToolButton::clicked, this, [this] {
        // The new session is bound to no particular pane.
        store_.setPendingPane(std::nullopt);
        store_.setPanelShown(AppStore::Panel::launcher, true);
    });
    return newSessionButton_;
}

void ProjectBar::setTitlebarGutter(double gutter) {
    // Only the left margin changes. It never drops below the constructor's 12: a gutter of 0 gives
    // 12, one of 77.6 gives 78.
    auto margins = layout()->contentsMargins();
    margins.setLeft(qRound(std::max(gutter, 12.0)));
    layout()->setContentsMargins(margins);
}

void ProjectBar::openWorktrees() {
    const Project* project = projectWithID(store_, projectID_);
    if (project == nullptr) return;
    // A second call closes the open popup. The pointer is a QPointer, so it turns null by itself
    // when the popup is deleted, and the next call builds a new one.
    if (worktreesPopup_) {
        worktreesPopup_->close();
        return;
    }
    // A popup under the badge; the panel refreshes the list as it opens.
    auto* popup = new QFrame(this, Qt::Popup);
    // Closing also deletes the popup, and with it the panel and the connections below that use the
    // popup as their context; their lambdas therefore never run with a dangling `popup`.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new WorktreesPanel(store_, *project, worktrees_, popup);
    layout->addWidget(panel);
    // Opening the sheet takes the keyboard: the popup gives way.
    connect(&store_, &AppStore::overlayChanged, popup, [this, popup] {
        // overlayChanged covers other overlays too; only the worktree sheet makes the popup close.
        if (store_.isPanelShown(AppStore::Panel::worktree)) popup->close();
    });
    // The list may shrink to its empty text while open: the popup follows,
    // once the new rows are polished and measure as they will show.
    connect(
        panel, &WorktreesPanel::contentChanged, popup,
        [this, popup] { placePopover(popup, worktreeButton_, PopoverPlacement::Align::leading, 4); },
        Qt::QueuedConnection);
    worktreesPopup_ = popup;
    showPopover(popup, worktreeButton_, PopoverPlacement::Align::leading, 4);
}

// A count of 3 shows "3" beside an accent-coloured icon on a faint accent ground. 0, or anything
// below it, shows the icon alone in the secondary colour, with the text cleared so no old number
// is left. Needs worktreeButton_ to exist.
void ProjectBar::setWorktreeCount(int count) {
    const bool some = count >= 1;
    const Color& ink = some ? Theme::accent : Theme::textSecondary;
    worktreeButton_->setIcon(symbolIcon("square.stack.3d.up", qColor(ink)));
    worktreeButton_->setIconSize(QSize(10, 10));
    worktreeButton_->setToolButtonStyle(some ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    worktreeButton_->setText(some ? QString::number(count) : QString());
    worktreeButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; "
                                                  "border-radius: 9px; padding: 3px 7px; }")
                                       .arg(rgba(ink, 1), some ? rgba(Theme::accent, 0.12) : rgba(Color{1, 1, 1, 1}, 0.05)));
}

void ProjectBar::refresh() {
    // If the project is gone, the last name and square stay as they were.
    if (const Project* project = projectWithID(store_, projectID_)) {
        projectButton_->setText(QString::fromStdString(project->name));
        projectButton_->setIcon(QIcon(swatch(color(*project))));
    }
    const auto& branches = store_.gitBranches();
    auto branch = branches.find(projectID_);
    // A project with no entry in the store's branch map hides the icon and label together, since
    // both sit inside branch_.
    branch_->setVisible(branch != branches.end());
    if (branch != branches.end()) branchLabel_->setText(QString::fromStdString(branch->second));
}

QMenu* ProjectBar::templateMenu() {
    // Filled by hand because aboutToShow fires only when the menu really opens.
    fillTemplateMenu();
    return templateMenu_;
}

void ProjectBar::fillTemplateMenu() {
    // Starts from nothing on each opening, or the entries would pile up. With two templates the
    // menu holds the save entry, a separator, the two names, a separator and a delete submenu
    // repeating both names; with none it ends after the save entry.
    templateMenu_->clear();
    templateMenu_->addAction(text("workspace.template.saveCurrent"), this, &ProjectBar::saveTemplate);
    const auto& templates = store_.templates();
    if (templates.empty()) return;
    templateMenu_->addSeparator();
    for (const auto& t : templates) {
        // The action keeps its own copy of the tree: a reference into the store's list could
        // dangle if templates are added or deleted before the click. The delete entries copy the
        // id for the same reason.
        const PaneNode shape = t.node;
        templateMenu_->addAction(QString::fromStdString(t.name), this,
                                 [this, shape] { store_.applyLayout(shape, projectID_); });
    }
    templateMenu_->addSeparator();
    QMenu* remove = templateMenu_->addMenu(text("workspace.template.delete"));
    for (const auto& t : templates) {
        const Uuid id = t.id;
        remove->addAction(QString::fromStdString(t.name), this, [this, id] { store_.deleteTemplate(id); });
    }
}

void ProjectBar::saveTemplate() {
    // setNamePrompt may have installed an empty function, and calling that would throw.
    if (!prompt_) return;
    // Taken exactly as typed: spaces are a name.
    const auto name = prompt_(window());
    // Cancel and an empty name both leave the store untouched.
    if (!name || name->isEmpty()) return;
    store_.saveLayoutAsTemplate(name->toStdString(), projectID_);
}

WorkspaceView::WorkspaceView(AppStore& store, const Uuid& projectID, WorktreeService& worktrees, PaneLeafFactory makeLeaf,
                             QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID) {
    if (!makeLeaf) {
        makeLeaf = placeholderLeafFactory([&store](const Uuid& id) { return store.sessionWithID(id); });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new ProjectBar(store, projectID, worktrees, this);
    column->addWidget(bar_);

    auto* area = new QWidget(this);
    auto* padded = new QVBoxLayout(area);
    padded->setContentsMargins(6, 6, 6, 6);
    // The tree reports a split's new fractions here. They are set before save() so that the saved
    // state includes them.
    tree_ = new PaneTreeView(projectID, std::move(makeLeaf),
                             [this](const Uuid& splitID, std::vector<double> fractions) {
                                 store_.setSplitFractions(splitID, std::move(fractions), projectID_);
                                 store_.save();
                             },
                             area);
    padded->addWidget(tree_);
    // The stretch of 1 gives the pane area all the height the bar does not use.
    column->addWidget(area, 1);
    // The tree's own frame is the pane area: its first show and every resize
    // reach the store as resize events.
    tree_->installEventFilter(this);

    // Its panes follow their own sessions; the tree and the bar follow the
    // project, its layout and the templates.
    connect(&store_, &AppStore::projectsChanged, this, &WorkspaceView::refresh);
    connect(&store_, &AppStore::templatesChanged, this, &WorkspaceView::refresh);
    // Layout changes of other projects are ignored, so they do not make this tree redraw.
    connect(&store_, &AppStore::layoutChanged, this, [this](const Uuid& changed) {
        if (changed == projectID_) refresh();
    });
    // Goes straight to the bar, since a branch name has no effect on the tree.
    connect(&store_, &AppStore::gitBranchesChanged, bar_, &ProjectBar::refresh);
    // The first drawing; later ones are set off by the signals above.
    refresh();
}

bool WorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::Resize) {
        // Qt delivers the resize event after the new geometry is in place, so width() and height()
        // already give the new size.
        store_.setPaneArea({static_cast<double>(tree_->width()), static_cast<double>(tree_->height())});
    }
    // The event is only observed: the base class returns false, and the tree still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void WorkspaceView::refresh() {
    // A project drawn before it has a layout gets its single pane stored, so
    // that pane keeps one id across redraws and clicks on it find it.
    if (!store_.layouts().contains(projectID_)) store_.ensureLayout(projectID_);
    tree_->setTree(store_.layoutForProject(projectID_));
    bar_->refresh();
}

}  // namespace orvane
