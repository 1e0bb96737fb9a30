/*
 * Decodes skill listings, publishers and audits from JSON, writes and reads the disk cache that
 * holds them, and builds request suffixes, cache keys and the install command. The decode
 * functions build on each other, from single skills and entries up to pages, publishers and
 * records, and the service answers and the cache share them. Decoding is strict: one element that
 * fails makes the whole list or cache fail. Each PageRequest pairs a cache key with the suffix to
 * ask for, so both derive from the same view or search text. Nothing here sends a request or
 * touches a file.
 */
#include "core/radar/skills_hub.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/radar/discover_query.hpp"
#include "core/radar/radar_date.hpp"
#include "core/radar/repo_clone.hpp"

namespace orvane {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Accepts only text in the Radar's date form, so a date with fractional seconds gives none.
std::optional<Date> dateOf(const json::Element& e) {
    auto v = json::asString(e);
    return v ? Radar::parseDate(*v) : std::nullopt;
}

// All or nothing: the first item that does not decode discards the list, so a caller never gets a
// shortened list that looks complete. An empty array gives an empty list, not none.
template <class T, class Decode>
std::optional<std::vector<T>> listOf(const json::Element& e, Decode decode) {
    auto array = json::asArray(e);
    if (!array) return std::nullopt;
    std::vector<T> out;
    for (auto item : *array) {
        auto value = decode(item);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
    }
    return out;
}

// A missing key gives none, just like a malformed list; callers that want to tolerate absence must
// look up the member themselves, as decodeAuditAnswer does.
template <class T, class Decode>
std::optional<std::vector<T>> listMember(const json::Object& o, std::string_view key, Decode decode) {
    auto value = json::member(o, key);
    if (!value) return std::nullopt;
    return listOf<T>(*value, decode);
}

std::optional<HubSkill> decodeSkill(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto id = json::string(*o, "id");
    auto slug = json::string(*o, "slug");
    auto name = json::string(*o, "name");
    auto source = json::string(*o, "source");
    auto installs = json::integer(*o, "installs");
    auto url = json::string(*o, "url");
    if (!id || !slug || !name || !source || !installs || !url) return std::nullopt;
    // The values are given by position, with empty places for the optional members filled below.
    // Reordering HubSkill's members means reordering this list; two swapped strings would still
    // compile.
    HubSkill skill{std::string(*id), std::string(*slug), std::string(*name), std::string(*source), *installs,
                   std::nullopt,     std::nullopt,       std::string(*url),  std::nullopt,         std::nullopt};
    // Optional members are read into the finished skill; a failed read drops the skill and,
    // through listOf, the list that holds it.
    if (!json::readOptional(*o, "sourceType", skill.sourceType, json::asString) ||
        !json::readOptional(*o, "installUrl", skill.installUrl, json::asString) ||
        !json::readOptional(*o, "installsYesterday", skill.installsYesterday, json::asInteger) ||
        !json::readOptional(*o, "change", skill.change, json::asInteger)) {
        return std::nullopt;
    }
    return skill;
}

std::optional<HubPublisher> decodePublisher(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto owner = json::string(*o, "owner");
    auto total = json::integer(*o, "totalInstalls");
    // Each skill has to decode as well, so one bad skill loses the publisher.
    auto skills = listMember<HubSkill>(*o, "skills", decodeSkill);
    if (!owner || !total || !skills) return std::nullopt;
    return HubPublisher{std::string(*owner), *total, std::move(*skills)};
}

std::optional<SkillAuditEntry> decodeEntry(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto provider = json::string(*o, "provider");
    auto status = json::string(*o, "status");
    if (!provider || !status) return std::nullopt;
    SkillAuditEntry entry{std::string(*provider), std::string(*status), std::nullopt, std::nullopt};
    if (!json::readOptional(*o, "summary", entry.summary, json::asString) ||
        !json::readOptional(*o, "riskLevel", entry.riskLevel, json::asString)) {
        return std::nullopt;
    }
    return entry;
}

// The stored verdict is read as it stands and not recomputed from the entries. An unknown verdict
// text, a missing list or an unreadable date gives none.
std::optional<SkillAuditRecord> decodeRecord(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto raw = json::string(*o, "verdict");
    auto v = raw ? fromRawValue<AuditVerdict>(*raw) : std::nullopt;
    auto entries = listMember<SkillAuditEntry>(*o, "entries", decodeEntry);
    auto fetched = json::member(*o, "fetchedAt");
    auto fetchedAt = fetched ? dateOf(*fetched) : std::nullopt;
    if (!v || !entries || !fetchedAt) return std::nullopt;
    return SkillAuditRecord{*v, std::move(*entries), *fetchedAt};
}

// Reads a page in the cache's own form, with its refresh date; decodePageAnswer handles the
// service's form, which keeps the skills under "data".
std::optional<SkillsHubService::Page> decodePage(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto skills = listMember<HubSkill>(*o, "skills", decodeSkill);
    auto refreshed = json::member(*o, "refreshedAt");
    auto refreshedAt = refreshed ? dateOf(*refreshed) : std::nullopt;
    if (!skills || !refreshedAt) return std::nullopt;
    return SkillsHubService::Page{std::move(*skills), *refreshedAt};
}

// Mirrors decodeSkill: the keys must match it, and an unset optional is left out instead of being
// written as null. The ordered JSON type keeps the keys in the order they are assigned.
OrderedJson encodeSkill(const HubSkill& s) {
    OrderedJson out = OrderedJson::object();
    out["id"] = s.id;
    out["slug"] = s.slug;
    out["name"] = s.name;
    out["source"] = s.source;
    out["installs"] = s.installs;
    if (s.sourceType) out["sourceType"] = *s.sourceType;
    if (s.installUrl) out["installUrl"] = *s.installUrl;
    out["url"] = s.url;
    if (s.installsYesterday) out["installsYesterday"] = *s.installsYesterday;
    if (s.change) out["change"] = *s.change;
    return out;
}

OrderedJson encodeSkills(const std::vector<HubSkill>& skills) {
    OrderedJson out = OrderedJson::array();
    for (const HubSkill& s : skills) out.push_back(encodeSkill(s));
    return out;
}

OrderedJson encodeEntry(const SkillAuditEntry& e) {
    OrderedJson out = OrderedJson::object();
    out["provider"] = e.provider;
    out["status"] = e.status;
    if (e.summary) out["summary"] = *e.summary;
    if (e.riskLevel) out["riskLevel"] = *e.riskLevel;
    return out;
}

// The parser is the caller's, so it stays alive while the returned object is being read. A body
// that does not parse, or whose root is not an object, gives none.
std::optional<json::Object> rootObject(json::Parser& parser, std::string_view body) {
    auto root = parser.parse(body);
    if (!root) return std::nullopt;
    return json::asObject(*root);
}

// Compares ASCII ranges directly, so the result does not depend on the locale and each byte of a
// non-ASCII character is refused.
bool isSlugCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string_view rawValue(AuditVerdict v) {
    switch (v) {
        case AuditVerdict::pass: return "pass";
        case AuditVerdict::warn: return "warn";
        case AuditVerdict::fail: return "fail";
        case AuditVerdict::none: return "none";
    }
    return "none";
}

// The verdicts are listed by hand here; a new one must be added to this list as well as to
// rawValue, or cached records carrying it will no longer decode.
template <>
std::optional<AuditVerdict> fromRawValue<AuditVerdict>(std::string_view raw) {
    for (AuditVerdict v : {AuditVerdict::pass, AuditVerdict::warn, AuditVerdict::fail, AuditVerdict::none}) {
        if (rawValue(v) == raw) return v;
    }
    return std::nullopt;
}

std::string label(AuditVerdict v) { return L10n::t(std::string("skills.audit.") + std::string(rawValue(v))); }

LanguageColor color(AuditVerdict v) {
    switch (v) {
        case AuditVerdict::pass: return {0.45, 0.85, 0.55, 1};
        case AuditVerdict::warn: return {0.95, 0.72, 0.35, 1};
        case AuditVerdict::fail: return {0.95, 0.42, 0.42, 1};
        case AuditVerdict::none: return {1, 1, 1, 0.3};
    }
    return {1, 1, 1, 0.3};
}

// The worst status wins, whatever the order of entries: one "pass" and one "warn" give warn, and a
// single "fail" outweighs both. Other status texts are ignored, so a list holding only those gives
// none, as an empty list does.
AuditVerdict verdict(const std::vector<SkillAuditEntry>& entries) {
    const auto any = [&](std::string_view status) {
        return std::any_of(entries.begin(), entries.end(), [&](const SkillAuditEntry& e) { return e.status == status; });
    };
    if (any("fail")) return AuditVerdict::fail;
    if (any("warn")) return AuditVerdict::warn;
    if (any("pass")) return AuditVerdict::pass;
    return AuditVerdict::none;
}

// One paragraph per entry, separated by a blank line: provider, translated status and, when there
// is one, the summary after a middle dot. Without entries the verdict's own label stands in.
std::string SkillAuditRecord::tooltip() const {
    if (entries.empty()) return label(verdict);
    std::string out;
    for (const SkillAuditEntry& e : entries) {
        if (!out.empty()) out += "\n\n";
        // The status is the service's text, not a checked enum value, and goes into the
        // translation key as received.
        out += e.provider + " : " + L10n::t("skills.audit." + e.status);
        if (e.summary && !e.summary->empty()) out += " \xC2\xB7 " + *e.summary;
    }
    return out;
}

std::string_view rawValue(SkillsHubView v) {
    switch (v) {
        case SkillsHubView::verified: return "verified";
        case SkillsHubView::hot: return "hot";
        case SkillsHubView::trending: return "trending";
        case SkillsHubView::top: return "top";
    }
    return "verified";
}

template <>
std::optional<SkillsHubView> fromRawValue<SkillsHubView>(std::string_view raw) {
    for (SkillsHubView v : allSkillsHubViews) {
        if (rawValue(v) == raw) return v;
    }
    return std::nullopt;
}

std::string label(SkillsHubView v) { return L10n::t(std::string("skills.view.") + std::string(rawValue(v))); }

// The name the service uses for a view, which differs from the stored one for `top`, sent as
// "all-time". `verified` has none, so viewRequest makes no page request for it.
std::optional<std::string_view> apiView(SkillsHubView v) {
    switch (v) {
        case SkillsHubView::verified: return std::nullopt;
        case SkillsHubView::hot: return "hot";
        case SkillsHubView::trending: return "trending";
        case SkillsHubView::top: return "all-time";
    }
    return std::nullopt;
}

namespace SkillsHubService {

// Writes what decodeCache reads; the key names on both sides have to change together. Dates keep
// whole seconds only, so a refresh time with a fraction reads back slightly earlier.
std::string encodeCache(const DiskCache& cache) {
    OrderedJson pages = OrderedJson::object();
    for (const auto& [key, page] : cache.pages) {
        OrderedJson value = OrderedJson::object();
        value["skills"] = encodeSkills(page.skills);
        value["refreshedAt"] = Radar::formatDate(page.refreshedAt);
        pages[key] = std::move(value);
    }
    OrderedJson publishers = OrderedJson::array();
    for (const HubPublisher& p : cache.publishers) {
        OrderedJson value = OrderedJson::object();
        value["owner"] = p.owner;
        value["totalInstalls"] = p.totalInstalls;
        value["skills"] = encodeSkills(p.skills);
        publishers.push_back(std::move(value));
    }
    OrderedJson audits = OrderedJson::object();
    for (const auto& [id, record] : cache.audits) {
        OrderedJson entries = OrderedJson::array();
        for (const SkillAuditEntry& e : record.entries) entries.push_back(encodeEntry(e));
        OrderedJson value = OrderedJson::object();
        value["verdict"] = rawValue(record.verdict);
        value["entries"] = std::move(entries);
        value["fetchedAt"] = Radar::formatDate(record.fetchedAt);
        audits[id] = std::move(value);
    }
    OrderedJson out = OrderedJson::object();
    out["pages"] = std::move(pages);
    out["publishers"] = std::move(publishers);
    // Left out when the publishers have no refresh date; decodeCache treats this key as optional,
    // unlike the other three.
    if (cache.publishersRefreshedAt) out["publishersRefreshedAt"] = Radar::formatDate(*cache.publishersRefreshedAt);
    out["audits"] = std::move(audits);
    // Written on one line, with non-ASCII text left unescaped. The replace handler puts U+FFFD in
    // place of invalid UTF-8, where the default handler would throw.
    return out.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// One unreadable page, record or publisher rejects the whole cache, so a caller gets either all of
// it or none. "pages", "audits" and "publishers" must be present, even if empty.
std::optional<DiskCache> decodeCache(std::string_view body) {
    json::Parser parser;
    auto o = rootObject(parser, body);
    if (!o) return std::nullopt;
    auto pages = json::object(*o, "pages");
    auto audits = json::object(*o, "audits");
    auto publishers = listMember<HubPublisher>(*o, "publishers", decodePublisher);
    if (!pages || !audits || !publishers) return std::nullopt;
    DiskCache cache;
    for (auto field : *pages) {
        auto page = decodePage(field.value);
        if (!page) return std::nullopt;
        // If a key occurs twice, the later page replaces the earlier one.
        cache.pages.insert_or_assign(std::string(field.key), std::move(*page));
    }
    for (auto field : *audits) {
        auto record = decodeRecord(field.value);
        if (!record) return std::nullopt;
        cache.audits.insert_or_assign(std::string(field.key), std::move(*record));
    }
    if (!json::readOptional(*o, "publishersRefreshedAt", cache.publishersRefreshedAt, dateOf)) return std::nullopt;
    // The limits are applied on reading too, so a cache file that holds more publishers or skills
    // than allowed is cut down here.
    cache.publishers = trimPublishers(std::move(*publishers));
    return cache;
}

std::optional<std::vector<HubSkill>> decodePageAnswer(std::string_view body) {
    json::Parser parser;
    auto o = rootObject(parser, body);
    if (!o) return std::nullopt;
    return listMember<HubSkill>(*o, "data", decodeSkill);
}

std::optional<std::vector<HubPublisher>> decodePublishersAnswer(std::string_view body) {
    json::Parser parser;
    auto o = rootObject(parser, body);
    if (!o) return std::nullopt;
    return listMember<HubPublisher>(*o, "data", decodePublisher);
}

// A missing or null "audits" means no entries and gives an empty list; none is kept for a body
// that does not parse or a list that does not decode. Callers can thus tell "not audited" from a
// failed answer.
std::optional<std::vector<SkillAuditEntry>> decodeAuditAnswer(std::string_view body) {
    json::Parser parser;
    auto o = rootObject(parser, body);
    if (!o) return std::nullopt;
    auto audits = json::member(*o, "audits");
    if (!audits || json::isNull(*audits)) return std::vector<SkillAuditEntry>{};
    return listOf<SkillAuditEntry>(*audits, decodeEntry);
}

// Keeps the first publishers in the order received, without ranking them, then sorts each one's
// skills by installs. Sorting has to come before the cut, or a popular skill late in the list
// would be lost. The stable sort leaves skills with equal installs in their received order.
std::vector<HubPublisher> trimPublishers(std::vector<HubPublisher> publishers) {
    if (publishers.size() > publisherLimit) publishers.resize(publisherLimit);
    for (HubPublisher& p : publishers) {
        std::stable_sort(p.skills.begin(), p.skills.end(),
                         [](const HubSkill& a, const HubSkill& b) { return a.installs > b.installs; });
        if (p.skills.size() > skillsPerPublisher) p.skills.resize(skillsPerPublisher);
    }
    return publishers;
}

// The prefix keeps views and searches apart in one set of keys: the view gives "view|hot", a
// search for the same word "search|hot".
std::string viewKey(SkillsHubView view) { return "view|" + std::string(rawValue(view)); }

// Lowercased, so "React" and "react" share one cache entry. The caller must trim first; spaces
// left at the ends would make a different key.
std::string searchKey(std::string_view trimmed) { return "search|" + text::toLower(trimmed); }

// `top` gives the key "view|top" but the suffix "?view=all-time&limit=30": the key uses the stored
// name, the suffix the service's.
std::optional<PageRequest> viewRequest(SkillsHubView view) {
    const auto api = apiView(view);
    if (!api) return std::nullopt;
    return PageRequest{viewKey(view), "?view=" + std::string(*api) + "&limit=30"};
}

// The length is tested after trimming, so a single letter between spaces gives no request. Key and
// query come from the same trimmed text, but the query keeps its upper and lower case.
std::optional<PageRequest> searchRequest(std::string_view typed) {
    const std::string_view trimmed = DiscoverService::trimSearchText(typed);
    if (!text::hasMoreCharactersThan(trimmed, 1)) return std::nullopt;
    return PageRequest{searchKey(trimmed), "?q=" + DiscoverService::encodeQueryValue(trimmed) + "&limit=30"};
}

std::string publishersSuffix() { return "?curated=1&limit=40"; }

// The id is encoded because characters such as "&" or "#" in it would otherwise end the parameter
// early.
std::string auditSuffix(std::string_view skillID) { return "?audit=" + DiscoverService::encodeQueryValue(skillID); }

// Gives a command only when the source is exactly two accepted names around one slash and the slug
// is made of accepted characters; otherwise none. Source "owner/repo" with slug "lint" gives the
// argument 'owner/repo@lint'.
std::optional<std::string> installCommand(const HubSkill& skill) {
    const std::string_view source = skill.source;
    const std::size_t slash = source.find('/');
    if (slash == std::string_view::npos || !DiscoverService::isSafeRepoName(source.substr(0, slash)) ||
        !DiscoverService::isSafeRepoName(source.substr(slash + 1))) {
        return std::nullopt;
    }
    // The empty slug needs its own test, since all_of is true for an empty range.
    if (skill.slug.empty() || !std::all_of(skill.slug.begin(), skill.slug.end(), isSlugCharacter)) return std::nullopt;
    // Only safe characters remain, so the quotes never need escaping; they
    // still make the installer argument one word for any POSIX shell.
    return "npx -y skills add '" + skill.source + "@" + skill.slug + "' -g -y";
}

// Drops empty names and those starting with a dot, such as ".git"; the set also removes
// duplicates.
std::set<std::string> installedSlugs(const std::vector<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& name : names) {
        if (!name.empty() && name.front() != '.') out.insert(name);
    }
    return out;
}

}  // namespace SkillsHubService

}  // namespace orvane
