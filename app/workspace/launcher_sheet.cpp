/*
 * Runs the sheet that starts a session: choices are kept in state_, and the widgets are redrawn
 * from it. The constructor builds every section once, then applyDefaults picks a kind and a
 * project and fills the sections in. Clicks and edits change state_ and call the rebuild or
 * refresh functions that depend on it, while signals from the store and the tools manager redraw
 * their own parts. Launcher judges the state and turns it into a request; launch and connectTool
 * both pass theirs to startRequest, which starts the session and accepts the dialog. Accepting and
 * cancelling both end in done.
 */
#include "app/workspace/launcher_sheet.hpp"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/agents/login_session.hpp"
#include "app/agents/tools_manager.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// The base for the sheet's faint fills and borders, used at low opacity through rgba, and for the
// slightly lightened window colour.
const Color white{1, 1, 1, 1};

// Only a name marked as a key is looked up in the translations; other names are shown as they are.
QString kindName(SessionKind kind) {
    const DisplayText name = displayName(kind);
    return name.isKey ? localized(name.text) : qs(name.text);
}

QLabel* sectionLabel(std::string_view key, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps Qt from guessing that a string is rich text and reading its characters as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(localized(key));
    QFont f = label->font();
    f.setPointSizeF(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textSecondary, 0.8)));
    return label;
}

// The shared base of the chips, cards and toggle. Tab can reach them, but a click leaves the focus
// where it was, so the caret stays in the field being typed in.
QToolButton* plainButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A monospaced field is in the terminal's `family`.
QLineEdit* inputField(const QString& placeholder, bool monospaced, QWidget* parent,
                      const std::optional<std::string>& family = std::nullopt) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    // `family` counts only for a monospaced field; otherwise the widget's own font is kept and
    // just its size is set.
    QFont f = monospaced ? terminalFont(family, 14) : field->font();
    f.setPointSizeF(14);
    field->setFont(f);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 9px; padding: 9px 12px; }")
                             .arg(rgba(Theme::textPrimary, 1), rgba(white, 0.055), rgba(white, 0.07)));
    return field;
}

// The kind's picture on its tinted square, as the card shows it.
QIcon kindIcon(SessionKind kind, bool selected, qreal dpr) {
    // The pixmap is made in device pixels and then told its ratio, so all the drawing below uses
    // logical units: at a ratio of 2 it holds 68 × 68 pixels but is still painted as 34 × 34. The
    // picture of 18 is centred by 8 on each side.
    QPixmap square(qRound(34 * dpr), qRound(34 * dpr));
    square.setDevicePixelRatio(dpr);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.setRenderHint(QPainter::Antialiasing);
    Color tint = color(kind);
    tint.opacity = selected ? 0.24 : 0.12;
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(tint));
    p.drawRoundedRect(QRectF(0, 0, 34, 34), 9, 9);
    p.drawPixmap(QRectF(8, 8, 18, 18), BrandIcon::pixmap(kind, 18, dpr), QRectF());
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(square);
}

// Hiding takes effect at once and makes a layout skip the widget, so new buttons can be added
// beside the old ones before those are deleted. The list is emptied here, so the caller can refill
// it straight away.
void dropLater(std::vector<QAbstractButton*>& buttons) {
    // Later: the click that led here may still be running in one of them.
    for (QAbstractButton* b : buttons) {
        b->hide();
        b->deleteLater();
    }
    buttons.clear();
}

}  // namespace

// Nothing comes back in two cases: an empty path, which passes without a word, and a path with a
// problem, which is explained in a warning box first. The box blocks until it is dismissed.
std::optional<Project> addChosenFolder(AppStore& store, const std::string& folder, QWidget* parent) {
    if (folder.empty()) return std::nullopt;
    if (const auto problem = projectPathProblem(folder)) {
        QMessageBox::warning(parent, localized("launcher.addFolderHelp"), localized(messageKey(*problem)));
        return std::nullopt;
    }
    return store.addProject(folder);
}

