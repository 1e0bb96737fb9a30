/*
 * Edits one text file in a window-modal dialog. The constructor only builds the widgets; the first
 * show reads the file and records what the disk held: its bytes, whether it existed and whether it
 * can be edited. Saving compares the typed text with that record, reads the file again to notice a
 * change made elsewhere, asks the user if there was one, and then replaces the file. After a
 * successful write the record is renewed, since the next save relies on it. A short fading label
 * confirms a save, including one that found nothing to write.
 */
#include "app/agents/file_editor_sheet.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "app/agents/agent_files.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/text.hpp"
#include "core/agents/home_path.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {



}  // namespace

FileEditorSheet::FileEditorSheet(EditableFile file, Options options, QWidget* parent)
    : QDialog(parent), file_(std::move(file)), options_(std::move(options)) {
    // Blocks the parent window while the sheet is open, but not the program's unrelated windows.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(file_.title);
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 18, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = plainLabel(file_.title, 15, qColor(Theme::textPrimary), true, header);
    title->setObjectName(QStringLiteral("editorTitle"));
    auto* path = plainLabel(QString::fromStdString(abbreviatingHome(file_.path.toStdString(), options_.home)), 11,
                            qColor(Theme::textSecondary), false, header);
    path->setObjectName(QStringLiteral("editorPath"));
    path->setFont(pointFont(11.5, QFont::Normal, FontFace::monospaced));
    titles->addWidget(title);
    titles->addWidget(path);
    row->addLayout(titles);
    row->addStretch();

    flashLabel_ = plainLabel(localized("editor.saved"), 12, qColor(Theme::green), false, header);
    QFont flashFont = flashLabel_->font();
    flashFont.setWeight(QFont::Medium);
    flashLabel_->setFont(flashFont);
    flashOpacity_ = new QGraphicsOpacityEffect(flashLabel_);
    // The label starts both transparent and hidden: setFlash animates the opacity and hides the
    // label after fading out. The stretch before it gives up the room when it appears, so the
    // buttons stay in place.
    flashOpacity_->setOpacity(0);
    flashLabel_->setGraphicsEffect(flashOpacity_);
    flashLabel_->hide();
    row->addWidget(flashLabel_);

    close_ = new QPushButton(localized("common.close"), header);
    close_->setFlat(true);
    close_->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default, which would let Enter press one of them; this
    // turns that off, as for the save button below.
    close_->setAutoDefault(false);
    close_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-size:13.5pt;}")
                              .arg(rgba(Theme::textSecondary)));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close_);

    save_ = new QPushButton(localized("common.save"), header);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setAutoDefault(false);
    save_->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:13px;background:%1;color:black;"
                                        "font-size:13.5pt;font-weight:600;padding:6px 14px;}"
                                        "QPushButton:disabled{background:%2;color:%3;}")
                             .arg(rgba(Theme::accent), rgba(Color{1, 1, 1, 0.08}), rgba(Theme::textSecondary)));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    row->addWidget(save_);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(rgba(Theme::hairline)));
    column->addWidget(divider);

    notice_ = plainLabel(localized("editor.unreadable"), 12, qColor(Theme::amber), false, this);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(18, 8, 18, 0);
    // load() decides whether the notice shows, each time the file is read.
    notice_->hide();
    column->addWidget(notice_);

    editor_ = new QPlainTextEdit(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(pointFont(13.5, QFont::Normal, FontFace::monospaced));
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1;}")
                               .arg(rgba(Theme::textPrimary)));
    // Lets the dark fill painted by the dialog show through behind the text.
    editor_->viewport()->setAutoFillBackground(false);
    auto* editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(12, 12, 12, 12);
    editorBox->addWidget(editor_);
    column->addLayout(editorBox, 1);

    // Ctrl+S as everywhere; Ctrl+Shift+S where the other platform's Command-S
    // stands. Both while the cursor is in the editor.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    }
}

void FileEditorSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, and reading the file again would throw away what the
    // user has typed.
    if (loaded_) return;
    loaded_ = true;
    load();
    editor_->setFocus();
}

// A missing file is editable and starts empty, and a file read as valid UTF-8 is editable with its
// text. Anything else, such as a failed read or bytes that are not UTF-8, leaves an empty
// read-only editor with the notice. Also called by save() when the user chooses to reload, so it
// must reset the whole state.
void FileEditorSheet::load() {
    loaded_ = true;
    const auto got = AgentFiles::read(file_.path.toStdString());
    editable_ = got.state == AgentFiles::Existing::State::missing ||
                (got.state == AgentFiles::Existing::State::read && text::isValidUtf8(got.bytes));
    existed_ = got.state == AgentFiles::Existing::State::read;
    original_ = editable_ ? got.bytes : std::string();
    shown_ = EditedText::load(original_);
    editor_->setPlainText(QString::fromUtf8(shown_.shown.data(), static_cast<qsizetype>(shown_.shown.size())));
    // save() takes a clear modified flag to mean that nothing was typed, so filling the editor
    // must not leave it set.
    editor_->document()->setModified(false);
    editor_->setReadOnly(!editable_);
    save_->setEnabled(editable_);
    notice_->setVisible(!editable_);
}

bool FileEditorSheet::isPrivateAgentFile() const {
    const std::string path = file_.path.toStdString();
    for (const char* folder : {"/.claude/", "/.codex/"}) {
        // The closing slash keeps out names that merely begin alike: with the home /home/u,
        // /home/u/.claude/settings.json matches but /home/u/.claude.json does not.
        const std::string prefix = options_.home + folder;
        // With an empty home the prefix would be /.claude/ at the root of the file system, so an
        // unknown home matches nothing.
        if (!options_.home.empty() && path.starts_with(prefix)) return true;
    }
    return false;
}

