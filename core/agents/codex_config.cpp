#include "core/agents/codex_config.hpp"

#include <vector>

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

std::string withValue(const std::optional<std::string_view>& configText, std::string_view key,
                      const std::optional<std::string_view>& value) {
    std::vector<std::string_view> lines;
    if (configText) {
        bool inTable = false;
        std::size_t start = 0;
        while (start <= configText->size()) {
            std::size_t end = configText->find('\n', start);
            if (end == std::string_view::npos) end = configText->size();
            const std::string_view line = configText->substr(start, end - start);
            start = end + 1;
            const std::string_view trimmed = text::trimAscii(line, kBlanks);
            inTable = inTable || isTableHeader(trimmed);
            if (!inTable && setsKey(trimmed, key)) continue;
            lines.push_back(line);
        }
    }
    std::string out;
    if (value) {
        out.append(key).append(" = \"").append(*value).append("\"");
        if (!lines.empty()) out.push_back('\n');
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out.append(lines[i]);
    }
    return out;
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
