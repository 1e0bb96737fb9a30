#include "core/activity/terminal/approval_policy.hpp"

#include "core/foundation/hidden_characters.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ApprovalPolicy {

bool canAct(Date emittedAt, Date now, bool stillWaiting, bool alreadyAnswered) {
    if (!stillWaiting || alreadyAnswered) return false;
    const double elapsed = secondsSince1970(now) - secondsSince1970(emittedAt);
    // Written so that NaN fails both comparisons.
    return elapsed >= 0 && elapsed <= staleAfter;
}

Request summarize(std::string_view toolName, std::string_view detail) {
    // Line feeds, CR LF pairs and tabs become gaps; runs of spaces collapse.
    // Any other character, a lone CR included, stays as it is.
    std::string folded;
    folded.reserve(detail.size());
    bool gap = false;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        char c = detail[i];
        const bool crlf = c == '\r' && i + 1 < detail.size() && detail[i + 1] == '\n';
        if (c == ' ' || c == '\n' || c == '\t' || crlf) {
            if (crlf) ++i;
            gap = !folded.empty();
            continue;
        }
        if (gap) folded.push_back(' ');
        gap = false;
        folded.push_back(c);
    }
    // Shown as they are, a bidi control or a zero-width character would let
    // the text read differently from what is approved.
    return Request{text::showingHiddenCharacters(toolName),
                   text::ellipsized(text::showingHiddenCharacters(folded), detailLimit)};
}

std::string line(const Request& request) {
    return request.detail.empty() ? request.toolName : request.toolName + ": " + request.detail;
}

}  // namespace orvane::ApprovalPolicy

namespace orvane {

std::string_view rawValue(ApprovalPolicy::Decision decision) {
    return decision == ApprovalPolicy::Decision::approve ? "approve" : "deny";
}

template <>
std::optional<ApprovalPolicy::Decision> fromRawValue<ApprovalPolicy::Decision>(std::string_view raw) {
    if (raw == "approve") return ApprovalPolicy::Decision::approve;
    if (raw == "deny") return ApprovalPolicy::Decision::deny;
    return std::nullopt;
}

}  // namespace orvane