// Returns true when the file holds the text, whether written now or found equal to the last known
// bytes. Returns false for a read-only sheet, a conflict not answered with overwrite, or a failed
// write.
bool FileEditorSheet::save() {
    if (!editable_) return false;
    // Nothing typed, nothing written: the file already holds the text.
    if (existed_ && !editor_->document()->isModified()) {
        flashSaved();
        return true;
    }
    // The raw text: the plain-text form would turn no-break spaces into
    // spaces. Blocks are separated by U+2029; a U+2028 is the file's own.
    QString text = editor_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QByteArray edited = text.toUtf8();
    const std::string bytes =
        EditedText::bytesFor(shown_, std::string_view(edited.constData(), static_cast<std::size_t>(edited.size())));
    // Text typed and then taken back gives the same bytes again, so the write is saved and the
    // flag cleared.
    if (existed_ && bytes == original_) {
        editor_->document()->setModified(false);
        flashSaved();
        return true;
    }
    // Another program's change since the read is not written over unasked.
    const auto now = AgentFiles::read(file_.path.toStdString());
    // Missing before and now is unchanged, as is a file read both times with equal bytes. A file
    // that has appeared, vanished or become unreadable since, or whose bytes differ, is a
    // conflict.
    const bool unchanged = now.state == AgentFiles::Existing::State::missing
                               ? !existed_
                               : now.state == AgentFiles::Existing::State::read && existed_ && now.bytes == original_;
    if (!unchanged) {
        const Conflict choice = options_.askOnConflict ? options_.askOnConflict(this, file_.path) : askOnConflict();
        // Reloading puts the disk's text in place of the typed one and writes nothing, so it also
        // returns false. Cancelling leaves the typed text and the old record, and the next save
        // asks again if the difference remains.
        if (choice == Conflict::reload) load();
        if (choice != Conflict::overwrite) return false;
    }
    const std::filesystem::path target(file_.path.toStdString());
    // A folder that cannot be made shows itself in the write that follows.
    (void)AgentFiles::createMissingFolders(target.parent_path());
    // 0600 lets only the owner read and write; 0644 lets everyone else read too.
    const unsigned newMode = isPrivateAgentFile() ? 0600 : 0644;
    // A result that tests true is an error. Returning before the record is renewed keeps the text
    // marked as modified, so another save tries again.
    if (AgentFiles::replaceKeepingMode(target, bytes, newMode)) return false;
    existed_ = true;
    // The written bytes become the new reference. Otherwise the next save would take the sheet's
    // own write for another program's change.
    original_ = bytes;
    shown_ = EditedText::load(original_);
    editor_->document()->setModified(false);
    wrote_ = true;
    flashSaved();
    return true;
}

void FileEditorSheet::flashSaved() {
    setFlash(true);
    // Each save puts the flash out on its own, none is cancelled: after two
    // quick saves it goes out with the first one's timer.
    QPointer<FileEditorSheet> self(this);
    // The closure may be held by the caller's scheduler beyond the life of the sheet, so it goes
    // through the QPointer instead of using this directly.
    auto off = [self] {
        if (self) self->setFlash(false);
    };
    if (options_.schedule) options_.schedule(options_.flashDuration, this, off);
    else QTimer::singleShot(options_.flashDuration, this, off);
}

FileEditorSheet::Conflict FileEditorSheet::askOnConflict() {
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(file_.title);
    box.setText(localized("editor.changedOnDisk"));
    box.setInformativeText(QString::fromStdString(
        formatText(L10n::t("editor.changedOnDiskInfo"), {abbreviatingHome(file_.path.toStdString(), options_.home)})));
    QPushButton* reload = box.addButton(localized("editor.reload"), QMessageBox::DestructiveRole);
    QPushButton* overwrite = box.addButton(localized("editor.overwrite"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(localized("common.cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    // Enter and Escape both lead to cancel, so neither discards the typed text nor overwrites the
    // file by accident.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == reload) return Conflict::reload;
    if (box.clickedButton() == overwrite) return Conflict::overwrite;
    return Conflict::cancel;
}

void FileEditorSheet::setFlash(bool on) {
    // A save while the label is already lit starts no second fade.
    if (flash_ == on) return;
    flash_ = on;
    auto* fade = new QPropertyAnimation(flashOpacity_, "opacity", this);
    fade->setDuration(180);
    // Starts from the present opacity, not from a fixed 0 or 1: switched off at 0.4 during the
    // fade-in, it runs from 0.4 down to 0.
    fade->setStartValue(flashOpacity_->opacity());
    fade->setEndValue(on ? 1.0 : 0.0);
    if (on) flashLabel_->show();
    else connect(fade, &QPropertyAnimation::finished, this, [this] {
        // Another save may have lit the label again during the fade-out, so the state is checked
        // at the end before hiding it.
        if (!flash_) flashLabel_->hide();
    });
    // Every change of state creates its own animation, which deletes itself when it ends instead
    // of piling up under the sheet.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Qt paints child widgets after their parent, so these fills lie behind the header and the
// transparent editor.
void FileEditorSheet::paintEvent(QPaintEvent* event) {
    // The translucent HUD material of the other platform becomes an opaque
    // dark fill, with the faint white wash over it.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.11f, 0.115f, 0.13f));
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.02f));
    QDialog::paintEvent(event);
}

}  // namespace orvane