std::optional<std::string> chooseFolderWithDialog(QWidget* parent, const std::string& startFolder) {
    // Paths are held as file-system bytes in std::string and as QString inside Qt; decodeName here
    // and encodeName on the result convert between the two.
    QFileDialog dialog(parent, QString(), QFile::decodeName(startFolder.c_str()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, localized("common.add"));
    // Cancelling and accepting without a selection both give nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

LauncherSheet::LauncherSheet(AppStore& store, ToolsManager* tools, FolderChooser chooseFolder, QWidget* parent,
                             const std::optional<std::string>& fontFamily, std::string home)
    : QDialog(parent),
      store_(store),
      tools_(tools),
      chooseFolder_(std::move(chooseFolder)),
      home_(std::move(home)),
      fontFamily_(fontFamily) {
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setWindowTitle(localized("launcher.title"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qColor(blended(Theme::windowBackground, white, 0.05)));
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(26, 26, 26, 26);
    root->setSpacing(22);
    // Ties the sheet's size to its layout's hint, so it grows and shrinks as the command, the
    // sign-in chips or the no-agent note appear and go.
    root->setSizeConstraint(QLayout::SetFixedSize);

    root->addWidget(buildTitle());
    root->addLayout(buildProjectsSection());
    root->addLayout(buildKindsSection());
    root->addWidget(buildSignInsSection());
    root->addWidget(buildCommandSection());
    root->addLayout(buildNameSection());
    root->addLayout(buildBar());

    // A project added or removed can also change whether the sheet is ready to launch, hence the
    // footer.
    connect(&store_, &AppStore::projectsChanged, this, [this] {
        rebuildProjects();
        refreshFooter();
    });
    // Without a manager there are no states to follow, and tools() supplies fixed answers instead.
    if (tools_) {
        // Either kind of state can alter the install note and the list of agents to sign in to, so
        // both signals redraw the same two sections.
        connect(tools_, &ToolsManager::statesChanged, this, [this] {
            rebuildKinds();
            rebuildConnect();
        });
        connect(tools_, &ToolsManager::authStatesChanged, this, [this] {
            rebuildKinds();
            rebuildConnect();
        });
    }
    // Must follow the builders: it redraws through the widget pointers they set.
    applyDefaults();
    nameField_->setFocus(Qt::OtherFocusReason);
}

QWidget* LauncherSheet::buildTitle() {
    auto* title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setText(localized("launcher.title"));
    QFont tf = title->font();
    tf.setPointSizeF(19);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textPrimary, 1)));
    return title;
}

// The project chips, the add-folder button first.
QLayout* LauncherSheet::buildProjectsSection() {
    auto* projects = new QVBoxLayout;
    projects->setSpacing(8);
    projects->addWidget(sectionLabel("launcher.project", this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // 52 is the root layout's two side margins of 26, so the strip of chips fills the rest of the
    // sheet's width.
    scroll->setFixedWidth(kWidth - 52);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget;
    projectRow_ = new QHBoxLayout(chips);
    projectRow_->setContentsMargins(0, 0, 0, 0);
    projectRow_->setSpacing(7);
    addFolder_ = plainButton(chips);
    addFolder_->setToolTip(localized("launcher.addFolderHelp"));
    connect(addFolder_, &QToolButton::clicked, this, &LauncherSheet::addProjectFolder);
    projectRow_->addWidget(addFolder_);
    // Keeps the chips and the button together at the leading edge; rebuildProjects inserts chips
    // ahead of both items.
    projectRow_->addStretch();
    scroll->setWidget(chips);
    projects->addWidget(scroll);
    return projects;
}

// The kinds of session, and the note when no agent is there.
QLayout* LauncherSheet::buildKindsSection() {
    auto* kinds = new QVBoxLayout;
    kinds->setSpacing(8);
    kinds->addWidget(sectionLabel("launcher.launch", this));
    kindRow_ = new QHBoxLayout;
    kindRow_->setSpacing(9);
    kinds->addLayout(kindRow_);
    noAgent_ = new QLabel(this);
    noAgent_->setObjectName(QStringLiteral("launcherNoAgent"));
    noAgent_->setTextFormat(Qt::PlainText);
    noAgent_->setWordWrap(true);
    // The command is there to be copied.
    noAgent_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont nf = noAgent_->font();
    nf.setPointSizeF(11.5);
    noAgent_->setFont(nf);
    noAgent_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::amber, 1)));
    // Stays hidden until rebuildKinds has a suggestion to put into it.
    noAgent_->setVisible(false);
    kinds->addWidget(noAgent_);
    return kinds;
}

