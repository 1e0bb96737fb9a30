/*
 * Covers the skills hub from request to stored page: request suffixes and keys, strict decoding of
 * three kinds of answers, audit verdicts and their texts, the disk cache and the install command.
 * Audit entries are reduced to one verdict, and publishers are trimmed both directly and when the
 * cache is read. Labels and tooltips come from the current language, so the tests run in a fixture
 * that sets English first.
 */
#include "core/radar/skills_hub.hpp"

#include <gtest/gtest.h>

#include "core/l10n/l10n.hpp"
#include "core/radar/radar_date.hpp"

namespace orvane::SkillsHubService {
namespace {

// The language is shared by the whole process. Each test saves it, switches to English and puts it
// back, so tests that run later are not affected.
class SkillsHub : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = L10n::language();
        L10n::setLanguage(AppLanguage::en);
    }
    void TearDown() override { L10n::setLanguage(before_); }
    AppLanguage before_ = AppLanguage::en;
};

SkillAuditEntry entry(std::string status, std::optional<std::string> summary = std::nullopt) {
    return SkillAuditEntry{"p", std::move(status), std::move(summary), std::nullopt};
}

// The id doubles as the slug, and the optional fields stay empty unless a test sets them.
HubSkill skill(std::string id, std::int64_t installs) {
    return HubSkill{id, id, "Name " + id, "octo/skills", installs, std::nullopt, std::nullopt,
                    "https://skills.example/" + id, std::nullopt, std::nullopt};
}

TEST_F(SkillsHub, VerdictPrefersFailThenWarnThenPass) {
    struct Case {
        std::vector<std::string> statuses;
        AuditVerdict expected;
    };
    // The worst known status wins wherever it stands in the list. Statuses match in lower case
    // only, and an unknown one is ignored: "error" beside "pass" still gives pass.
    const Case cases[] = {
        {{"pass", "warn", "pass"}, AuditVerdict::warn}, {{"pass", "fail"}, AuditVerdict::fail},
        {{"PASS"}, AuditVerdict::none},                 {{}, AuditVerdict::none},
        {{"error", "pass"}, AuditVerdict::pass},        {{"warn", "fail", "pass"}, AuditVerdict::fail},
    };
    for (const Case& c : cases) {
        std::vector<SkillAuditEntry> entries;
        for (const auto& s : c.statuses) entries.push_back(entry(s));
        EXPECT_EQ(verdict(entries), c.expected) << testing::PrintToString(c.statuses);
    }
}

TEST_F(SkillsHub, TooltipListsEachProviderWithABlankLineBetween) {
    EXPECT_EQ((SkillAuditRecord{AuditVerdict::none, {}, {}}).tooltip(), "Not audited");
    // An empty summary counts as none, so no dot follows the status.
    EXPECT_EQ((SkillAuditRecord{AuditVerdict::warn, {entry("warn", "")}, {}}).tooltip(), "p : Warnings");
    SkillAuditRecord two{AuditVerdict::fail, {entry("pass", "clean"), entry("odd")}, {}};
    two.entries[1].provider = "q";
    // A status without a text of its own shows its lookup key, here skills.audit.odd, so the entry
    // isn't lost.
    EXPECT_EQ(two.tooltip(), "p : Audited \xC2\xB7 clean\n\nq : skills.audit.odd");
    EXPECT_EQ(label(AuditVerdict::fail), "Risky");
    EXPECT_EQ(color(AuditVerdict::none), (LanguageColor{1, 1, 1, 0.3}));
}

