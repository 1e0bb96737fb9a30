/*
 * Searches a list of skills and arranges the hits in groups. Index keeps each skill's texts
 * folded; matches folds the query under the same language and returns positions, which groups then
 * gathers by group text. Those positions refer to the list the Index was built from, so a changed
 * list needs a new Index before its hits go to groups. The other functions work out open groups,
 * title keys and the empty line from their arguments alone.
 */
#include "core/agents/skill_filter.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>

#include "core/foundation/text.hpp"

namespace orvane::SkillFilter {
namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isTurkic(std::string_view language) {
    const std::string_view base = language.substr(0, language.find_first_of("_-"));
    return base == "tr" || base == "az";
}

// ICU owns this shared instance, so no caller may delete it. On failure the result is null, and
// normalised then returns its text unchanged.
const icu::Normalizer2* nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? nfc : nullptr;
}

icu::UnicodeString normalised(const icu::UnicodeString& text) {
    const icu::Normalizer2* nfc = nfcInstance();
    if (nfc == nullptr) return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = nfc->normalize(text, status);
    return U_SUCCESS(status) ? out : text;
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    std::string out;
    normalised(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))))
        .toUTF8String(out);
    return out;
}

}  // namespace

std::string fold(std::string_view text, std::string_view language) {
    // ASCII is its own NFC, and folding it is lower-casing it.
    if (isAscii(text)) return text::asciiLower(text);
    icu::UnicodeString s = normalised(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    s.foldCase(isTurkic(language) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    std::string out;
    // Folding can leave text that is no longer in NFC; without this second pass, equal texts could
    // differ in their bytes and the search would miss them.
    normalised(s).toUTF8String(out);
    return out;
}

// The body must fold with language_, because the parameter has already been moved from.
Index::Index(std::span<const InstalledSkill> skills, std::string language) : language_(std::move(language)) {
    entries_.reserve(skills.size());
    for (const InstalledSkill& skill : skills)
        entries_.push_back({fold(skill.name, language_), fold(skill.description, language_), fold(skill.group, language_)});
}

std::vector<std::size_t> Index::matches(std::string_view query) const {
    std::vector<std::size_t> out;
    out.reserve(entries_.size());
    if (query.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) out.push_back(i);
        return out;
    }
    const std::string needle = fold(query, language_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // A plain byte search is enough: both sides are folded alike, and a UTF-8 needle can only
        // match at the start of a character.
        if (e.name.find(needle) != std::string::npos || e.description.find(needle) != std::string::npos ||
            e.group.find(needle) != std::string::npos)
            out.push_back(i);
    }
    return out;
}

std::vector<Group> groups(std::span<const InstalledSkill> skills, std::span<const std::size_t> passing) {
    // The two fixed slots hold their order whichever group is met first.
    std::vector<Group> fixed(2);
    fixed[0].group = std::string(Skills::personalGroup);
    fixed[1].group = std::string(Skills::projectGroup);
    // Keyed by the NFC form, whose UTF-8 byte order is code-point order.
    std::map<std::string, Group> others;
    for (const std::size_t at : passing) {
        if (at >= skills.size()) continue;
        const std::string& group = skills[at].group;
        if (group == Skills::personalGroup) fixed[0].skills.push_back(at);
        else if (group == Skills::projectGroup) fixed[1].skills.push_back(at);
        else {
            // Names that differ only in normal form, such as "é" as one code point or as "e" plus
            // a combining accent, share a group, which keeps the first spelling met.
            auto [it, inserted] = others.try_emplace(nfc(group));
            if (inserted) it->second.group = group;
            it->second.skills.push_back(at);
        }
    }
    std::vector<Group> out;
    for (Group& g : fixed)
        if (!g.skills.empty()) out.push_back(std::move(g));
    for (auto& [key, g] : others) out.push_back(std::move(g));
    return out;
}

bool isUnfolded(std::string_view group, std::string_view query, const ExpandedGroups& expanded) {
    // A query leaves expanded untouched, so clearing the search brings back the groups the user
    // had opened.
    return !query.empty() || expanded.contains(group);
}

void toggle(ExpandedGroups& expanded, std::string_view group) {
    if (const auto it = expanded.find(group); it != expanded.end()) expanded.erase(it);
    else expanded.emplace(group);
}

std::optional<std::string_view> titleKey(std::string_view group) {
    if (group == Skills::personalGroup) return "config.group.personal";
    if (group == Skills::projectGroup) return "config.group.project";
    return std::nullopt;
}

EmptyLine emptyLine(std::size_t installed, std::size_t passing) {
    // This test comes first because an empty list also has no passing skills and would otherwise
    // give noResults.
    if (installed == 0) return EmptyLine::noSkills;
    return passing == 0 ? EmptyLine::noResults : EmptyLine::none;
}

}  // namespace orvane::SkillFilter
