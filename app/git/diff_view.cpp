/*
 * Shows the selected project's changed files beside the diff of one of them, and lets the user
 * commit everything or discard the shown file through a confirming popover. DiffService holds the
 * files, the scope and the loading flag; refresh() redraws from it on its changed signal, while
 * picking a file only changes selectedPath_ and refreshes. Store signals lead to storeChanged(),
 * which starts a load only when the project path or the number of settled sessions differs from
 * the last seen. The popovers report what was pressed, and the view does the work. Commit and
 * discard answer through callbacks that hold a QPointer, because the view can be gone by then.
 */
#include "app/git/diff_view.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <array>

#include "app/git/diff_content.hpp"
#include "app/git/diff_file_row.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/hover_button.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {


// A key goes through the translation table; text that is not a key is shown as it stands.
QString textOf(const DisplayText& text) {
    return QString::fromStdString(text.isKey ? L10n::t(text.text) : std::string(text.text));
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.8 faded by
// 0.6 ends at 0.48.
QColor faded(const Color& c, double alpha) {
    QColor q = qColor(c);
    q.setAlphaF(float(q.alphaF() * alpha));
    return q;
}

// Both the order of the buttons and the meaning of their index: scopeButtons_[i] stands for
// kScopes[i] in retranslate() and refresh(), so the two lists must stay in step.
constexpr std::array<DiffService::Scope, 2> kScopes{DiffService::Scope::uncommitted, DiffService::Scope::againstBase};

// A one-pixel rule in the hairline colour.
class Hairline : public QWidget {
public:
    // Only the thickness is fixed; the length is left to the layout.
    Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
        if (orientation == Qt::Horizontal) setFixedHeight(1);
        else setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), qColor(Theme::hairline)); }
};

// A text button drawn as a rounded chip: the scope buttons and Commit.
class ChipButton : public QAbstractButton {
public:
    // Callers fill this by position, so reordering the fields silently changes what their values
    // mean. There is no default ink, so each look has to bring one.
    struct Look {
        double points = 11;
        QFont::Weight weight = QFont::DemiBold;
        int padX = 12, padY = 6;
        double radius = 7;
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;
        QColor ink;
    };
    // Without a focus policy a click leaves the keyboard focus where it was. The fixed size policy
    // keeps the chip at its sizeHint().
    explicit ChipButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Weight, point size and padding all feed sizeHint(), so the layout has to be told as well as
    // the painter.
    void setLook(const Look& look) {
        look_ = look;
        updateGeometry();
        update();
    }
    // Measures with the same resized font that paintEvent() draws with; if the two differ, the
    // text no longer fits the chip. With a text 40 wide, 14 high and the default padding, the hint
    // is 40 + 24 by 14 + 12, that is 64 by 26.
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetrics m(resizedFont(font(), look_.points, look_.weight));
        return {m.horizontalAdvance(text()) + 2 * look_.padX, m.height() + 2 * look_.padY};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on
        // whole pixels and keeps its outer half from being cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.radius, look_.radius);
        p.fillPath(shape, look_.fill);
        // A fully transparent outline means none, so the pen is skipped.
        if (look_.outline.alpha() > 0) {
            p.setPen(QPen(look_.outline, 1));
            p.drawPath(shape);
        }
        p.setFont(resizedFont(font(), look_.points, look_.weight));
        p.setPen(look_.ink);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    Look look_;
};

// The wrap toggle: the symbol in a small frame, filled while wrapping.
class WrapToggle : public QAbstractButton {
public:
    explicit WrapToggle(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(24, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 5, 5);
            p.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.09f));
        }
        const int side = 11;
        const QColor ink = qColor(isChecked() ? Theme::textPrimary : Theme::textSecondary);
        // Integer division centres the symbol to the nearest pixel up or left: (24 - 11) / 2 gives
        // 6 and (20 - 11) / 2 gives 4.
        p.drawPixmap((width() - side) / 2, (height() - side) / 2, symbolPixmap("text.append", side, ink, devicePixelRatioF()));
    }
};