TEST_F(SkillsHub, AnswersDecodeStrictly) {
    const std::string ok = R"({"id":"a","slug":"pdf","name":"PDF","source":"octo/skills","installs":5,"url":"u"})";
    const auto page = decodePageAnswer(R"({"data":[)" + ok + "]}");
    ASSERT_TRUE(page);
    // The answer has no change field, and that stays empty instead of becoming zero.
    EXPECT_FALSE(page->front().change);
    EXPECT_EQ(page->front().installs, 5);
    // In turn: no address, installs as text, a null id, a change as text, no data. The third has a
    // good skill first and is still refused, because one bad skill rejects the page.
    const std::string bad[] = {
        R"({"data":[{"id":"a","slug":"pdf","name":"PDF","source":"o/s","installs":5}]})",
        R"({"data":[{"id":"a","slug":"pdf","name":"PDF","source":"o/s","installs":"5","url":"u"}]})",
        R"({"data":[)" + ok + R"(,{"id":null,"slug":"x","name":"x","source":"o/s","installs":1,"url":"u"}]})",
        R"({"data":[{"id":"a","slug":"pdf","name":"PDF","source":"o/s","installs":5,"url":"u","change":"+3"}]})",
        R"({"items":[]})",
    };
    for (const std::string& body : bad) EXPECT_FALSE(decodePageAnswer(body)) << body;

    // Missing audits mean an empty list, not a failure, so an answer without audits still decodes.
    EXPECT_EQ(decodeAuditAnswer("{}"), std::vector<SkillAuditEntry>{});
    EXPECT_EQ(decodeAuditAnswer(R"({"status":"ok","audits":[{"provider":"p","status":"warn","summary":null}]})"),
              std::vector<SkillAuditEntry>{entry("warn")});
    // Once an entry is there it must be complete: this one has no status. The publisher below
    // lacks its install count.
    EXPECT_FALSE(decodeAuditAnswer(R"({"audits":[{"provider":"p"}]})"));
    EXPECT_FALSE(decodePublishersAnswer(R"({"data":[{"owner":"o","skills":[]}]})"));
}

TEST_F(SkillsHub, CacheRoundTripsAndRejectsFractionalDates) {
    DiskCache cache;
    // This skill has optional fields filled in while the second leaves them empty, so both forms
    // go through the round trip.
    HubSkill full = skill("a", 3);
    full.sourceType = "github";
    full.change = -2;
    cache.pages["view|hot"] = Page{{full, skill("b", 1)}, *Radar::parseDate("2025-06-08T09:15:00Z")};
    cache.publishers = {HubPublisher{"octo", 40, {skill("c", 9)}}};
    cache.audits["a"] = SkillAuditRecord{AuditVerdict::warn, {entry("warn", "x")}, *Radar::parseDate("2025-06-08T09:16:00Z")};
    const std::string text = encodeCache(cache);
    EXPECT_EQ(text.find("null"), std::string::npos);
    // The publishers' date isn't set yet, so its key must be missing from the text and read back
    // as unset. It is set further down and stored again.
    EXPECT_EQ(text.find("publishersRefreshedAt"), std::string::npos);
    EXPECT_EQ(decodeCache(text), cache);
    cache.publishersRefreshedAt = *Radar::parseDate("2025-06-08T09:17:00Z");
    EXPECT_EQ(decodeCache(encodeCache(cache)), cache);

    const std::string fractional =
        R"({"pages":{"view|hot":{"skills":[],"refreshedAt":"2025-06-08T09:15:00.5Z"}},"publishers":[],"audits":{}})";
    // The time has a half second, and one such date rejects the entire cache.
    EXPECT_FALSE(decodeCache(fractional));
    // "ok" is not a known verdict. The stored word is checked on reading and not replaced by none.
    EXPECT_FALSE(decodeCache(R"({"pages":{},"publishers":[],"audits":{"a":{"verdict":"ok","entries":[],)"
                             R"("fetchedAt":"2025-06-08T09:15:00Z"}}})"));
    // The audits are required even when there are none, unlike in the answer decoded above.
    EXPECT_FALSE(decodeCache(R"({"pages":{},"publishers":[]})"));
}