// The agents to sign in to, folded until asked for.
QWidget* LauncherSheet::buildSignInsSection() {
    connectSection_ = new QWidget(this);
    auto* connectColumn = new QVBoxLayout(connectSection_);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    connectColumn->setSpacing(8);
    connectToggle_ = plainButton(connectSection_);
    connectToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connectToggle_->setLayoutDirection(Qt::RightToLeft);
    QFont cf = connectToggle_->font();
    cf.setPointSizeF(11);
    cf.setWeight(QFont::DemiBold);
    cf.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    connectToggle_->setFont(cf);
    connectToggle_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; padding: 0; }").arg(rgba(Theme::textSecondary, 0.8)));
    // The flag only folds the chips in or out; rebuildConnect turns the chevron and applies the
    // visibility.
    connect(connectToggle_, &QToolButton::clicked, this, [this] {
        showConnectable_ = !showConnectable_;
        rebuildConnect();
    });
    // Its own direction is right to left (the chevron follows the text): an
    // absolute left keeps the button itself at the leading edge.
    connectColumn->addWidget(connectToggle_, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    connectChipsRow_ = new QWidget(connectSection_);
    auto* chipRow = new QHBoxLayout(connectChipsRow_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(7);
    // New chips go in from index 0, which leaves this stretch behind them.
    chipRow->addStretch();
    connectColumn->addWidget(connectChipsRow_);
    return connectSection_;
}

// The service's command.
QWidget* LauncherSheet::buildCommandSection() {
    commandSection_ = new QWidget(this);
    auto* commandColumn = new QVBoxLayout(commandSection_);
    commandColumn->setContentsMargins(0, 0, 0, 0);
    commandColumn->setSpacing(8);
    commandColumn->addWidget(sectionLabel("launcher.command", commandSection_));
    commandField_ = inputField(QStringLiteral("npm run dev"), true, commandSection_, fontFamily_);
    // textEdited reports only the user's typing. The footer is refreshed with each edit because
    // the command is part of the state being validated.
    connect(commandField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.customCommand = text.toStdString();
        refreshFooter();
    });
    commandColumn->addWidget(commandField_);
    return commandSection_;
}

// The name, and what it is for.
QLayout* LauncherSheet::buildNameSection() {
    auto* name = new QVBoxLayout;
    name->setSpacing(6);
    nameField_ = inputField(localized("launcher.namePlaceholder"), false, this);
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.title = text.toStdString(); });
    name->addWidget(nameField_);
    auto* hint = new QLabel(this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setText(localized("launcher.nameHint"));
    QFont hf = hint->font();
    hf.setPointSizeF(11.5);
    hint->setFont(hf);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textSecondary, 0.75)));
    name->addWidget(hint);
    return name;
}

