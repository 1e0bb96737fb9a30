/*
 * Goes through the lines from last to first and lets a cheap substring test decide which ones are
 * parsed at all. A recursive walk flattens a parsed record into one Envelope, and blockFrom judges
 * that envelope: first whether it is a limit error and how surely, then when the limit resets. The
 * first record that yields a block ends the search. One parser serves all lines and the envelope
 * keeps an element of its current record, so an envelope must be judged before the next line is
 * parsed.
 */
#include "core/activity/limits/transcript_limits.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "core/activity/limits/reset_date.hpp"
#include "core/activity/limits/terminal_limits.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::RateLimitSignals {
namespace {

// The record itself is depth 0 and each nested object or array adds one. Members of a container at
// depth 5 are still read, anything deeper is skipped, which bounds the recursion on heavily nested
// input.
constexpr int kMaxDepth = 5;

// What one record says about an error, gathered from anywhere in it.
struct Envelope {
    // Gathered from all levels walked, so the type of a nested error object counts like the
    // record's own. The transparent comparator allows lookups without building a std::string.
    std::set<std::string, std::less<>> types;
    std::vector<std::string> messages;
    // The last readable value in walking order wins; retryAfter works the same way.
    std::optional<std::int64_t> status;
    std::optional<double> retryAfter;
    std::optional<json::Element> resets;  // valid until the next line is parsed
    // Once set it stays set; a later false does not clear it.
    bool apiError = false;
};

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Sorts a member by its key alone, at whatever depth it was found. A value that cannot be read as
// the wanted kind leaves the envelope as it was, except for the reset keys, which are stored
// unread.
void apply(std::string_view key, const json::Element& value, Envelope& env) {
    if (isOneOf(key, {"type", "error_type", "reason"})) {
        if (auto s = json::asString(value)) env.types.emplace(*s);
    } else if (isOneOf(key, {"message", "text", "content", "error_message", "detail"})) {
        if (auto s = json::asString(value)) env.messages.emplace_back(*s);
    } else if (isOneOf(key, {"status", "status_code", "statusCode", "http_status"})) {
        if (auto n = json::asInteger(value)) env.status = *n;
    } else if (isOneOf(key, {"retry_after", "retryAfter", "retry_after_seconds", "retryDelaySeconds"})) {
        if (auto n = json::asNumber(value)) env.retryAfter = *n;
    } else if (isOneOf(key, {"resets_at", "resetsAt", "reset_at"})) {
        // Kept raw because it may be a number or a string; resetDateFromValue tells them apart
        // once the walk is over.
        env.resets = value;
    } else if (key == "isApiErrorMessage") {
        if (json::asBool(value).value_or(false)) env.apiError = true;
    }
}

// Declared ahead because collectObject and collect call each other.
void collect(const json::Element& value, Envelope& env, int depth);

// Every member is walked, whether its key mattered or not.
void collectObject(const json::Object& object, Envelope& env, int depth) {
    if (depth > kMaxDepth) return;
    for (auto field : object) {
        apply(field.key, field.value, env);
        // A "content" that is a string was taken by apply just before; one that is an array of
        // objects gives up its "text" members only through this descent.
        collect(field.value, env, depth + 1);
    }
}

void collect(const json::Element& value, Envelope& env, int depth) {
    if (depth > kMaxDepth) return;
    if (auto object = json::asObject(value)) {
        collectObject(*object, env, depth);
    } else if (auto array = json::asArray(value)) {
        // Strings and numbers directly in an array have no key, so they are passed over; only
        // containers lead further.
        for (auto element : *array) collect(element, env, depth + 1);
    }
}

// Accepts seconds, milliseconds or an ISO string. 1,700,000,000,000 is above 1e11 and becomes
// 1,700,000,000 seconds, while a small number such as 3,600 is refused, which lets blockFrom try
// its other sources.
std::optional<Date> resetDateFromValue(const json::Element& value, const TimeZone& zone) {
    if (auto n = json::asNumber(value)) {
        if (*n <= 1e9) return std::nullopt;
        return dateFromSeconds(*n > 1e11 ? *n / 1000 : *n);
    }
    if (auto s = json::asString(value)) return isoDate(*s, zone);
    return std::nullopt;
}

std::optional<RateLimitBlock> blockFrom(const Envelope& env, RateLimitBlock::Provider provider, Date now,
                                        const Calendar& calendar, const TimeZone& zone) {
    std::string joined;
    for (std::size_t i = 0; i < env.messages.size(); ++i) {
        // The space keeps the last word of one message from fusing with the first of the next,
        // which would hide a phrase.
        if (i > 0) joined.push_back(' ');
        joined.append(env.messages[i]);
    }
    const std::string lower = text::toLower(joined);
    const bool errorish = env.apiError || env.types.contains("error") || env.types.contains("stream_error") ||
                          env.types.contains("api_error");
    // Only an error record counts through the text: a prompt, an answer or a
    // tool result that merely quotes "rate_limit_error" is no error.
    const bool strong = env.types.contains("rate_limit_error") ||
                        (errorish && text::contains(lower, "rate_limit_error"));
    const auto phrase = classifyMessage(lower);

    // A record that passes as an error needs a phrase or a 429. Status 500 with "quota exceeded"
    // is likely, 429 with any other text is likely, and 500 without a known phrase gives nothing.
    // A certain phrase outranks the status.
    std::optional<RateLimitBlock::Confidence> confidence;
    if (strong) {
        confidence = RateLimitBlock::Confidence::certain;
    } else if (!errorish) {
        return std::nullopt;
    } else if (phrase == RateLimitBlock::Confidence::certain) {
        confidence = RateLimitBlock::Confidence::certain;
    } else if (!env.status) {
        if (phrase == RateLimitBlock::Confidence::likely) confidence = phrase;
    } else if (*env.status == 429 || phrase == RateLimitBlock::Confidence::likely) {
        confidence = RateLimitBlock::Confidence::likely;
    }
    if (!confidence) return std::nullopt;

    // Sources are tried from most to least explicit: a reset field, a retry delay, then the
    // wording. If all fail the block is still returned, without a reset moment.
    std::optional<Date> resumeAt;
    if (env.resets) resumeAt = resetDateFromValue(*env.resets, zone);
    // Zero, negative, NaN and overlong delays fail this test and fall through to the text.
    if (!resumeAt && env.retryAfter && *env.retryAfter > 0 && *env.retryAfter <= maxRelativeDuration) {
        resumeAt = now + std::chrono::duration<double>(*env.retryAfter);
    }
    if (!resumeAt && !joined.empty()) resumeAt = resetDate(joined, now, calendar, zone);

    return RateLimitBlock(provider, resumeAt, joined.empty() ? std::string_view("rate limit") : joined, *confidence);
}

// Runs on the raw line, case-sensitively, to save parsing. A line without a needle is never
// parsed, whatever else it says, and a match proves nothing yet, since "429" may sit inside a
// longer number.
bool mayHoldALimit(std::string_view line) {
    static constexpr std::string_view kNeedles[] = {"rate_limit_error", "usage limit", "429",
                                                    "daily quota",      "RESOURCE_EXHAUSTED", "quota"};
    return std::any_of(std::begin(kNeedles), std::end(kNeedles),
                       [&](std::string_view n) { return text::contains(line, n); });
}

}  // namespace