TEST_F(SkillsHub, PublishersKeepFifteenOfSixMostInstalledSkills) {
    std::vector<HubPublisher> answer;
    for (int p = 0; p < 20; ++p) {
        HubPublisher publisher{"owner" + std::to_string(p), 100, {}};
        // Installs repeat as 0, 1, 2, so many skills tie and the order among equals can be
        // checked.
        for (int s = 0; s < 8; ++s) publisher.skills.push_back(skill(std::to_string(p) + "-" + std::to_string(s), s % 3));
        answer.push_back(publisher);
    }
    const auto trimmed = trimPublishers(answer);
    ASSERT_EQ(trimmed.size(), 15u);
    // All owners have the same total, so the first fifteen stay in the order of the answer.
    EXPECT_EQ(trimmed.back().owner, "owner14");
    std::vector<std::string> ids;
    for (const HubSkill& s : trimmed.front().skills) ids.push_back(s.id);
    // Installs 0,1,2,0,1,2,0,1: the twos, then the ones, each in given order.
    EXPECT_EQ(ids, (std::vector<std::string>{"0-2", "0-5", "0-1", "0-4", "0-7", "0-0"}));

    // The cache's publishers are trimmed on reading.
    DiskCache cache;
    cache.publishers = answer;
    EXPECT_EQ(decodeCache(encodeCache(cache))->publishers.size(), 15u);
}

TEST_F(SkillsHub, KeysAndRequestSuffixes) {
    // The key uses the view's own name, but the address asks for all-time.
    EXPECT_EQ(viewRequest(SkillsHubView::top), (PageRequest{"view|top", "?view=all-time&limit=30"}));
    EXPECT_EQ(viewRequest(SkillsHubView::hot), (PageRequest{"view|hot", "?view=hot&limit=30"}));
    // This view has no page request, so callers must handle the empty result.
    EXPECT_FALSE(viewRequest(SkillsHubView::verified));
    EXPECT_FALSE(searchRequest(" a "));
    // Only the key is lowercased; the search itself keeps the capital.
    EXPECT_EQ(searchRequest(" React "), (PageRequest{"search|react", "?q=React&limit=30"}));
    EXPECT_EQ(searchRequest("pdf tools")->suffix, "?q=pdf%20tools&limit=30");
    EXPECT_EQ(searchRequest("R&D=c++#1")->suffix, "?q=R%26D%3Dc%2B%2B%231&limit=30");
    // The slashes of the id are escaped as well, so the whole id travels as one value.
    EXPECT_EQ(auditSuffix("octo/skills/pdf x&y"), "?audit=octo%2Fskills%2Fpdf%20x%26y");
    EXPECT_EQ(publishersSuffix(), "?curated=1&limit=40");
    std::vector<std::string_view> raw;
    for (SkillsHubView v : allSkillsHubViews) raw.push_back(rawValue(v));
    // Both the raw values and their order are fixed here.
    EXPECT_EQ(raw, (std::vector<std::string_view>{"verified", "hot", "trending", "top"}));
    EXPECT_EQ(label(SkillsHubView::top), "All-time");
}

TEST_F(SkillsHub, InstallCommandTakesValidatedIdentifiersOnly) {
    // Starts from a valid source and slug, so each refusal below comes from the pair it sets.
    HubSkill s = skill("a", 1);
    s.slug = "pdf-tools_2.0";
    // Source and slug are joined with @ inside single quotes, so the shell takes them as one word.
    EXPECT_EQ(installCommand(s), "npx -y skills add 'octo/skills@pdf-tools_2.0' -g -y");
    struct Case {
        std::string source, slug;
    };
    // A quote in the slug would end the quoted word, so it is refused, not escaped. The source
    // must be exactly one owner and one repo, which rules out "octo" and "octo/skills/x".
    const Case refused[] = {
        {"octo/skills", "pdf; rm -rf ~"}, {"octo/skills", "it's"}, {"octo/skills", ""},
        {"octo skills", "pdf"},           {"octo/skills/x", "pdf"}, {"octo/$(id)", "pdf"},
        {"octo", "pdf"},                  {"../x", "pdf"},
    };
    for (const Case& c : refused) {
        s.source = c.source;
        s.slug = c.slug;
        EXPECT_FALSE(installCommand(s)) << c.source << " " << c.slug;
    }
}

TEST_F(SkillsHub, InstalledSlugsAreTheNamesNotHidden) {
    // Names that begin with a dot are left out, and the set puts the rest in order without
    // duplicates.
    EXPECT_EQ(installedSlugs({".DS_Store", "pdf", "review", ".hidden-dir"}), (std::set<std::string>{"pdf", "review"}));
}

}  // namespace
}  // namespace orvane::SkillsHubService