// Changes one role in a copy of the label's own palette, so its other colours stay as they were.
void setInk(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The standard push buttons of the popovers, in the interface's colours.
QString popoverStyle() {
    // The ids must match the object names set in the popover constructors. QLabel is a QFrame too,
    // so without #reviewPopover each label inside would get the popover's background and border.
    return QStringLiteral(
        "QFrame#reviewPopover{background:rgb(30,31,36);border:1px solid rgba(255,255,255,0.12);border-radius:8px;}"
        "QPushButton{color:rgb(240,241,245);background:rgba(255,255,255,0.08);border:1px solid rgba(255,255,255,0.1);"
        "border-radius:5px;padding:3px 12px;}"
        "QPushButton:disabled{color:rgba(240,241,245,0.35);}"
        "QPushButton#destructive{color:rgb(247,112,112);}"
        "QLineEdit{color:rgb(240,241,245);background:rgba(0,0,0,0.3);border:1px solid rgba(255,255,255,0.14);"
        "border-radius:5px;padding:3px 6px;}");
}

}  // namespace

// --- Popovers -------------------------------------------------------------------

CommitPopover::CommitPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    // The name ties the frame to its rule in popoverStyle(). As a popup it closes on a click
    // outside, and WA_DeleteOnClose then deletes it, so a new one is built for each opening.
    setObjectName(QStringLiteral("reviewPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(popoverStyle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* title = plainLabel(localized("diff.commit.title"), 12, qColor(Theme::textPrimary), false, this);
    title->setFont(resizedFont(title->font(), 12, QFont::DemiBold));
    column->addWidget(title);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(localized("diff.commit.placeholder"));
    field_->setFixedWidth(320);
    column->addWidget(field_);
    error_ = plainLabel({}, 11, qColor(Theme::red), false, this);
    error_->setWordWrap(true);
    error_->setMaximumWidth(320);
    // Hidden until showError() brings a line, so the empty label takes no space in the column.
    error_->hide();
    column->addWidget(error_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(localized("common.cancel"), this);
    commit_ = new QPushButton(localized("diff.commit"), this);
    commit_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(commit_);
    column->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    // The popover does not close itself here: it stays open to show the busy state and, after a
    // failure, git's complaint.
    connect(commit_, &QPushButton::clicked, this, &CommitPopover::commitRequested);
    // A default button answers Return only inside a QDialog, and this is a QFrame, so the field
    // passes the key on itself. The signal also comes while Commit is disabled, hence the check.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (commit_->isEnabled()) emit commitRequested();
    });
    connect(field_, &QLineEdit::textChanged, this, &CommitPopover::updateEnabled);
    updateEnabled();
}

// Runs on each edit and on each change of the busy state, as either can flip the result. Three
// spaces trim to nothing and leave the button disabled.
void CommitPopover::updateEnabled() {
    // git refuses a message of spaces: Commit waits for real text.
    commit_->setEnabled(!busy_ && !field_->text().trimmed().isEmpty());
}

// Locks the text and Commit while git runs, which prevents a second commit from the same popover.
// Cancel stays usable; closing the popover does not stop the commit.
void CommitPopover::setBusy(bool busy) {
    busy_ = busy;
    field_->setReadOnly(busy);
    updateEnabled();
}

// An empty line clears the previous error and hides its label. The popup is in no layout of the
// view, so it has to be resized by hand when the label comes or goes.
void CommitPopover::showError(const QString& line) {
    error_->setText(line);
    error_->setVisible(!line.isEmpty());
    adjustSize();
}

// Sits on hiding and not on a button, so Cancel, a click outside and a close() from the view are
// all reported.
void CommitPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit dismissed();
}

