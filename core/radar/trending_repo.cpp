/*
 * Reads repository search answers and the page cache into TrendingRepo values, writes the cache
 * back, and looks up language colours. decodeSearchResult and decodePages both hand their arrays
 * to decodeRepos, which runs decodeRepo on each item, so fetched and cached repositories meet the
 * same checks. encodeRepo writes the keys decodeRepo reads, so a key changed in one has to change
 * in the other. An empty optional means the text could not be decoded, while an empty list or map
 * is a valid result.
 */
#include "core/radar/trending_repo.hpp"

#include <array>
#include <utility>

#include "core/foundation/json.hpp"
#include "core/radar/radar_date.hpp"

namespace orvane {
namespace {

// Splits at "/" and drops empty pieces, so "a//b/" gives "a" and "b". The views point into
// fullName, whose string must outlive them.
std::vector<std::string_view> pieces(std::string_view fullName) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= fullName.size()) {
        // Clamping find's npos to the size ends the last piece and the loop. For "owner/repo"
        // slash is 5, then 10, and start becomes 11, past the size. Unclamped, npos + 1 would wrap
        // to 0 and the scan would start over forever.
        const std::size_t slash = std::min(fullName.find('/', start), fullName.size());
        if (slash > start) out.push_back(fullName.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Both keys are required once an owner is given: an object lacking either makes decodeRepo reject
// the repository, although the owner itself may be absent.
std::optional<TrendingRepo::Owner> decodeOwner(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto login = json::string(*o, "login");
    auto avatar = json::string(*o, "avatar_url");
    if (!login || !avatar) return std::nullopt;
    return TrendingRepo::Owner{std::string(*login), std::string(*avatar)};
}

std::optional<Date> dateOf(const json::Element& element) {
    auto text = json::asString(element);
    if (!text) return std::nullopt;
    return Radar::parseDate(*text);
}

// One pass over the item's members (a cache holds tens of thousands of
// them); a repeated key keeps its last value, as json::member reads it.
std::optional<TrendingRepo> decodeRepo(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    // Values are gathered first and their types checked after the loop, so key order does not
    // matter and a value replaced by a later duplicate is never checked: an "id" of "x" followed
    // by an "id" of 7 reads as 7.
    std::optional<json::Element> id, fullName, description, stars, forks, language, url, topics, created, pushed,
        owner;
    for (auto field : *o) {
        const std::string_view key = field.key;
        if (key == "id") id = field.value;
        else if (key == "full_name") fullName = field.value;
        else if (key == "description") description = field.value;
        else if (key == "stargazers_count") stars = field.value;
        else if (key == "forks_count") forks = field.value;
        else if (key == "language") language = field.value;
        else if (key == "html_url") url = field.value;
        else if (key == "topics") topics = field.value;
        else if (key == "created_at") created = field.value;
        else if (key == "pushed_at") pushed = field.value;
        else if (key == "owner") owner = field.value;
    }
    // Presence only. The description, language, pushed_at and owner are left out of this test
    // because a repository may lack them.
    if (!id || !fullName || !stars || !forks || !url || !topics || !created) return std::nullopt;
    auto idValue = json::asInteger(*id);
    auto fullNameValue = json::asString(*fullName);
    auto starsValue = json::asInteger(*stars);
    auto forksValue = json::asInteger(*forks);
    auto urlValue = json::asString(*url);
    auto topicsValue = json::asArray(*topics);
    auto createdAt = dateOf(*created);
    if (!idValue || !fullNameValue || !starsValue || !forksValue || !urlValue || !topicsValue || !createdAt) {
        return std::nullopt;
    }
    TrendingRepo repo;
    repo.id = *idValue;
    repo.fullName = std::string(*fullNameValue);
    repo.stars = *starsValue;
    repo.forks = *forksValue;
    repo.url = std::string(*urlValue);
    repo.createdAt = *createdAt;
    // An empty topics array is accepted, but one entry that is not a string rejects the
    // repository.
    for (auto topic : *topicsValue) {
        auto text = json::asString(topic);
        if (!text) return std::nullopt;
        repo.topics.emplace_back(*text);
    }
    // Absent or null leaves an optional empty; any other mistyped value fails.
    const auto optional = [](const std::optional<json::Element>& value, auto& out, auto read) {
        // Returning true with nothing stored keeps "not given" apart from "given but unreadable";
        // the second returns false and makes the caller drop the half-filled repo.
        if (!value || json::isNull(*value)) return true;
        auto got = read(*value);
        if (!got) return false;
        out.emplace(std::move(*got));
        return true;
    };
    const auto text = [](const json::Element& e) -> std::optional<std::string> {
        auto v = json::asString(e);
        return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
    };
    if (!optional(description, repo.descriptionText, text) || !optional(language, repo.language, text) ||
        !optional(pushed, repo.pushedAt, dateOf) || !optional(owner, repo.owner, decodeOwner)) {
        return std::nullopt;
    }
    return repo;
}

// Stops at the first item that fails and discards those already decoded. An empty array gives an
// empty list, not none.
std::optional<std::vector<TrendingRepo>> decodeRepos(const json::Array& items) {
    std::vector<TrendingRepo> out;
    out.reserve(items.size());
    for (auto item : items) {
        auto repo = decodeRepo(item);
        if (!repo) return std::nullopt;
        out.push_back(std::move(*repo));
    }
    return out;
}

// Absent optionals get no key at all, which decodeRepo reads back as empty. The ordered object
// keeps the keys in the order they are assigned here.
nlohmann::ordered_json encodeRepo(const TrendingRepo& repo) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = repo.id;
    out["full_name"] = repo.fullName;
    if (repo.descriptionText) out["description"] = *repo.descriptionText;
    out["stargazers_count"] = repo.stars;
    out["forks_count"] = repo.forks;
    if (repo.language) out["language"] = *repo.language;
    out["html_url"] = repo.url;
    out["topics"] = repo.topics;
    out["created_at"] = Radar::formatDate(repo.createdAt);
    if (repo.pushedAt) out["pushed_at"] = Radar::formatDate(*repo.pushedAt);
    if (repo.owner) {
        nlohmann::ordered_json owner = nlohmann::ordered_json::object();
        owner["login"] = repo.owner->login;
        owner["avatar_url"] = repo.owner->avatarURL;
        out["owner"] = std::move(owner);
    }
    return out;
}

}  // namespace

// "owner/repo" gives "repo". A fullName of just "/" has no pieces and comes back whole.
std::string TrendingRepo::name() const {
    const auto parts = pieces(fullName);
    return parts.empty() ? fullName : std::string(parts.back());
}

// A decoded owner wins even if its login is empty. With a single piece, as in "solo", this and
// name() return the same text.
std::string TrendingRepo::ownerLogin() const {
    if (owner) return owner->login;
    const auto parts = pieces(fullName);
    return parts.empty() ? std::string() : std::string(parts.front());
}

LanguageColor languageColor(std::string_view language) {
    struct Entry {
        std::string_view name;
        LanguageColor color;
    };
    // The size must follow the rows: extra rows do not compile, and missing ones leave entries
    // with an empty name, which an empty language would then match as opaque white.
    static constexpr std::array<Entry, 20> table = {{
        {"Swift", {0.94, 0.32, 0.21, 1}},       {"TypeScript", {0.19, 0.46, 0.72, 1}},
        {"JavaScript", {0.95, 0.87, 0.35, 1}},  {"Python", {0.21, 0.44, 0.65, 1}},
        {"Rust", {0.87, 0.65, 0.52, 1}},        {"Go", {0, 0.68, 0.85, 1}},
        {"C++", {0.95, 0.29, 0.55, 1}},         {"C", {0.33, 0.33, 0.33, 1}},
        {"C#", {0.09, 0.53, 0.02, 1}},          {"Ruby", {0.44, 0.08, 0.09, 1}},
        {"Java", {0.69, 0.44, 0.09, 1}},        {"Kotlin", {0.66, 0.46, 1.0, 1}},
        {"Shell", {0.35, 0.88, 0.31, 1}},       {"HTML", {0.89, 0.3, 0.14, 1}},
        {"CSS", {0.4, 0.29, 0.72, 1}},          {"Dart", {0, 0.71, 0.89, 1}},
        {"PHP", {0.31, 0.36, 0.58, 1}},         {"Zig", {0.93, 0.66, 0.29, 1}},
        {"Lua", {0, 0, 0.5, 1}},                {"Jupyter Notebook", {0.85, 0.35, 0.1, 1}},
    }};
    for (const Entry& entry : table) {
        if (entry.name == language) return entry.color;
    }
    return LanguageColor{1, 1, 1, 0.35};
}

namespace DiscoverService {

// Members of the answer other than "items" are ignored. A search that found nothing gives an empty
// list, so callers can tell it from an unreadable answer.
std::optional<std::vector<TrendingRepo>> decodeSearchResult(std::string_view body) {
    json::Parser parser;
    auto root = parser.parse(body);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    auto items = json::array(*o, "items");
    if (!items) return std::nullopt;
    return decodeRepos(*items);
}

// The map iterates in key order, so equal pages always produce their members in the same order.
std::string encodePages(const Pages& pages) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, page] : pages) {
        nlohmann::ordered_json repos = nlohmann::ordered_json::array();
        for (const TrendingRepo& repo : page.repos) repos.push_back(encodeRepo(repo));
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["repos"] = std::move(repos);
        value["refreshedAt"] = Radar::formatDate(page.refreshedAt);
        out[key] = std::move(value);
    }
    // With -1 the text has no line breaks or indentation. The replace handler writes U+FFFD for
    // invalid UTF-8, where the default handler would throw and no cache text would result.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// An empty object decodes to an empty map; a single page without readable repos or date rejects
// all pages.
std::optional<Pages> decodePages(std::string_view text) {
    json::Parser parser;
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    Pages pages;
    for (auto field : *o) {
        auto page = json::asObject(field.value);
        if (!page) return std::nullopt;
        auto repos = json::array(*page, "repos");
        auto refreshed = json::member(*page, "refreshedAt");
        if (!repos || !refreshed) return std::nullopt;
        auto refreshedAt = dateOf(*refreshed);
        auto decoded = decodeRepos(*repos);
        if (!refreshedAt || !decoded) return std::nullopt;
        // A repeated page key keeps its last page, matching how decodeRepo treats repeated keys;
        // emplace would keep the first.
        pages.insert_or_assign(std::string(field.key), Page{std::move(*decoded), *refreshedAt});
    }
    return pages;
}

}  // namespace DiscoverService

}  // namespace orvane
