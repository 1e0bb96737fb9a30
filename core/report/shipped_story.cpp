/*
 * Turns one week's report into the localized texts of a card and of two posts. One test, whether
 * the saved time is meaningful, picks the headline, and the kicker, figure, label, proof line and
 * posts all ask it, so they tell the same story. Nothing is cached: each call formats the report's
 * current values. The long post also draws on the moments, whose order therefore matters.
 */
#include "core/report/shipped_story.hpp"

#include <string>

#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_formats.hpp"

namespace orvane {
namespace {

std::string_view localeOf(AppLanguage language) { return localeIdentifier(language); }

}  // namespace

std::string_view rawValue(ShippedCardFormat format) {
    return format == ShippedCardFormat::landscape ? "landscape" : "portrait";
}

// Searches through rawValue, so that the spelling stands in one place. The match is exact:
// "portrait" is found, "Portrait" gives nothing.
template <>
std::optional<ShippedCardFormat> fromRawValue<ShippedCardFormat>(std::string_view raw) {
    for (ShippedCardFormat format : kShippedCardFormatAllCases) {
        if (rawValue(format) == raw) return format;
    }
    return std::nullopt;
}

std::string cardFormatTitle(ShippedCardFormat format, AppLanguage language) {
    return L10n::t(language, format == ShippedCardFormat::landscape ? "shipped.share.format.landscape"
                                                                    : "shipped.share.format.portrait");
}

bool ShippedStory::leadsWithSavedTime() const { return report.savedTimeIsMeaningful(); }

std::string ShippedStory::kicker(AppLanguage language) const {
    return L10n::t(language, leadsWithSavedTime() ? "shipped.kicker.saved" : "shipped.kicker.agent");
}

// The saved time is the agent time less the wall-clock time, marked with a plus: 36000 agent
// seconds within 14400 on the clock show 21600 seconds as the gain. Otherwise the agent time
// stands alone, without a sign.
std::string ShippedStory::heroValue(AppLanguage language) const {
    const auto locale = localeOf(language);
    if (leadsWithSavedTime())
        return "+" + formatRoundedDuration(report.agentSeconds - report.wallClockSeconds, locale);
    return formatRoundedDuration(report.agentSeconds, locale);
}

std::string ShippedStory::heroLabel(AppLanguage language) const {
    return L10n::t(language, leadsWithSavedTime() ? "shipped.saved.label" : "shipped.hero.label");
}

// Only a headline of agent time gets this line, which restates the same seconds as workdays. It is
// also absent when formatWorkdays returns nothing, so a caller has to cope with a missing line in
// either case.
std::optional<std::string> ShippedStory::proofLine(AppLanguage language) const {
    if (leadsWithSavedTime()) return std::nullopt;
    const auto days = formatWorkdays(report.agentSeconds, localeOf(language));
    if (!days) return std::nullopt;
    return formatText(L10n::t(language, "shipped.proof.workdays"), {*days});
}

// Prompts come first and output tokens last in either case; only the middle pair changes. One
// commit is enough to show commits and inserted lines, and a week without any shows sessions and
// tool calls in their place, so the array is always full.
std::array<ShippedStory::Stat, 4> ShippedStory::stats(AppLanguage language) const {
    const auto locale = localeOf(language);
    const Stat prompts{formatInteger(report.prompts, locale), L10n::t(language, "shipped.stat.prompts")};
    const Stat tokens{formatCompactCount(report.outputTokens, locale), L10n::t(language, "shipped.stat.tokens")};
    if (report.git.commits >= 1) {
        return {prompts,
                Stat{formatInteger(report.git.commits, locale),
                     L10n::plural(language, "shipped.git.commits", report.git.commits)},
                Stat{"+" + formatInteger(report.git.insertions, locale), L10n::t(language, "shipped.card.lines")},
                tokens};
    }
    return {prompts, Stat{std::to_string(report.sessions), L10n::t(language, "shipped.stat.sessions")},
            Stat{formatInteger(report.toolCalls, locale), L10n::t(language, "shipped.stat.toolCalls")}, tokens};
}

std::vector<ShippedStory::Badge> ShippedStory::badges(AppLanguage language) const {
    std::vector<Badge> out;
    // A single week is not called a streak: the badge starts at 2.
    if (streak >= 2) out.push_back({"flame.fill", L10n::plural(language, "shipped.streak", streak), Theme::amber});
    if (personalBest) out.push_back({"trophy.fill", L10n::t(language, "shipped.record"), Theme::gold});
    return out;
}

// Each moment has its own condition, so the list may be empty. The order is peak, longest session,
// best day, and linkedInPost quotes whichever comes first.
std::vector<ShippedStory::Moment> ShippedStory::moments(AppLanguage language, const TimeZone& zone) const {
    const auto locale = localeOf(language);
    std::vector<Moment> out;
    // Needs two sessions at once and a known time for the peak, since the text names both.
    if (report.maxConcurrency >= 2 && report.peakConcurrencyAt) {
        out.push_back({"bolt.fill", formatText(L10n::t(language, "shipped.moment.peak"),
                                               {formatWeekdayHour(*report.peakConcurrencyAt, zone, locale),
                                                report.maxConcurrency})});
    }
    // Counts from one full hour: 3600 seconds qualify, 3599 do not.
    if (report.longestSessionSeconds >= 3600) {
        out.push_back({"timer", formatText(L10n::t(language, "shipped.moment.longest"),
                                           {ShippedView::durationText(report.longestSessionSeconds, locale)})});
    }
    if (const auto day = report.bestDay()) {
        out.push_back(
            {"calendar", formatText(L10n::t(language, "shipped.moment.bestDay"), {weekdayName(*day, locale)})});
    }
    return out;
}

// Builds three or four paragraphs: the headline, a moment or the parallel figure if there is one,
// the volume of work, and the closing lines.
std::string ShippedStory::linkedInPost(AppLanguage language, const TimeZone& zone) const {
    const auto locale = localeOf(language);
    const std::string agent = ShippedView::durationText(report.agentSeconds, locale);
    std::vector<std::string> paragraphs;
    if (leadsWithSavedTime()) {
        paragraphs.push_back(formatText(L10n::t(language, "shipped.post.compare"),
                                        {agent, ShippedView::durationText(report.wallClockSeconds, locale)}));
    } else {
        paragraphs.push_back(formatText(L10n::t(language, "shipped.post.total"), {agent}));
    }
    const auto found = moments(language, zone);
    if (!found.empty()) {
        // Reached only when there is no moment at all. With a concurrency of 2 or more, that means
        // the time of the peak is unknown, so the multiplier stands in for it. If that is missing
        // too, the paragraph is skipped.
        paragraphs.push_back(found.front().text);
    } else if (const auto multiplier = formatParallelMultiplier(report, locale); multiplier && report.maxConcurrency >= 2) {
        paragraphs.push_back(
            formatText(L10n::t(language, "shipped.post.parallel"), {report.maxConcurrency, *multiplier}));
    }
    // The same threshold as in stats, so card and post agree on whether commits are mentioned.
    if (report.git.commits >= 1) {
        paragraphs.push_back(formatText(L10n::t(language, "shipped.post.volume"),
                                        {formatInteger(report.prompts, locale), formatInteger(report.git.commits, locale),
                                         formatInteger(report.git.insertions, locale)}));
    } else {
        paragraphs.push_back(formatText(L10n::t(language, "shipped.post.volume.short"),
                                        {formatInteger(report.prompts, locale),
                                         formatCompactCount(report.outputTokens, locale)}));
    }
    // A single line break keeps these two texts together as one paragraph; the join below puts a
    // blank line between paragraphs.
    paragraphs.push_back(L10n::t(language, "shipped.post.local") + "\n" + L10n::t(language, "shipped.post.signature"));
    std::string out;
    for (const std::string& p : paragraphs) {
        if (!out.empty()) out += "\n\n";
        out += p;
    }
    return out;
}

// Has a head line, one line of detail and the signature. It quotes no moments and so needs no time
// zone.
std::string ShippedStory::xPost(AppLanguage language) const {
    const auto locale = localeOf(language);
    std::string out =
        formatText(L10n::t(language, "shipped.post.x.head"), {ShippedView::durationText(report.agentSeconds, locale)});
    out += "\n";
    const auto multiplier = formatParallelMultiplier(report, locale);
    // The comparison needs both the saved-time headline and a multiplier to print; if either is
    // missing, the prompt count takes its place.
    if (leadsWithSavedTime() && multiplier) {
        out += formatText(L10n::t(language, "shipped.post.x.mine"),
                          {ShippedView::durationText(report.wallClockSeconds, locale), *multiplier});
    } else {
        out += formatText(L10n::t(language, "shipped.post.x.volume"), {formatInteger(report.prompts, locale)});
    }
    out += "\n\n" + L10n::t(language, "shipped.post.x.signature");
    return out;
}

}  // namespace orvane
