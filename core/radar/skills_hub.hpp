// The skills catalogue of the product web site: skills, curated publishers
// and security audits as its endpoint answers them and as
// skillshub-cache.json keeps them; the audit verdict and its tooltip; the
// catalogue's views, page keys and request suffixes; and the one command
// line that installs a skill. Decoding is strict: a required key missing or
// mistyped rejects the whole answer or cache.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"
#include "core/radar/trending_repo.hpp"

namespace orvane {

struct HubSkill {
    std::string id;
    std::string slug;
    std::string name;
    std::string source;
    std::int64_t installs = 0;
    std::optional<std::string> sourceType;
    std::optional<std::string> installUrl;
    std::string url;
    std::optional<std::int64_t> installsYesterday;
    std::optional<std::int64_t> change;
    bool operator==(const HubSkill&) const = default;
};

struct HubPublisher {
    std::string owner;
    std::int64_t totalInstalls = 0;
    std::vector<HubSkill> skills;
    bool operator==(const HubPublisher&) const = default;
};

struct SkillAuditEntry {
    std::string provider;
    std::string status;
    std::optional<std::string> summary;
    std::optional<std::string> riskLevel;
    bool operator==(const SkillAuditEntry&) const = default;
};

enum class AuditVerdict { pass, warn, fail, none };
[[nodiscard]] std::string_view rawValue(AuditVerdict v);
template <>
[[nodiscard]] std::optional<AuditVerdict> fromRawValue<AuditVerdict>(std::string_view raw);
[[nodiscard]] std::string label(AuditVerdict v);
[[nodiscard]] LanguageColor color(AuditVerdict v);
// fail over warn over pass; statuses are compared exactly.
[[nodiscard]] AuditVerdict verdict(const std::vector<SkillAuditEntry>& entries);

struct SkillAuditRecord {
    AuditVerdict verdict = AuditVerdict::none;
    std::vector<SkillAuditEntry> entries;
    Date fetchedAt{};
    bool operator==(const SkillAuditRecord&) const = default;
    // One line per entry ("provider : Label · summary"), a blank line
    // between them; the verdict's label when there are none.
    [[nodiscard]] std::string tooltip() const;
};

enum class SkillsHubView { verified, hot, trending, top };
inline constexpr std::array allSkillsHubViews = {SkillsHubView::verified, SkillsHubView::hot,
                                                 SkillsHubView::trending, SkillsHubView::top};
[[nodiscard]] std::string_view rawValue(SkillsHubView v);
template <>
[[nodiscard]] std::optional<SkillsHubView> fromRawValue<SkillsHubView>(std::string_view raw);
[[nodiscard]] std::string label(SkillsHubView v);
// The endpoint's "view"; none for the curated publishers.
[[nodiscard]] std::optional<std::string_view> apiView(SkillsHubView v);

namespace SkillsHubService {

// Pages and publishers count as fresh this long, audits a day.
inline constexpr double pageFreshSeconds = 900;
inline constexpr double auditFreshSeconds = 86400;
// The publishers' loading key, which no page key can equal.
inline constexpr std::string_view curatedKey = "curated";
inline constexpr std::size_t publisherLimit = 15;
inline constexpr std::size_t skillsPerPublisher = 6;

struct Page {
    std::vector<HubSkill> skills;
    Date refreshedAt{};
    bool operator==(const Page&) const = default;
};

struct DiskCache {
    std::map<std::string, Page, std::less<>> pages;
    std::vector<HubPublisher> publishers;
    std::optional<Date> publishersRefreshedAt;
    std::map<std::string, SkillAuditRecord, std::less<>> audits;
    bool operator==(const DiskCache&) const = default;
};

[[nodiscard]] std::string encodeCache(const DiskCache& cache);
// The publishers come back trimmed.
[[nodiscard]] std::optional<DiskCache> decodeCache(std::string_view text);

// The answer envelopes; none when unreadable.
[[nodiscard]] std::optional<std::vector<HubSkill>> decodePageAnswer(std::string_view body);
[[nodiscard]] std::optional<std::vector<HubPublisher>> decodePublishersAnswer(std::string_view body);
[[nodiscard]] std::optional<std::vector<SkillAuditEntry>> decodeAuditAnswer(std::string_view body);

// The first 15 publishers, each with its 6 most installed skills (a stable order).
[[nodiscard]] std::vector<HubPublisher> trimPublishers(std::vector<HubPublisher> publishers);

[[nodiscard]] std::string viewKey(SkillsHubView view);
[[nodiscard]] std::string searchKey(std::string_view trimmed);

struct PageRequest {
    std::string key;
    std::string suffix;  // from "?"
    bool operator==(const PageRequest&) const = default;
};
// None for `verified`, whose list is the publishers.
[[nodiscard]] std::optional<PageRequest> viewRequest(SkillsHubView view);
// None under 2 characters after trimming blanks. The text goes out in the
// case it was typed, every byte but letters, digits and "-._~" encoded.
[[nodiscard]] std::optional<PageRequest> searchRequest(std::string_view text);
[[nodiscard]] std::string publishersSuffix();
[[nodiscard]] std::string auditSuffix(std::string_view skillID);

// `npx -y skills add '<source>@<slug>' -g -y` for a source "owner/repo"
// and a slug of letters, digits, ".", "_" and "-"; none for anything else.
[[nodiscard]] std::optional<std::string> installCommand(const HubSkill& skill);

// The installed slugs of a folder listing: every name not starting with ".".
[[nodiscard]] std::set<std::string> installedSlugs(const std::vector<std::string>& names);

}  // namespace SkillsHubService

}  // namespace orvane