DiscardPopover::DiscardPopover(const QString& name, QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("reviewPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(popoverStyle());
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    // The file name replaces the "%@" mark in the translated question, which lets each language
    // place it where it belongs.
    question_ = plainLabel(localized("diff.discard.confirm").replace(QStringLiteral("%@"), name), 12, qColor(Theme::textPrimary),
                           false, this);
    question_->setFont(resizedFont(question_->font(), 12, QFont::Medium));
    question_->setWordWrap(true);
    column->addWidget(question_);
    column->addWidget(plainLabel(localized("diff.discard.body"), 11, qColor(Theme::textSecondary), false, this));
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(localized("common.cancel"), this);
    discard_ = new QPushButton(localized("diff.discard"), this);
    // Picks the red text colour from popoverStyle().
    discard_->setObjectName(QStringLiteral("destructive"));
    cancel_->setAutoDefault(false);
    discard_->setAutoDefault(false);
    row->addWidget(cancel_);
    row->addWidget(discard_);
    column->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(discard_, &QPushButton::clicked, this, &DiscardPopover::discardRequested);
}

// --- The view -------------------------------------------------------------------

DiffView::DiffView(AppStore& store, DiffService& service, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), store_(store), service_(service), settings_(settings) {
    // The build functions create the widgets that retranslate() and refresh() write to, so they
    // have to run before those calls at the end of the constructor.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Hairline(Qt::Horizontal, this));
    stack_ = new QStackedWidget(this);
    stack_->addWidget(buildEmptyState());
    split_ = new QWidget(stack_);
    auto* row = new QHBoxLayout(split_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    list_ = new DiffFileList(split_);
    row->addWidget(list_);
    row->addWidget(new Hairline(Qt::Vertical, split_));
    row->addWidget(buildFilePane(), 1);
    stack_->addWidget(split_);
    column->addWidget(stack_, 1);

    // The index refers to the rows on show, so it is checked against and looked up in the list's
    // own files, not the service's, which may already be newer.
    connect(list_, &DiffFileList::fileClicked, this, [this](std::size_t clicked) {
        if (clicked < list_->files().size()) selectFile(list_->files()[clicked]);
    });
    auto* up = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Up), this);
    auto* down = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Down), this);
    // Alt+Up and Alt+Down work only while the focus is in this view or one of its children, so
    // they stay free for the rest of the window.
    up->setContext(Qt::WidgetWithChildrenShortcut);
    down->setContext(Qt::WidgetWithChildrenShortcut);
    connect(up, &QShortcut::activated, this, [this] { moveSelection(-1); });
    connect(down, &QShortcut::activated, this, [this] { moveSelection(1); });

    connect(&service_, &DiffService::changed, this, &DiffView::refresh);
    connect(&store_, &AppStore::selectionChanged, this, &DiffView::storeChanged);
    connect(&store_, &AppStore::projectsChanged, this, &DiffView::storeChanged);
    connect(&store_, &AppStore::sessionChanged, this, &DiffView::storeChanged);
    // The stored setting decides the button's state, so a change made elsewhere shows here too.
    // setChecked() does not emit clicked, so this cannot write the setting again.
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == DiffContent::wrapKey) wrapButton_->setChecked(DiffContent::storedWraps(settings_));
    });
    // Recorded before the first store signal, so an unrelated signal is not taken for a change.
    // Nothing is loaded here; the first load comes from showEvent().
    lastProjectPath_ = projectPath();
    lastSettledCount_ = settledSessionCount();
    retranslate();
    refresh();
}

// The popovers are children and would otherwise be deleted by the base destructor, when this
// class's own members are already gone. Deleting a null pointer does nothing.
DiffView::~DiffView() {
    delete commitPopover_.data();
    delete discardPopover_.data();
}