// The message and the buttons.
QLayout* LauncherSheet::buildBar() {
    auto* bar = new QHBoxLayout;
    bar->setSpacing(14);
    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(5);
    messageIcon_ = new QLabel(this);
    messageIcon_->setPixmap(symbolPixmap("arrow.up.left", 10, qColor(Theme::accent), devicePixelRatioF()));
    messageRow->addWidget(messageIcon_);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    QFont mf = message_->font();
    mf.setPointSizeF(12);
    message_->setFont(mf);
    messageRow->addWidget(message_);
    bar->addLayout(messageRow);
    bar->addStretch();
    cancelButton_ = new QPushButton(localized("common.cancel"), this);
    // In a dialog a focused auto-default button becomes the one Return presses. Turning that off
    // leaves Return with the launch button, even when Cancel has the focus.
    cancelButton_->setAutoDefault(false);
    cancelButton_->setFlat(true);
    cancelButton_->setCursor(Qt::PointingHandCursor);
    cancelButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 14pt; }")
                                     .arg(rgba(Theme::textSecondary, 1)));
    // Leaves through reject, so cancelling starts nothing but still reaches done.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(cancelButton_);
    launchButton_ = new QPushButton(localized("launcher.launchButton"), this);
    launchButton_->setDefault(true);
    launchButton_->setAutoDefault(false);
    launchButton_->setCursor(Qt::PointingHandCursor);
    launchButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: black; background: %1; border: none; border-radius: 14px; "
                       "padding: 7px 18px; font-size: 14pt; font-weight: 600; }"
                       "QPushButton:disabled { color: %2; background: %3; }")
            .arg(rgba(Theme::accent, 1), rgba(Theme::textSecondary, 1), rgba(white, 0.08)));
    connect(launchButton_, &QPushButton::clicked, this, &LauncherSheet::launch);
    bar->addWidget(launchButton_);
    return bar;
}

// Bundles the questions Launcher asks about agents into callables, so it needs no knowledge of the
// manager. Each holds a guarded pointer and checks it on every call, since the manager may be
// destroyed while the bundle is in use. With no manager, kinds that are not agents count as
// installed and connected, and agents as neither.
Launcher::Tools LauncherSheet::tools() const {
    Launcher::Tools t;
    QPointer<ToolsManager> tools = tools_;
    t.isInstalled = [tools](SessionKind kind) { return tools ? tools->isInstalled(kind) : !isAgent(kind); };
    t.isConnected = [tools](SessionKind kind) { return tools ? tools->isConnected(kind) : !isAgent(kind); };
    // Nothing means either that there is no manager or that it has no entry for this id.
    t.authState = [tools](std::string_view id) -> std::optional<AuthState> {
        if (!tools) return std::nullopt;
        const auto& states = tools->authStates();
        const auto it = states.find(id);
        return it == states.end() ? std::nullopt : std::optional(it->second);
    };
    // Set only when a manager exists, so without one toolState keeps its default value.
    if (tools) {
        t.toolState = [tools](std::string_view id) -> std::optional<ToolState> {
            if (!tools) return std::nullopt;
            const auto& states = tools->states();
            const auto it = states.find(id);
            return it == states.end() ? std::nullopt : std::optional(it->second);
        };
    }
    return t;
}

// Nothing means the state is ready to launch; otherwise the result is a localization key, which
// refreshFooter shows.
std::optional<std::string_view> LauncherSheet::validationMessage() const {
    return Launcher::validationMessage(state_, store_.projects());
}

// Both choices are settled before any redraw, because the functions below read them from state_.
// Launcher gets two hints for the project: the one selected in the store and the one the selected
// session belongs to, either of which may be absent.
void LauncherSheet::applyDefaults() {
    state_.kind = Launcher::defaultKind(tools());
    const SessionController* selected = store_.selectedSession();
    const Project* sessionProject = selected != nullptr ? store_.projectForSession(*selected) : nullptr;
    state_.selectedProjectID =
        Launcher::defaultProject(store_.projects(), store_.selectedProjectID(),
                                 sessionProject != nullptr ? std::optional(sessionProject->id) : std::nullopt);
    rebuildProjects();
    rebuildKinds();
    rebuildConnect();
    refreshCommand();
    refreshFooter();
}

// Only the chips and the footer depend on the project, so the kind cards are left alone.
void LauncherSheet::selectProject(const Uuid& projectID) {
    state_.selectedProjectID = projectID;
    rebuildProjects();
    refreshFooter();
}

