// Syntax colouring for the review's diff, one line at a time: a file's
// language from its path, and a line split into typed tokens. A small scanner
// over a per-language table of comment markers, quotes and keywords, not a
// grammar; no state passes from one line to the next, so a block comment is
// coloured only from where it opens on the line being scanned. Positions are
// characters (grapheme clusters).
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class TokenKind { plain, keyword, string, number, comment, type, functionCall, property, punctuation };

struct Token {
    TokenKind kind = TokenKind::plain;
    // A view into the caller's line, never a copy: the line must outlive it.
    std::string_view text;

    // Equal texts, wherever they point.
    bool operator==(const Token&) const = default;
};

enum class CodeLanguage { swift, javascript, typescript, python, json, html, css, shell, rust, go, ruby, yaml, markdown, other };

inline constexpr std::array<CodeLanguage, 14> allCodeLanguages{
    CodeLanguage::swift, CodeLanguage::javascript, CodeLanguage::typescript, CodeLanguage::python,
    CodeLanguage::json,  CodeLanguage::html,       CodeLanguage::css,        CodeLanguage::shell,
    CodeLanguage::rust,  CodeLanguage::go,         CodeLanguage::ruby,       CodeLanguage::yaml,
    CodeLanguage::markdown, CodeLanguage::other};

// The case name.
[[nodiscard]] std::string_view rawValue(CodeLanguage language);
template <>
[[nodiscard]] std::optional<CodeLanguage> fromRawValue<CodeLanguage>(std::string_view raw);

namespace CodeHighlight {

// By the last piece of the path ("Makefile" and "Dockerfile" are shell,
// otherwise the last extension, case-insensitively); `other` when nothing
// matches.
[[nodiscard]] CodeLanguage language(std::string_view path);

// One line without its line break. The tokens cover it in order, without gaps
// or overlaps: joined, their texts give the line back. An empty line gives
// none; markdown and other give the whole line as one plain token.
[[nodiscard]] std::vector<Token> tokenize(std::string_view line, CodeLanguage language);

}  // namespace CodeHighlight
}  // namespace orvane
