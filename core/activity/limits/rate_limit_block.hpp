// A usage limit that stopped an agent: whose limit it is, when it lifts (if
// the message says), the message as shown and how sure the reading is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

class RateLimitBlock {
public:
    enum class Provider { claude, codex, gemini };
    enum class Confidence { certain, likely };

    static constexpr std::size_t messageLimit = 240;  // characters

    // The message is stored through normalizedMessage.
    RateLimitBlock(Provider provider, std::optional<Date> resumeAt, std::string_view rawMessage,
                   Confidence confidence);

    [[nodiscard]] Provider provider() const { return provider_; }
    [[nodiscard]] const std::optional<Date>& resumeAt() const { return resumeAt_; }
    [[nodiscard]] const std::string& rawMessage() const { return rawMessage_; }
    [[nodiscard]] Confidence confidence() const { return confidence_; }

    // One line with single spaces, cut to messageLimit characters with "…".
    [[nodiscard]] static std::string normalizedMessage(std::string_view message);

    bool operator==(const RateLimitBlock&) const = default;

private:
    Provider provider_;
    std::optional<Date> resumeAt_;
    std::string rawMessage_;
    Confidence confidence_;
};

[[nodiscard]] std::string_view rawValue(RateLimitBlock::Provider provider);
[[nodiscard]] std::string_view rawValue(RateLimitBlock::Confidence confidence);
template <>
[[nodiscard]] std::optional<RateLimitBlock::Provider> fromRawValue<RateLimitBlock::Provider>(std::string_view raw);
template <>
[[nodiscard]] std::optional<RateLimitBlock::Confidence> fromRawValue<RateLimitBlock::Confidence>(std::string_view raw);

namespace detail {
// The words of `text` (split at white space and line breaks) joined with
// single spaces.
[[nodiscard]] std::string joinWords(std::string_view text);
}  // namespace detail

}  // namespace orvane
