/*
 * Screens terminal output for text worth a closer look and reads a port number from it.
 * CharacterCarry::take must see the chunks of one stream in order, since it holds back a character
 * cut at the end of one chunk and joins it to the next. This matters to candidateText, which
 * refuses text that is not valid UTF-8 as a whole. The needle test and detectPort keep no state.
 */
#include "core/sessions/output_prescan.hpp"

#include "core/foundation/text.hpp"

namespace orvane::OutputPrescan {
namespace {

constexpr int kLowestPort = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the sequence that a lead byte begins (1 for any other byte).
std::size_t sequenceLength(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

// How many bytes at the end of `s` begin a character it does not finish.
std::size_t unfinishedTail(std::string_view s) {
    // Three bytes back are enough, as the longest sequence has four. A tail of E2 82 finds E2 at
    // two bytes back, which needs three, so 2 is returned; a finished C3 A9 returns 0.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto c = static_cast<unsigned char>(s[s.size() - back]);
        if (isContinuation(static_cast<char>(c))) continue;
        return sequenceLength(c) > back ? back : 0;
    }
    return 0;
}

// The digits of the first `host:` followed by two to five digits.
std::optional<int> firstPortAfter(std::string_view text, std::string_view host) {
    for (std::size_t at = text.find(host); at != std::string_view::npos; at = text.find(host, at + 1)) {
        const std::size_t start = at + host.size();
        std::size_t end = start;
        while (end < text.size() && end - start < 5 && isDigit(text[end])) ++end;
        if (end - start < 2) continue;
        int port = 0;
        // At most five digits get here, so the sum stays within 99999 and fits an int.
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
    // The needle search comes first, so chunks without one are spared the UTF-8 check.
    if (!containsNeedle(needles, chunk) || !text::isValidUtf8(chunk)) return std::nullopt;
    return chunk;
}

// The result views either the chunk or joined_, so use it before the chunk goes away or take is
// called again.
std::string_view CharacterCarry::take(std::string_view chunk) {
    std::string_view text = chunk;
    if (!held_.empty()) {
        // held_ begins with a lead byte, which tells the full length: holding E2 82 leaves one
        // byte missing.
        const std::size_t missing = sequenceLength(static_cast<unsigned char>(held_.front())) - held_.size();
        std::size_t continued = 0;
        while (continued < missing && continued < chunk.size() && isContinuation(chunk[continued])) ++continued;
        if (continued == missing) {
            joined_.assign(held_).append(chunk);
            text = joined_;
        } else if (continued == chunk.size()) {
            // The whole chunk was continuation bytes, or empty, and the character is still short.
            held_.append(chunk);  // still not finished
            return {};
        }
        // The held bytes are now either part of joined_ or dropped because the chunk did not
        // continue them.
        held_.clear();
    }
    // Only text straight from the chunk can begin with continuation bytes whose lead is gone; they
    // would make it invalid UTF-8. Joined text begins with its lead byte.
    if (text.data() == chunk.data()) {
        for (int i = 0; i < 3 && !text.empty() && isContinuation(text.front()); ++i) text.remove_prefix(1);
    }
    const std::size_t tail = unfinishedTail(text);
    held_.assign(text.substr(text.size() - tail));
    return text.substr(0, text.size() - tail);
}

std::optional<int> detectPort(std::string_view text) {
    for (std::string_view host : portNeedles) {
        // Needles are tried in their listed order, not by position in the text. Only the first
        // number found after each is judged; below 1024, the next needle is tried.
        if (auto port = firstPortAfter(text, host); port && *port >= kLowestPort) return port;
    }
    return std::nullopt;
}

}  // namespace orvane::OutputPrescan