QWidget* DiffView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 28, 28, 18);
    row->setSpacing(16);
    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    title_ = plainLabel({}, 22, qColor(Theme::textPrimary), true, header);
    block->addWidget(title_);
    auto* summary = new QHBoxLayout;
    summary->setSpacing(10);
    const auto summaryLabel = [header](const Color& colour) {
        QLabel* label = plainLabel({}, 13, qColor(colour), false, header);
        label->setFont(resizedFont(label->font(), 13, QFont::Medium));
        return label;
    };
    filesLabel_ = summaryLabel(Theme::textSecondary);
    additionsLabel_ = summaryLabel(Theme::green);
    deletionsLabel_ = summaryLabel(Theme::red);
    spinner_ = new SmallSpinner(12, header);
    summary->addWidget(filesLabel_);
    summary->addWidget(additionsLabel_);
    summary->addWidget(deletionsLabel_);
    summary->addWidget(spinner_);
    summary->addStretch();
    block->addLayout(summary);
    row->addLayout(block, 1);

    auto* picker = new QFrame(header);
    picker->setObjectName(QStringLiteral("scopePicker"));
    picker->setStyleSheet(QStringLiteral(
        "QFrame#scopePicker{background:rgba(0,0,0,0.28);border:1px solid rgba(255,255,255,0.05);border-radius:8px;}"));
    auto* buttons = new QHBoxLayout(picker);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    for (DiffService::Scope scope : kScopes) {
        auto* button = new ChipButton(picker);
        // Captures the loop's scope by value, as the variable is gone when the click comes.
        // Clicking the scope already chosen reloads the folder, because setScope() does so for the
        // same scope too.
        connect(button, &QAbstractButton::clicked, this, [this, scope] { service_.setScope(scope); });
        buttons->addWidget(button);
        scopeButtons_.append(button);
    }
    row->addWidget(picker, 0, Qt::AlignTop);

    // What the last commit or discard did, for a few seconds.
    notice_ = plainLabel({}, 12, qColor(Theme::green), false, header);
    notice_->setObjectName(QStringLiteral("reviewNotice"));
    notice_->setVisible(false);
    row->addWidget(notice_, 0, Qt::AlignVCenter);
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);

    auto* commit = new ChipButton(header);
    // This look is set once, unlike that of the scope buttons, which refresh() sets anew each
    // time.
    commit->setLook({11, QFont::DemiBold, 12, 6, 7, qColor(Theme::cardFill), qColor(Theme::hairline), qColor(Theme::textPrimary)});
    connect(commit, &QAbstractButton::clicked, this, &DiffView::openCommitPopover);
    commitButton_ = commit;
    row->addWidget(commit, 0, Qt::AlignTop);
    close_ = new OverlayCloseButton(store_, header);
    row->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

// The stretches above and below keep the message in the middle. The texts stay empty until
// retranslate() fills them.
QWidget* DiffView::buildEmptyState() {
    empty_ = new QWidget(this);
    auto* column = new QVBoxLayout(empty_);
    column->setSpacing(8);
    column->addStretch();
    auto* seal = new QLabel(empty_);
    seal->setPixmap(symbolPixmap("checkmark.seal", 28, faded(Theme::textSecondary, 0.6), devicePixelRatioF()));
    column->addWidget(seal, 0, Qt::AlignHCenter);
    emptyTitle_ = plainLabel({}, 14, qColor(Theme::textPrimary), false, empty_);
    emptyTitle_->setFont(resizedFont(emptyTitle_->font(), 14, QFont::Medium));
    emptyBody_ = plainLabel({}, 12, qColor(Theme::textSecondary), false, empty_);
    column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    column->addWidget(emptyBody_, 0, Qt::AlignHCenter);
    column->addStretch();
    return empty_;
}