// The certain table goes first, so "usage limit reached, too many requests" is certain although it
// also holds a likely phrase.
std::optional<RateLimitBlock::Confidence> classifyMessage(std::string_view lower) {
    auto anywhere = [&](std::string_view p) { return text::contains(lower, p); };
    if (std::any_of(certainPhrases.begin(), certainPhrases.end(), anywhere)) return RateLimitBlock::Confidence::certain;
    if (std::any_of(likelyPhrases.begin(), likelyPhrases.end(), anywhere)) return RateLimitBlock::Confidence::likely;
    return std::nullopt;
}

std::optional<RateLimitBlock> detectInTranscriptLines(std::span<const std::string> lines,
                                                      RateLimitBlock::Provider provider, Date now,
                                                      const Calendar& calendar, const TimeZone& zone) {
    json::Parser parser;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& line = *it;
        if (line.empty() || line.front() != '{' || !mayHoldALimit(line)) continue;
        auto record = parser.parseObjectLine(line);
        // A line that does not parse is skipped and the search goes on with the older ones.
        if (!record || json::isTrue(*record, "isSidechain")) continue;
        // A fresh envelope for each record keeps the fields of one line from completing the error
        // of another.
        Envelope env;
        collectObject(*record, env, 0);
        if (auto block = blockFrom(env, provider, now, calendar, zone)) return block;
    }
    return std::nullopt;
}

}  // namespace orvane::RateLimitSignals
