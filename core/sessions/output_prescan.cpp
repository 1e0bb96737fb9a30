#include "core/sessions/output_prescan.hpp"

#include "core/foundation/text.hpp"

namespace orvane::OutputPrescan {
namespace {

constexpr int kLowestPort = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Without the continuation bytes that begin `s` and the unfinished
// sequence that ends it.
std::string_view wholeCharacters(std::string_view s) {
    for (int i = 0; i < 3 && !s.empty() && isContinuation(s.front()); ++i) s.remove_prefix(1);
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto c = static_cast<unsigned char>(s[s.size() - back]);
        if (isContinuation(static_cast<char>(c))) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) s.remove_suffix(back);
        break;
    }
    return s;
}

// The digits of the first `host:` followed by two to five digits.
std::optional<int> firstPortAfter(std::string_view text, std::string_view host) {
    for (std::size_t at = text.find(host); at != std::string_view::npos; at = text.find(host, at + 1)) {
        const std::size_t start = at + host.size();
        std::size_t end = start;
        while (end < text.size() && end - start < 5 && isDigit(text[end])) ++end;
        if (end - start < 2) continue;
        int port = 0;
        for (std::size_t i = start; i < end; ++i) port = port * 10 + (text[i] - '0');
        return port;
    }
    return std::nullopt;
}

}  // namespace

bool containsNeedle(std::span<const std::string_view> needles, std::string_view chunk) {
    for (std::string_view needle : needles) {
        if (chunk.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

std::optional<std::string_view> candidateText(std::span<const std::string_view> needles, std::string_view chunk) {
    if (!containsNeedle(needles, chunk)) return std::nullopt;
    const std::string_view whole = wholeCharacters(chunk);
    if (!text::isValidUtf8(whole)) return std::nullopt;
    return whole;
}

std::optional<int> detectPort(std::string_view text) {
    for (std::string_view host : portNeedles) {
        if (auto port = firstPortAfter(text, host); port && *port >= kLowestPort) return port;
    }
    return std::nullopt;
}

}  // namespace orvane::OutputPrescan