void LauncherSheet::selectKind(SessionKind kind) {
    // Read before the kind is overwritten: it tells a switch to the service from a second click on
    // it, which should not move the caret.
    const bool wasService = state_.kind == SessionKind::service;
    state_.kind = kind;
    rebuildKinds();
    // Shows the command section before the focus is sent to its field below.
    refreshCommand();
    refreshFooter();
    // Picking the service puts the caret into its command.
    if (kind == SessionKind::service && !wasService) commandField_->setFocus(Qt::OtherFocusReason);
}

void LauncherSheet::rebuildProjects() {
    // A chip per project, kept by id: a change updates the chips in place and
    // only a project added or removed makes or drops one.
    const auto& projects = store_.projects();
    std::vector<QAbstractButton*> kept;
    kept.reserve(projects.size());
    // Starts with all present chips; each one matched to a project is taken out, so what remains
    // after the loop belongs to removed projects. With chips A, B, C and projects A, C, only B is
    // left.
    std::vector<QAbstractButton*> gone = projectChips_;
    int at = 0;
    for (const Project& project : projects) {
        const QString key = QString::fromStdString(project.id.text());
        // The id stored on the chip is the match, so a renamed or recoloured project keeps its
        // chip.
        auto found = std::ranges::find_if(gone, [&](const QAbstractButton* b) { return b->property("projectID") == key; });
        QToolButton* chip = nullptr;
        if (found != gone.end()) {
            // The cast holds because the chips in this list are made by plainButton, which returns
            // a QToolButton.
            chip = static_cast<QToolButton*>(*found);
            gone.erase(found);
        } else {
            chip = plainButton(projectRow_->parentWidget());
            chip->setProperty("projectID", key);
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setIconSize(QSize(12, 12));
            // Copied for the handler, as `project` refers into the store's list and is not valid
            // for as long as the chip is.
            const Uuid id = project.id;
            connect(chip, &QToolButton::clicked, this, [this, id] { selectProject(id); });
        }
        const bool selected = state_.selectedProjectID == project.id;
        const QString name = QString::fromStdString(project.name);
        if (chip->text() != name) chip->setText(name);
        chip->setToolTip(QString::fromStdString(project.path));
        const Color pc = color(project);
        const QColor dotColor = qColor(pc);
        // The colour last drawn is kept as a property, so the dot is painted again only for a new
        // chip or a changed colour.
        if (chip->property("dotColor").value<QColor>() != dotColor || chip->icon().isNull()) {
            QPixmap dot(12, 12);
            dot.fill(Qt::transparent);
            {
                QPainter p(&dot);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(dotColor);
                p.drawEllipse(QRectF(3, 3, 6, 6));
            }
            chip->setIcon(QIcon(dot));
            chip->setProperty("dotColor", dotColor);
        }
        const QString style =
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px; "
                           "padding: 6px 12px; font-size: 13pt; font-weight: %4; }"
                           "QToolButton:hover { background: %5; }")
                .arg(selected ? rgba(Theme::textPrimary, 1) : rgba(Theme::textSecondary, 1),
                     selected ? rgba(pc, 0.22) : rgba(white, 0.05), selected ? rgba(pc, 0.75) : QStringLiteral("transparent"),
                     selected ? QStringLiteral("600") : QStringLiteral("400"),
                     selected ? rgba(pc, 0.22) : rgba(white, 0.09));
        // A style sheet set again polishes the chip again, though unchanged.
        if (chip->styleSheet() != style) chip->setStyleSheet(style);
        // A new chip has index -1 and is always inserted. For an old one only a wrong place causes
        // a move: when the order A, B, C becomes C, A, B, moving C to 0 already puts A at 1 and B
        // at 2. Counting from 0 keeps the chips ahead of the add-folder button.
        if (projectRow_->indexOf(chip) != at) {
            projectRow_->removeWidget(chip);
            projectRow_->insertWidget(at, chip);
        }
        ++at;
        kept.push_back(chip);
    }
    // Deletion comes later, so the chip is taken out of the layout now; until then it would still
    // hold an index there.
    for (QAbstractButton* b : gone) projectRow_->removeWidget(b);
    dropLater(gone);
    projectChips_ = std::move(kept);
    // With no project the button is the only way on, so it carries a label and the accent colour;
    // beside chips it shrinks to a plus.
    if (projects.empty()) {
        addFolder_->setText(localized("launcher.chooseFolder"));
        addFolder_->setIcon(symbolIcon("folder.badge.plus", qColor(Theme::accent)));
        addFolder_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addFolder_->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 15px; "
                           "padding: 6px 13px; font-size: 13pt; font-weight: 600; }")
                .arg(rgba(Theme::accent, 1), rgba(Theme::accent, 0.16), rgba(Theme::accent, 0.4)));
    } else {
        addFolder_->setText(QString());
        addFolder_->setIcon(symbolIcon("plus", qColor(Theme::textSecondary)));
        addFolder_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addFolder_->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: none; border-radius: 14px; padding: 7px 11px; }")
                .arg(rgba(white, 0.06)));
    }
}

