/*
 * Turns file troubles into translated warning boxes and lets one box through for each kind. The
 * two entry points for settings and state build the title and message and hand them to show, which
 * filters repeats, records the text and opens the box without waiting for an answer.
 */
#include "app/shell/file_notices.hpp"

#include <QMessageBox>
#include <QWidget>

#include <cstring>

#include "app/platform/settings_store.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

QString text(std::string_view key, std::initializer_list<FormatArgument> arguments = {}) {
    return QString::fromStdString(formatText(L10n::t(key), arguments));
}

}  // namespace

FileNotices::FileNotices(QWidget& window, QObject* parent) : QObject(parent), window_(window) {}

void FileNotices::show(Kind kind, const QString& title, const QString& message) {
    // The insert fails for a kind already present, so a repeat is dropped even when its message
    // names another file.
    if (!done_.insert(kind).second) return;
    shown_ << title + QLatin1Char('\n') + message;
    auto* box = new QMessageBox(&window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Orvane"));
    box->setText(title);
    box->setInformativeText(message);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself on closing, which empties this guarded pointer. If a second kind
    // opens meanwhile, the pointer moves to the newer box.
    box_ = box;
    box->open();
}

void FileNotices::showSettingsTrouble(const SettingsStore& settings) {
    const QString title = text("files.settingsSetAsideTitle");
    if (const auto aside = settings.setAsideFile()) {
        show(Kind::settingsSetAside, title, text("files.settingsSetAsideMessage", {aside->string()}));
    }
    // Not an alternative to the case above: the kinds differ, so one call can open two boxes.
    if (const auto reason = settings.unwritableReason()) {
        const std::string why = reason->toStdString();
        show(Kind::settingsUnwritable, title,
             text("files.settingsUnwritableMessage", {settings.file().string(), why}));
    }
}

void FileNotices::showStateNotSaved(const std::string& file, const FileFailure& failure) {
    // The error is an errno value: a step "open" with EACCES reads "open: Permission denied" in
    // the C locale.
    const std::string reason = failure.step + ": " + std::strerror(failure.error);
    show(Kind::stateNotSaved, text("files.stateNotSavedTitle"), text("files.stateNotSavedMessage", {file, reason}));
}

}  // namespace orvane
