#include "core/agents/utf8_stream_decoder.hpp"

#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// Length of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where a possibly unfinished sequence at the end of `s` starts (s.size()
// when the end is complete or plainly invalid, which repair handles).
std::size_t unfinishedTail(std::string_view s) {
    const std::size_t size = s.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(s[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation: look further back
        const std::size_t need = sequenceLength(byte);
        if (need > back) {
            // Only a prefix that could still become valid is held back.
            const std::string_view tail = s.substr(size - back);
            std::string probe(tail);
            // Complete it with the smallest continuation bytes allowed and check it.
            const auto lead = static_cast<unsigned char>(tail[0]);
            while (probe.size() < need) {
                unsigned char fill = 0x80;
                if (probe.size() == 1 && lead == 0xE0) fill = 0xA0;
                if (probe.size() == 1 && lead == 0xF0) fill = 0x90;
                probe.push_back(static_cast<char>(fill));
            }
            if (text::isValidUtf8(probe)) return size - back;
        }
        return size;
    }
    return size;
}

}  // namespace

std::string Utf8StreamDecoder::feed(std::string_view chunk) {
    std::string bytes = std::move(pending_);
    pending_.clear();
    bytes.append(chunk);
    const std::size_t cut = unfinishedTail(bytes);
    pending_.assign(bytes, cut, std::string::npos);
    bytes.resize(cut);
    return text::repairUtf8(bytes);
}

std::string Utf8StreamDecoder::finish() {
    std::string rest = text::repairUtf8(pending_);
    pending_.clear();
    return rest;
}

}  // namespace orvane
