/*
 * Reads a git link text and a HEAD text by their prefixes, trimming whitespace so that a final
 * line break does not end up in the path or the branch.
 */
#include "core/shell/git_head.hpp"

#include "core/foundation/text.hpp"

namespace orvane::GitHead {

std::optional<std::string> gitFolderFromLink(std::string_view projectPath, std::string_view linkText) {
    if (!text::startsWith(linkText, linkPrefix)) return std::nullopt;
    const std::string_view rest = text::trimWhitespace(linkText.substr(linkPrefix.size()));
    if (text::startsWith(rest, "/")) return std::string(rest);
    std::string folder(projectPath);
    // The join is purely textual: "/p" with "../g" gives "/p/../g", left unresolved.
    folder += '/';
    folder += rest;
    return folder;
}

std::optional<std::string> branchFromHead(std::string_view headText) {
    const std::string_view head = text::trimWhitespace(headText);
    if (text::startsWith(head, branchPrefix)) return std::string(head.substr(branchPrefix.size()));
    if (head.empty()) return std::nullopt;
    // Characters, not bytes: a HEAD of other text is cut on a whole one.
    return std::string(text::characterPrefix(head, shortHashLength));
}

}  // namespace orvane::GitHead
