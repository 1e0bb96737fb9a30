// A text file as the editor sheet shows it, and the bytes its edited text
// writes back. The editor knows one line break; the file may end its lines
// in CR LF, LF, a lone CR or U+2029, and open with a byte-order mark. What
// the user did not change is written back byte for byte, each line keeping
// its own ending; a line break the user typed takes the file's most common
// ending. Text in, text out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::EditedText {

struct Loaded {
    // UTF-8, without the byte-order mark, each line ending made "\n".
    std::string shown;
    bool byteOrderMark = false;
    // The original ending of each "\n" of `shown`, in order.
    std::vector<std::string> endings;
    // For new line breaks: CR LF when the file ends more lines so than in
    // LF, else LF.
    std::string newEnding = "\n";
    bool operator==(const Loaded&) const = default;
};

[[nodiscard]] Loaded load(std::string_view fileBytes);

// The bytes for `edited` (UTF-8, "\n" between lines): the same bytes as the
// file for an unchanged text.
[[nodiscard]] std::string bytesFor(const Loaded& loaded, std::string_view edited);

}  // namespace orvane::EditedText