// Unlike the project chips, the cards are all made anew each time, since the selection changes
// their icon and style. This often runs from a click on one of them, which is why the old ones go
// through dropLater.
void LauncherSheet::rebuildKinds() {
    dropLater(kindCards_);
    for (SessionKind kind : availableKinds()) {
        const bool selected = state_.kind == kind;
        auto* card = plainButton(this);
        card->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        card->setIcon(kindIcon(kind, selected, devicePixelRatioF()));
        card->setIconSize(QSize(34, 34));
        card->setText(kindName(kind));
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const Color kc = color(kind);
        card->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 11px; "
                           "padding: 12px 4px; font-size: 11.5pt; font-weight: 500; }"
                           "QToolButton:hover { background: %4; }")
                .arg(selected ? rgba(Theme::textPrimary, 1) : rgba(Theme::textSecondary, 1),
                     rgba(white, selected ? 0.09 : 0.03), selected ? rgba(kc, 0.7) : rgba(white, 0.06),
                     rgba(white, selected ? 0.09 : 0.06)));
        // The kind is captured by value, so the handler does not depend on the loop variable.
        connect(card, &QToolButton::clicked, this, [this, kind] { selectKind(kind); });
        // The equal stretch factors share the row's spare width evenly among the cards.
        kindRow_->addWidget(card, 1);
        kindCards_.push_back(card);
    }
    // A suggestion is present only when there is something to propose; its text is set into the
    // translated note, and the note's visibility follows it.
    const auto suggestion = Launcher::installSuggestion(tools());
    noAgent_->setText(suggestion ? QString::fromStdString(formatText(L10n::t("launcher.noAgent"), {*suggestion}))
                                 : QString());
    noAgent_->setVisible(suggestion.has_value());
}

// The count in the heading and the chips come from the same list. With nothing to connect the
// whole section goes, and folding hides only the chips, so the heading still shows the number.
void LauncherSheet::rebuildConnect() {
    dropLater(connectChips_);
    const auto tools = connectableTools();
    connectSection_->setVisible(!tools.empty());
    connectToggle_->setText(localized("launcher.toConnect") + QStringLiteral(" (%1)").arg(tools.size()));
    QPixmap chevron = symbolPixmap("chevron.right", 9, qColor(Theme::textSecondary), devicePixelRatioF());
    // A quarter turn makes the chevron point down while the list is open.
    if (showConnectable_) chevron = chevron.transformed(QTransform().rotate(90));
    connectToggle_->setIcon(QIcon(chevron));
    connectToggle_->setIconSize(QSize(9, 9));
    connectChipsRow_->setVisible(showConnectable_ && !tools.empty());
    // Relies on buildSignInsSection having given this widget a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(connectChipsRow_->layout());
    int at = 0;
    for (const AgentTool& tool : tools) {
        auto* chip = plainButton(connectChipsRow_);
        chip->setToolTip(localized("launcher.connectHelp"));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A tool without a session kind has no picture, so its chip shows text alone.
        if (tool.sessionKind) chip->setIcon(QIcon(BrandIcon::pixmap(*tool.sessionKind, 14, devicePixelRatioF())));
        chip->setIconSize(QSize(14, 14));
        chip->setText(qs(tool.name) + QStringLiteral("  ") + localized("auth.connect"));
        chip->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 15px; "
                           "padding: 8px 12px; font-size: 13pt; font-weight: 500; }"
                           "QToolButton:hover { background: %4; border-color: %5; }")
                .arg(rgba(Theme::textSecondary, 1), rgba(white, 0.04), rgba(Theme::accent, 0.25), rgba(white, 0.07),
                     rgba(Theme::accent, 0.5)));
        // The id is copied because `tool` belongs to the local list. The click looks the tool up
        // again and does nothing if the id is no longer known.
        const std::string id(tool.id);
        connect(chip, &QToolButton::clicked, this, [this, id] {
            if (const AgentTool* t = AgentTool::withId(id)) connectTool(*t);
        });
        // Counting from 0 keeps the tools' order and puts the new chips before any old ones still
        // waiting to be deleted.
        row->insertWidget(at++, chip);
        connectChips_.push_back(chip);
    }
}