QWidget* DiffView::buildFilePane() {
    filePane_ = new QWidget(this);
    auto* column = new QVBoxLayout(filePane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QFrame(filePane_);
    header->setObjectName(QStringLiteral("fileHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#fileHeader{background:rgb(21,22,25);}"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(12);
    // Shortened at the head to fit; still selectable.
    auto* path = new ElidedLabel(QString(), Qt::ElideLeft, header);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an Ignored width the label takes what the row leaves over, so a long path is shortened
    // instead of widening the pane.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont mono = DiffContent::codeFont();
    mono.setWeight(QFont::Medium);
    path->setFont(mono);
    setInk(path, qColor(Theme::textPrimary));
    pathLabel_ = path;
    row->addWidget(path, 1);
    row->addSpacing(8);
    wrapButton_ = new WrapToggle(header);
    wrapButton_->setChecked(DiffContent::storedWraps(settings_));
    // Writes the opposite of the stored value, not the button's own state; the settings' changed
    // signal then sets the button from the store.
    connect(wrapButton_, &QAbstractButton::clicked, this, [this] {
        settings_.setValue(DiffContent::wrapKey, !DiffContent::storedWraps(settings_));
        settings_.sync();
    });
    row->addWidget(wrapButton_);
    discardButton_ = new HoverButton({}, "arrow.uturn.backward", qColor(Theme::red), header);
    connect(discardButton_, &QAbstractButton::clicked, this, &DiffView::openDiscardPopover);
    row->addWidget(discardButton_);
    column->addWidget(header);
    column->addWidget(new Hairline(Qt::Horizontal, filePane_));
    content_ = new DiffContent(settings_, filePane_);
    column->addWidget(content_, 1);
    return filePane_;
}

// Holds only the texts that do not depend on the loaded files. The file count is worded in
// refresh(), so a language change needs both.
void DiffView::retranslate() {
    title_->setText(localized("diff.title"));
    emptyTitle_->setText(localized("diff.empty"));
    emptyBody_->setText(localized("diff.empty.body"));
    commitButton_->setText(localized("diff.commit"));
    wrapButton_->setToolTip(localized("diff.wrap"));
    discardButton_->setLabel(localized("diff.discard"));
    close_->retranslate();
    for (int i = 0; i < scopeButtons_.size(); ++i) scopeButtons_[i]->setText(textOf(title(kScopes[std::size_t(i)])));
}

void DiffView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    }
}

std::optional<std::string> DiffView::projectPath() const {
    const Project* project = store_.selectedProject();
    return project != nullptr ? std::optional(project->path) : std::nullopt;
}

// Counts the project's sessions that are waiting, idle or done. storeChanged() takes a change in
// this number as the cue to load again: when one of two working sessions goes idle, the count
// moves from 0 to 1.
int DiffView::settledSessionCount() const {
    const Project* project = store_.selectedProject();
    if (project == nullptr) return 0;
    int count = 0;
    for (const SessionController* session : store_.sessionsOfProject(project->id)) {
        const SessionStatus::Case status = session->status().which();
        if (status == SessionStatus::Case::waiting || status == SessionStatus::Case::idle ||
            status == SessionStatus::Case::done)
            ++count;
    }
    return count;
}

// Falls back to the first file when nothing is chosen or the chosen path is not in the list. The
// fallback leaves selectedPath_ alone, so a file that drops out of one load and returns in a later
// one is selected again. The pointer goes into the service's vector and must not be kept across a
// publish.
const DiffFile* DiffView::selectedFile() const {
    const std::vector<DiffFile>& files = service_.files();
    if (files.empty()) return nullptr;
    if (selectedPath_) {
        for (const DiffFile& file : files)
            if (file.displayPath() == *selectedPath_) return &file;
    }
    return &files.front();
}

void DiffView::reload() {
    if (const auto path = projectPath()) service_.load(*path);
}

void DiffView::projectChanged(const std::optional<std::string>& path) {
    // The path belonged to the previous project; kept, it could pick a file of the same name in
    // the new one.
    selectedPath_.reset();
    if (path) service_.load(*path);
    refresh();
}

void DiffView::selectFile(const DiffFile& file) {
    // Copied before refresh(), which may replace the list that `file` refers into.
    selectedPath_ = file.displayPath();
    refresh();
}

// Starts from the file on show, so with nothing chosen yet a step down goes from the first file to
// the second.
void DiffView::moveSelection(int step) {
    const DiffFile* selected = selectedFile();
    if (selected == nullptr) return;
    const std::vector<DiffFile>& files = service_.files();
    const std::string path = selected->displayPath();
    const auto at = std::find_if(files.begin(), files.end(), [&](const DiffFile& f) { return f.displayPath() == path; });
    if (at == files.end()) return;
    // Signed arithmetic lets a step up from the first file reach -1 before it is clamped to 0.
    // With three files, a step down from index 2 gives 3 and is clamped back to 2, so the ends do
    // not wrap.
    const auto position = std::clamp<std::ptrdiff_t>(std::distance(files.begin(), at) + step, 0,
                                                     std::ptrdiff_t(files.size()) - 1);
    selectedPath_ = files[std::size_t(position)].displayPath();
    refresh();
}

void DiffView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window
    // returns; only a show by the program itself reloads.
    if (!event->spontaneous()) reload();
}

