/*
 * Turns file bytes into text with one kind of line break, and the edited text back into bytes.
 * load records one ending for each "\n" it writes, and bytesFor relies on that pairing, so it must
 * get the Loaded that the edited text started from. It matches old and new text from both ends,
 * copies those ends with their recorded endings, and uses the preferred ending only for breaks in
 * the differing middle.
 */
#include "core/agents/edited_text.hpp"

#include <algorithm>

namespace orvane::EditedText {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

// `shown` from `from` to `to`, each "\n" given back its ending; `line` is
// the index of the first "\n" at or after `from`.
void appendOriginal(std::string& out, const Loaded& loaded, std::size_t from, std::size_t to, std::size_t line) {
    for (std::size_t i = from; i < to; ++i) {
        if (loaded.shown[i] == '\n') {
            out += line < loaded.endings.size() ? loaded.endings[line] : loaded.newEnding;
            ++line;
        } else {
            out += loaded.shown[i];
        }
    }
}

}  // namespace

Loaded load(std::string_view bytes) {
    Loaded loaded;
    if (bytes.starts_with(kBom)) {
        loaded.byteOrderMark = true;
        bytes.remove_prefix(kBom.size());
    }
    std::size_t crlf = 0, lf = 0;
    loaded.shown.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR LF is tested before a lone CR; otherwise "a\r\nb" would show two breaks.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            loaded.endings.emplace_back("\r\n");
            loaded.shown += '\n';
            ++crlf;
            ++i;
        } else if (c == '\r' || c == '\n') {
            loaded.endings.emplace_back(1, c);
            loaded.shown += '\n';
            if (c == '\n') ++lf;
        } else if (bytes.substr(i).starts_with(kParagraphSeparator)) {
            // The editor breaks its block there too.
            loaded.endings.emplace_back(kParagraphSeparator);
            loaded.shown += '\n';
            i += kParagraphSeparator.size() - 1;
        } else {
            loaded.shown += c;
        }
    }
    // A tie goes to LF. Lone CR and U+2029 endings are in neither count, so a file with only those
    // gets LF for new breaks.
    if (crlf > lf) loaded.newEnding = "\r\n";
    return loaded;
}

std::string bytesFor(const Loaded& loaded, std::string_view edited) {
    const std::string_view shown = loaded.shown;
    // The unchanged start and end, which keep their own endings.
    const std::size_t most = std::min(shown.size(), edited.size());
    std::size_t prefix = 0;
    while (prefix < most && shown[prefix] == edited[prefix]) ++prefix;
    // The suffix may use only what the prefix left over, so no byte is matched twice: "aa" edited
    // to "aaa" gives prefix 2, suffix 0 and a middle of one "a".
    std::size_t suffix = 0;
    while (suffix < most - prefix && shown[shown.size() - 1 - suffix] == edited[edited.size() - 1 - suffix]) ++suffix;

    std::string out;
    out.reserve(edited.size() + loaded.endings.size() + kBom.size());
    if (loaded.byteOrderMark) out += kBom;
    appendOriginal(out, loaded, 0, prefix, 0);
    for (const char c : edited.substr(prefix, edited.size() - prefix - suffix)) {
        if (c == '\n') out += loaded.newEnding;
        else out += c;
    }
    const std::size_t suffixStart = shown.size() - suffix;
    // The number of breaks before the suffix is the index of the ending that its first "\n" takes.
    const auto line = static_cast<std::size_t>(std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(suffixStart), '\n'));
    appendOriginal(out, loaded, suffixStart, shown.size(), line);
    return out;
}

}  // namespace orvane::EditedText
