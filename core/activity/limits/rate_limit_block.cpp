/*
 * Holds the description of a usage-limit stop and maps its enums to and from text. The constructor
 * sends the raw message through normalizedMessage, which joins the words with joinWords and then
 * shortens the result. rawValue and fromRawValue must use the same strings, or a value would not
 * survive a round trip.
 */
#include "core/activity/limits/rate_limit_block.hpp"

#include "core/foundation/text.hpp"

namespace orvane {

namespace detail {

std::string joinWords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool gap = false;
    for (text::CharacterCursor cur(text); !cur.atEnd(); cur.advance()) {
        const std::string_view ch = cur.current();
        if (text::isWhitespaceCharacter(ch) || text::isNewlineCharacter(ch)) {
            // A blank is only remembered, and written once a later character arrives. Leading
            // blanks leave gap false because out is still empty, and trailing ones are never
            // written: "  a   b " becomes "a b".
            gap = !out.empty();
            continue;
        }
        if (gap) out.push_back(' ');
        gap = false;
        out.append(ch);
    }
    return out;
}

}  // namespace detail

RateLimitBlock::RateLimitBlock(Provider provider, std::optional<Date> resumeAt, std::string_view rawMessage,
                               Confidence confidence)
    : provider_(provider), resumeAt_(resumeAt), rawMessage_(normalizedMessage(rawMessage)), confidence_(confidence) {}

std::string RateLimitBlock::normalizedMessage(std::string_view message) {
    // Joining comes first so that the limit is spent on words and not on runs of blanks.
    return text::ellipsized(detail::joinWords(message), messageLimit);
}

std::string_view rawValue(RateLimitBlock::Provider provider) {
    switch (provider) {
        case RateLimitBlock::Provider::claude: return "claude";
        case RateLimitBlock::Provider::codex: return "codex";
        case RateLimitBlock::Provider::gemini: return "gemini";
    }
    // Each case above returns, so only a value outside those cases gets here.
    return "claude";
}

std::string_view rawValue(RateLimitBlock::Confidence confidence) {
    return confidence == RateLimitBlock::Confidence::certain ? "certain" : "likely";
}

template <>
std::optional<RateLimitBlock::Provider> fromRawValue<RateLimitBlock::Provider>(std::string_view raw) {
    // The comparison is exact, case included: "Claude" gives nothing.
    if (raw == "claude") return RateLimitBlock::Provider::claude;
    if (raw == "codex") return RateLimitBlock::Provider::codex;
    if (raw == "gemini") return RateLimitBlock::Provider::gemini;
    return std::nullopt;
}

template <>
std::optional<RateLimitBlock::Confidence> fromRawValue<RateLimitBlock::Confidence>(std::string_view raw) {
    if (raw == "certain") return RateLimitBlock::Confidence::certain;
    if (raw == "likely") return RateLimitBlock::Confidence::likely;
    return std::nullopt;
}

}  // namespace orvane
