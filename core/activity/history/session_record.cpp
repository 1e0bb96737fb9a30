/*
 * Converts a history record to its JSON object and back, and derives a short project name from its
 * path. toJson and fromJson have to agree on the key names, the value types and the date form,
 * since fromJson rejects an object in which one of them does not fit.
 */
#include "core/activity/history/session_record.hpp"

#include "core/foundation/json.hpp"

namespace orvane {

std::string SessionRecord::projectName() const {
    std::string_view path = projectPath;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // A path of slashes only, such as "///", has been stripped to nothing here; the untrimmed
    // original is returned instead of an empty name.
    if (path.empty()) return projectPath;
    auto slash = path.rfind('/');
    // "/work/app/" has become "/work/app" and gives "app"; a path without a slash is its own name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

nlohmann::json SessionRecord::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["id"] = id;
    out["provider"] = std::string(SessionHistory::rawValue(provider));
    out["projectPath"] = projectPath;
    out["title"] = title;
    out["firstPromptAt"] = secondsSince2001(firstPromptAt);
    out["lastActivityAt"] = secondsSince2001(lastActivityAt);
    out["messageCount"] = messageCount;
    out["approximateTokens"] = approximateTokens;
    out["filePath"] = filePath;
    out["preview"] = preview;
    return out;
}

std::optional<SessionRecord> SessionRecord::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto id = json::string(*o, "id");
    auto provider = json::string(*o, "provider");
    auto projectPath = json::string(*o, "projectPath");
    auto title = json::string(*o, "title");
    auto firstPromptAt = json::number(*o, "firstPromptAt");
    auto lastActivityAt = json::number(*o, "lastActivityAt");
    auto messageCount = json::integer(*o, "messageCount");
    auto approximateTokens = json::integer(*o, "approximateTokens");
    auto filePath = json::string(*o, "filePath");
    auto preview = json::string(*o, "preview");
    // No field has a default: a key added to this list makes objects stored without it unreadable,
    // and the whole record is dropped.
    if (!id || !provider || !projectPath || !title || !firstPromptAt || !lastActivityAt || !messageCount ||
        !approximateTokens || !filePath || !preview)
        return std::nullopt;
    auto p = fromRawValue<SessionHistory::Provider>(*provider);
    if (!p) return std::nullopt;
    // Designated initialisers must follow the order in which the struct declares its fields.
    return SessionRecord{
        .id = std::string(*id),
        .provider = *p,
        .projectPath = std::string(*projectPath),
        .title = std::string(*title),
        .firstPromptAt = dateFromSecondsSince2001(*firstPromptAt),
        .lastActivityAt = dateFromSecondsSince2001(*lastActivityAt),
        .messageCount = *messageCount,
        .approximateTokens = *approximateTokens,
        .filePath = std::string(*filePath),
        .preview = std::string(*preview),
    };
}

}  // namespace orvane
