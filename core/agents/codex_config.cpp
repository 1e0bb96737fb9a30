#include "core/agents/codex_config.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

// Header-only, without exceptions: a parse gives a result value.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "core/foundation/text.hpp"

namespace orvane::CodexConfig {
namespace {

constexpr std::string_view kBlanks = " \t\r";

// The value up to a "#" that is not inside a quoted string.
std::string_view withoutComment(std::string_view value) {
    char quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote != 0) {
            if (c == '\\' && quote == '"') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            return value.substr(0, i);
        }
    }
    return value;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string parseFailure(const toml::parse_error& error) {
    const auto& at = error.source().begin;
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
           std::string(error.description());
}

// The byte offset of a parser position: lines count line feeds, columns count
// code points from 1, and a byte-order mark is no part of the first line.
std::size_t offsetOf(std::string_view text, toml::source_position at) {
    std::size_t offset = text.starts_with(kBom) ? kBom.size() : 0;
    for (toml::source_index line = 1; line < at.line; ++line) {
        offset = text.find('\n', offset);
        if (offset == std::string_view::npos) return offset;
        ++offset;
    }
    for (toml::source_index column = 1; column < at.column; ++column) {
        if (offset >= text.size()) return std::string_view::npos;
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
}

// The file's own: CR LF when its first line ends so.
std::string_view lineEndingOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string assignment(std::string_view key, std::string_view value) {
    return std::string(key) + " = \"" + std::string(value) + "\"";
}

// Every key but one, in the parser's canonical form.
std::string formattedWithout(const toml::table& root, std::string_view key) {
    toml::table rest = root;
    rest.erase(key);
    std::ostringstream out;
    out << toml::toml_formatter(rest);
    return out.str();
}

bool isTableHeader(std::string_view trimmedLine) { return trimmedLine.starts_with('['); }

// Whether a trimmed line sets the key. A comment never does: its key part
// begins with "#".
bool setsKey(std::string_view trimmedLine, std::string_view key) {
    const std::size_t equals = trimmedLine.find('=');
    return equals != std::string_view::npos && text::trimAscii(trimmedLine.substr(0, equals), kBlanks) == key;
}

}  // namespace

std::optional<std::string> value(std::string_view configText, std::string_view key) {
    if (!text::isValidUtf8(configText)) return std::nullopt;
    std::size_t start = 0;
    while (start <= configText.size()) {
        std::size_t end = configText.find('\n', start);
        if (end == std::string_view::npos) end = configText.size();
        const std::string_view line = text::trimAscii(configText.substr(start, end - start), kBlanks);
        start = end + 1;
        if (isTableHeader(line)) return std::nullopt;
        if (!setsKey(line, key)) continue;
        std::string_view found = text::trimAscii(withoutComment(line.substr(line.find('=') + 1)), kBlanks);
        return std::string(text::trimAscii(found, "\""));
    }
    return std::nullopt;
}

Edit edit(const std::optional<std::string_view>& configText, std::string_view key,
          const std::optional<std::string_view>& value) {
    const std::string_view text = configText.value_or("");
    toml::parse_result before = toml::parse(text);
    if (!before) return {std::nullopt, Edit::Problem::notParsed, parseFailure(before.error())};
    const toml::table& root = before.table();

    std::string out;
    const toml::node* node = root.get(key);
    const std::size_t bodyStart = text.starts_with(kBom) ? kBom.size() : 0;
    if (node == nullptr) {
        if (!value) return {std::string(text), std::nullopt, {}};
        out.append(text.substr(0, bodyStart)).append(assignment(key, *value)).append(lineEndingOf(text));
        out.append(text.substr(bodyStart));
    } else {
        // A table from a header or dotted keys spans lines that other keys
        // share; only a plain `key = …` pair is ours to replace.
        const auto keyAt = std::find_if(root.begin(), root.end(), [&](const auto& pair) { return pair.first == key; });
        const toml::source_region keyRegion = keyAt->first.source();
        const toml::source_region valueRegion = node->source();
        const std::size_t keyStart = offsetOf(text, keyRegion.begin);
        const std::size_t lineStart = offsetOf(text, {keyRegion.begin.line, 1});
        const bool isTable = node->is_table() && !node->as_table()->is_inline();
        // Only blanks before the key: a `[[key]]` header is no pair.
        const bool pairLine = keyStart != std::string_view::npos && lineStart <= keyStart &&
                              text.substr(lineStart, keyStart - lineStart).find_first_not_of(" \t") ==
                                  std::string_view::npos;
        if (isTable || !pairLine) return {std::nullopt, Edit::Problem::notEditable, std::string(key)};
        const std::size_t valueEnd = offsetOf(text, valueRegion.end);
        if (valueEnd == std::string_view::npos) return {std::nullopt, Edit::Problem::notEditable, std::string(key)};
        out.append(text.substr(0, keyStart));
        if (value) {
            out.append(assignment(key, *value)).append(text.substr(valueEnd));
        } else {
            // The pair's lines go whole, with what follows the value on its last line.
            const std::size_t lineEnd = text.find('\n', valueEnd);
            out.resize(lineStart);
            if (lineEnd != std::string_view::npos) out.append(text.substr(lineEnd + 1));
        }
    }

    toml::parse_result after = toml::parse(std::string_view(out));
    if (!after) return {std::nullopt, Edit::Problem::changesOthers, parseFailure(after.error())};
    const toml::node* written = after.table().get(key);
    const bool holdsValue = value ? (written != nullptr && written->value<std::string_view>() == *value) : written == nullptr;
    if (!holdsValue) return {std::nullopt, Edit::Problem::changesOthers, std::string(key)};
    if (formattedWithout(root, key) != formattedWithout(after.table(), key)) {
        return {std::nullopt, Edit::Problem::changesOthers, "other keys"};
    }
    return {std::move(out), std::nullopt, {}};
}

bool isEditableKey(std::string_view key) { return key == modelKey || key == effortKey || key == approvalKey; }

bool isSafeValue(std::string_view value) {
    if (value.empty() || value.size() > 128) return false;
    for (const char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == ':' || c == '/' || c == '[' || c == ']' || c == '-';
        if (!plain) return false;
    }
    return true;
}

}  // namespace orvane::CodexConfig