// Three store signals arrive here, many of them without meaning for the diff, so both values are
// compared with the last seen ones.
void DiffView::storeChanged() {
    const auto path = projectPath();
    const int settled = settledSessionCount();
    if (path != lastProjectPath_) {
        lastProjectPath_ = path;
        // The count is taken over together with the path; otherwise the new project's different
        // count would cause a second load at the next signal.
        lastSettledCount_ = settled;
        projectChanged(path);
        return;
    }
    if (settled != lastSettledCount_) {
        lastSettledCount_ = settled;
        reload();
    }
}

void DiffView::refresh() {
    const std::vector<DiffFile>& files = service_.files();
    const UnifiedDiff::Stats stats = UnifiedDiff::stats(files);
    filesLabel_->setText(QString::fromStdString(L10n::plural("diff.stats.files", stats.files)));
    additionsLabel_->setText(QStringLiteral("+%1").arg(stats.additions));
    additionsLabel_->setVisible(stats.additions > 0);
    deletionsLabel_->setText(QStringLiteral("-%1").arg(stats.deletions));
    deletionsLabel_->setVisible(stats.deletions > 0);
    spinner_->setVisible(service_.loading());

    const DiffService::Scope current = service_.scope();
    for (int i = 0; i < scopeButtons_.size(); ++i) {
        const bool on = kScopes[std::size_t(i)] == current;
        // The cast holds because buildHeader() puts nothing but ChipButtons in this list.
        static_cast<ChipButton*>(scopeButtons_[i])
            ->setLook({11, on ? QFont::DemiBold : QFont::Medium, 11, 5, 6,
                       on ? QColor::fromRgbF(1, 1, 1, 0.11f) : QColor(Qt::transparent),
                       on ? qColor(Theme::hairline) : QColor(Qt::transparent),
                       qColor(on ? Theme::textPrimary : Theme::textSecondary)});
    }
    commitButton_->setVisible(!files.empty());
    // Discarding acts on uncommitted changes, so the button is hidden while comparing with the
    // base branch.
    discardButton_->setVisible(current == DiffService::Scope::uncommitted);

    // Returns before touching the list and the file pane: they keep their last content, out of
    // sight behind the empty page.
    if (files.empty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    stack_->setCurrentWidget(split_);
    // The service's signal also fires for loading and scope, so the rows are rebuilt only when the
    // files really differ. This comes before setSelectedPath(), which then applies to the new
    // rows.
    if (list_->files() != files) list_->setFiles(files);
    const DiffFile* selected = selectedFile();
    list_->setSelectedPath(selected != nullptr ? std::optional(selected->displayPath()) : std::nullopt);
    if (selected != nullptr) {
        pathLabel_->setToolTip({});
        static_cast<ElidedLabel*>(pathLabel_)->setFullText(QString::fromStdString(selected->displayPath()));
        content_->setFile(*selected);
    }
}

void DiffView::openCommitPopover() {
    if (commitPopover_) return;
    commitPopover_ = new CommitPopover(this);
    // The draft lives in the view, since the popover is deleted on closing. Each edit is written
    // back, so a message half typed is there again at the next opening.
    commitPopover_->messageField()->setText(QString::fromStdString(commitMessage_));
    connect(commitPopover_->messageField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { commitMessage_ = text.toStdString(); });
    connect(commitPopover_, &CommitPopover::commitRequested, this, &DiffView::commit);
    // The width has to be settled before it is used to align the right edges: with the anchor at x
    // = 900 and a width of 350, the popup starts at 550.
    commitPopover_->adjustSize();
    // Below the button, its right edge on the button's.
    const QPoint anchor = commitButton_->mapToGlobal(QPoint(commitButton_->width(), commitButton_->height() + 6));
    commitPopover_->move(anchor.x() - commitPopover_->width(), anchor.y());
    commitPopover_->show();
    commitPopover_->messageField()->setFocus();
}

void DiffView::commit() {
    const auto path = projectPath();
    if (!path || !commitPopover_) return;
    const std::string message = commitMessage_;
    // Repeats the button's check on the text that is really sent; the untrimmed message goes to
    // the service.
    if (text::trimWhitespace(message).empty()) return;
    commitPopover_->setBusy(true);
    commitPopover_->showError({});
    QPointer<DiffView> self(this);
    // The spelled-out function type selects the overload that also returns git's error text.
    service_.commit(message, *path, std::function<void(DiffService::CommitOutcome)>(
                                        [self](const DiffService::CommitOutcome& outcome) {
                                            if (!self) return;
                                            CommitPopover* popover = self->commitPopover_;
                                            if (outcome.ok) {
                                                // Cleared only on success and even if the popover
                                                // was closed meanwhile, so the next one opens blank.
                                                // After a failure the draft is kept.
                                                self->commitMessage_.clear();
                                                if (popover != nullptr) popover->close();
                                                self->showNotice(localized("diff.commit.done"));
                                                return;
                                            }
                                            // With the popover closed there is nowhere to show the
                                            // error, so the failure passes without a notice.
                                            if (popover == nullptr) return;
                                            popover->setBusy(false);
                                            popover->showError(QString::fromStdString(outcome.error));
                                        }));
}

void DiffView::openDiscardPopover() {
    const DiffFile* shown = selectedFile();
    if (shown == nullptr || discardPopover_) return;
    // A copy, because a load can publish while the popover is open and replace the vector that
    // `shown` points into. The file discarded is thus the one named in the question, even if the
    // selection has moved.
    const DiffFile file = *shown;
    discardPopover_ = new DiscardPopover(DiffFileRow::namesOf(file.displayPath()).name, this);
    connect(discardPopover_, &DiscardPopover::discardRequested, this, [this, file] { discard(file); });
    discardPopover_->adjustSize();
    const QPoint anchor = discardButton_->mapToGlobal(QPoint(discardButton_->width(), discardButton_->height() + 6));
    discardPopover_->move(anchor.x() - discardPopover_->width(), anchor.y());
    discardPopover_->show();
}

void DiffView::discard(const DiffFile& file) {
    // `file` lives in the lambda connected to this popover. Closing with WA_DeleteOnClose deletes
    // it later, from the event loop, so the reference still holds for the rest of this call.
    if (discardPopover_) discardPopover_->close();
    const auto path = projectPath();
    if (!path) return;
    QPointer<DiffView> self(this);
    // Taken now and captured by value, since the callback runs after `file` may be gone.
    const QString name = DiffFileRow::namesOf(file.displayPath()).name;
    service_.discard(file, *path, [self, name] {
        if (self) self->showNotice(localized("diff.discard.done").replace(QStringLiteral("%@"), name));
    });
}

void DiffView::showNotice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(true);
    // Starting a running timer restarts it, so a second notice gets its full time and is not
    // hidden by the first one's timeout.
    noticeTimer_->start(noticeMs);
}

}  // namespace orvane