// The command matters only to the service. Text already typed stays in the field and in state_
// while the section is hidden.
void LauncherSheet::refreshCommand() { commandSection_->setVisible(state_.kind == SessionKind::service); }

// One call to validationMessage decides the message, its look and the button, so they cannot
// disagree. A problem is shown in the accent colour with the arrow; otherwise the line holds the
// shortcuts hint.
void LauncherSheet::refreshFooter() {
    const auto problem = validationMessage();
    messageIcon_->setVisible(problem.has_value());
    message_->setText(problem ? localized(*problem) : localized("launcher.shortcuts"));
    QFont mf = message_->font();
    mf.setWeight(problem ? QFont::Medium : QFont::Normal);
    message_->setFont(mf);
    message_->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(problem ? rgba(Theme::accent, 1) : rgba(Theme::textSecondary, 0.7)));
    launchButton_->setEnabled(!problem);
}

void LauncherSheet::startRequest(const Launcher::Request& request) {
    const Project* project = store_.projectWithID(request.projectID);
    // A project that has gone since the request was made starts nothing, and the sheet stays open.
    if (project == nullptr) return;
    // A copy: starting may change the project list under the reference.
    const Project chosen = *project;
    (void)store_.startSession(request.kind, chosen, request.command, request.title);
    // Comes last, as it ends in done, where listeners to closed() may react.
    accept();
}

// The request is worked out from the state again at the moment of launching; without one nothing
// starts and the sheet stays open.
void LauncherSheet::launch() {
    if (const auto request = Launcher::launchRequest(state_, store_.projects())) startRequest(*request);
}

// Starts a sign-in session in the selected project. The kind, command and name chosen in the sheet
// are not used, and the session gets a login title instead.
void LauncherSheet::connectTool(const AgentTool& tool) {
    const auto request =
        Launcher::connectRequest(tool, state_.selectedProjectID, store_.projects(), loginSessionTitle(L10n::language(), tool));
    if (request) startRequest(*request);
}

void LauncherSheet::addProjectFolder() {
    // A chooser passed to the constructor replaces the system dialog, which otherwise opens at
    // home_.
    const std::optional<std::string> folder = chooseFolder_ ? chooseFolder_(this) : chooseFolderWithDialog(this, home_);
    if (!folder) return;
    // The new project becomes the selection only if it was added; after a refused path the earlier
    // selection stands.
    if (const auto project = addChosenFolder(store_, *folder, this)) selectProject(project->id);
}

// QDialog's accept and reject both arrive here, so one override covers every result. closed_ lets
// closed() go out once, even if done runs again.
void LauncherSheet::done(int result) {
    QDialog::done(result);
    if (closed_) return;
    closed_ = true;
    // Sent after the base class has finished, and nothing of the sheet is touched after it here.
    emit closed();
}

}  // namespace orvane
