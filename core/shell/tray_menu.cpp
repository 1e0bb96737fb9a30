/*
 * Turns the sessions into the rows of a menu, in the order given, followed by the fixed rows. Each
 * session's text is joined from its parts, with statusLabelText giving the last one in the user's
 * language.
 */
#include "core/shell/tray_menu.hpp"

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/shell/menu_commands.hpp"

namespace orvane {

std::string statusLabelText(SessionStatus status, AppLanguage language) {
    // The qualified name is needed: the variable hides the function of the same name from its own
    // declaration on.
    const DisplayText label = orvane::label(status);
    std::string text = label.isKey ? L10n::t(language, label.text) : std::string(label.text);
    if (label.argument) text = formatText(text, {*label.argument});
    return text;
}

std::vector<TrayRow> trayMenuRows(std::span<const TraySession> sessions, AppLanguage language) {
    std::vector<TrayRow> rows;
    if (sessions.empty()) {
        rows.push_back({TrayRow::Kind::noSessions, menuItemText(L10n::t(language, "menubar.noSession")), std::nullopt,
                        false});
    }
    for (const auto& s : sessions) {
        std::string text = s.needsAttention ? "● " : "";
        text += s.title;
        text += " — ";
        text += s.projectName.value_or("");
        text += " · ";
        text += statusLabelText(s.status, language);
        // Escaping runs once over the joined text, so a title and a project name are both covered:
        // "R&D" becomes "R&&D".
        rows.push_back({TrayRow::Kind::session, menuItemText(text), s.id, true});
    }
    rows.push_back({TrayRow::Kind::divider, "", std::nullopt, true});
    rows.push_back({TrayRow::Kind::newSession, menuItemText(L10n::t(language, "common.newSession")), std::nullopt, true});
    rows.push_back({TrayRow::Kind::quit, menuItemText(L10n::t(language, "menubar.quit")), std::nullopt, true});
    return rows;
}

}  // namespace orvane
