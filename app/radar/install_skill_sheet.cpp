/*
 * Builds a window-modal dialog that asks before a skill's install command is run. The constructor
 * lays out the sheet once from the skill's name, the audit verdict and the command, and keeps the
 * labels and buttons whose state can be read back. The two buttons end the dialog through accept
 * and reject, so the answer reaches the caller as the dialog's result; nothing here runs the
 * command.
 */
#include "app/radar/install_skill_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane::radar {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

InstallSkillSheet::InstallSkillSheet(const HubSkill& skill, const std::string& command, AuditVerdict verdict,
                                     QWidget* window)
    : QDialog(window) {
    // Blocks input to the parent window only, so unrelated windows of the app stay usable while
    // the question is open.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qs(formatText(L10n::t("skills.installConfirm.title"), {skill.name})));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    column->addWidget(textLabel(qs(formatText(L10n::t("skills.installConfirm.title"), {skill.name})),
                                radar::font(16, QFont::Bold), tint(Theme::textPrimary), this));
    const auto c = color(verdict);
    // The text takes the verdict's own colour, drawn at 0.8 opacity when there is no verdict and
    // at full strength otherwise.
    verdict_ = textLabel(qs(formatText(L10n::t("skills.installConfirm.audit"), {label(verdict)})),
                         radar::font(13, QFont::DemiBold),
                         QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), verdict == AuditVerdict::none ? 0.8f : 1.0f),
                         this);
    column->addWidget(verdict_);
    column->addWidget(textLabel(qs(L10n::t("skills.installConfirm.runs")), radar::font(13), tint(Theme::textSecondary), this));
    command_ = textLabel(qs(command), monoFont(12.5), tint(Theme::textPrimary), this);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Lets a long command break over several lines, so it can be read whole before the user
    // agrees.
    command_->setWordWrap(true);
    command_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06); border-radius: 6px; padding: 8px;"));
    column->addWidget(command_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(qs(L10n::t("common.cancel")), this);
    install_ = new QPushButton(qs(L10n::t("common.install")), this);
    // Enter presses Cancel unless the focus is on Install, so a stray key press does not start an
    // install.
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(install_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel_);
    buttons->addWidget(install_);
    column->addLayout(buttons);
    setMinimumWidth(460);
}

QString InstallSkillSheet::commandText() const { return command_->text(); }
QString InstallSkillSheet::verdictText() const { return verdict_->text(); }

}  // namespace orvane::radar
