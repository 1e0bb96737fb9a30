#include "app/platform/terminal/compact_line.hpp"

#include <algorithm>
#include <cstring>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

// The right half of a wide character has no text of its own; one without a
// left half (a damaged pair) reads as a blank.
bool isRightHalf(const Line& line, int col) {
    return line.cells[static_cast<std::size_t>(col)].width == 0 && col > 0 &&
           line.cells[static_cast<std::size_t>(col - 1)].width == 2;
}

// Scroll-back compacts every line that leaves the screen: ASCII stays inline.
inline void putScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        text::appendUtf8(out, c);
    }
}

void appendCell(std::string& out, const Line& line, const Cell& cell) {
    putScalar(out, cell.ch == 0 ? U' ' : cell.ch);
    if (cell.extra != 0 && cell.extra <= line.extras.size()) {
        for (char32_t mark : line.extras[cell.extra - 1u]) putScalar(out, mark);
    }
}

void trimTrailingBlanks(std::string& s) {
    auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

CompactLine compactLine(const Line& line) {
    CompactLine out;
    compactLine(line, out);
    return out;
}

// Runs compare styles byte for byte: a style is plain bytes.
static_assert(sizeof(Style) == 9);
inline bool sameStyle(const Style& a, const Style& b) { return std::memcmp(&a, &b, sizeof(Style)) == 0; }

inline char* putScalar(char* p, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

void compactLine(const Line& line, CompactLine& out) {
    out.text.clear();
    out.runs.clear();
    out.cells.clear();
    const Cell* cells = line.cells.data();
    int kept = line.cols();
    while (kept > 0) {
        const Cell& c = cells[kept - 1];
        if (!(c.isBlank() && c.width == 1 && c.style.blankIsInvisible())) break;
        --kept;
    }
    if (kept == 0) return;

    CompactLine::Run run{0, cells[0].style};
    bool regular = true;
    for (int col = 0; col < kept; ++col) {
        const Cell& c = cells[col];
        regular = regular && c.width == 1 && c.extra == 0;
        if (sameStyle(c.style, run.style) && run.columns < UINT16_MAX) {
            ++run.columns;
        } else {
            out.runs.push_back(run);
            run = {1, c.style};
        }
    }
    out.runs.push_back(run);

    // Scalars are written straight into the text, four bytes at most each.
    std::size_t room = static_cast<std::size_t>(kept) * 4;
    if (!regular) {
        for (int col = 0; col < kept; ++col) {
            const Cell& c = cells[col];
            if (c.extra != 0 && c.extra <= line.extras.size()) room += line.extras[c.extra - 1u].size() * 4;
        }
        out.cells.reserve(static_cast<std::size_t>(kept));
    }
    out.text.resize(room);
    char* p = out.text.data();
    for (int col = 0; col < kept; ++col) {
        const Cell& c = cells[col];
        if (regular) {
            p = putScalar(p, c.ch == 0 ? U' ' : c.ch);
            continue;
        }
        if (c.width == 0 && col > 0 && cells[col - 1].width == 2) continue;  // right half: no text
        char* start = p;
        p = putScalar(p, c.ch == 0 || c.width == 0 ? U' ' : c.ch);
        if (c.width != 0 && c.extra != 0 && c.extra <= line.extras.size()) {
            for (char32_t mark : line.extras[c.extra - 1u]) p = putScalar(p, mark);
        }
        auto width = static_cast<std::uint8_t>(c.width == 2 && col + 1 < kept ? 2 : 1);
        out.cells.push_back({static_cast<std::uint16_t>(p - start), width});
    }
    out.text.resize(static_cast<std::size_t>(p - out.text.data()));
}

void expandLine(const CompactLine& line, int cols, Line& out) {
    out.reset(cols, Style{});
    if (cols <= 0) return;
    forEachCell(line, [&](int col, int width, std::string_view cellText) {
        if (col >= cols || cellText.empty()) return;
        Cell& cell = out.cells[static_cast<std::size_t>(col)];
        auto first = text::decodeScalar(cellText, 0);
        cell.ch = first.scalar == U' ' ? 0 : first.scalar;
        if (first.length < cellText.size()) {
            std::u32string marks;
            for (std::size_t pos = first.length; pos < cellText.size();) {
                auto next = text::decodeScalar(cellText, pos);
                marks.push_back(next.scalar);
                pos += next.length;
            }
            out.extras.push_back(std::move(marks));
            cell.extra = static_cast<std::uint16_t>(out.extras.size());
        }
        if (width == 2 && col + 1 < cols) {
            cell.width = 2;
            out.cells[static_cast<std::size_t>(col + 1)].width = 0;
        }
    });
    int col = 0;
    for (const auto& run : line.runs) {
        for (int i = 0; i < run.columns && col < cols; ++i, ++col) out.cells[static_cast<std::size_t>(col)].style = run.style;
    }
}

std::string lineText(const Line& line, int from, int to) {
    std::string out;
    from = std::max(from, 0);
    to = std::min(to, line.cols());
    for (int col = from; col < to; ++col) {
        if (isRightHalf(line, col)) continue;
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        if (c.width == 0) {
            out.push_back(' ');
        } else {
            appendCell(out, line, c);
        }
    }
    trimTrailingBlanks(out);
    return out;
}

std::string lineText(const Line& line) { return lineText(line, 0, line.cols()); }

std::string lineText(const CompactLine& line) {
    std::string out = line.text;
    trimTrailingBlanks(out);
    return out;
}

}  // namespace orvane::terminal
