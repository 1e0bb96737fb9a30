#include "core/sessions/output_prescan.hpp"

namespace orvane::OutputPrescan {
namespace {

constexpr int kLowestPort = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

std::optional<int> detectPort(std::string_view text) {
    for (std::string_view host : portNeedles) {
        if (auto port = firstPortAfter(text, host); port && *port >= kLowestPort) return port;
    }
    return std::nullopt;
}

}  // namespace orvane::OutputPrescan
