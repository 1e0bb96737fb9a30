/*
 * Splits one line of source into coloured tokens and works out a language from a path. tokenize()
 * answers empty lines, markdown and unknown languages itself and hands the rest to a Scanner,
 * together with the language's row of the traits table. The Scanner looks at the character where a
 * token starts, picks a branch from it, finds the token's end and goes on from there, so the
 * tokens tile the line. Positions inside are byte offsets that fall on character boundaries. The
 * name table and the traits table are both indexed by the enumerator's value, so their order and
 * that of CodeLanguage must change together.
 */
#include "core/git/code_highlight.hpp"

#include <unicode/uchar.h>

#include <bitset>
#include <unordered_set>

#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// Same order as CodeLanguage. A name left out at the end would still compile and leave an empty
// view in the last slot.
constexpr std::array<std::string_view, 14> languageNames{
    "swift", "javascript", "typescript", "python", "json", "html", "css",
    "shell", "rust",       "go",         "ruby",   "yaml", "markdown", "other"};

}  // namespace

// The value is used as an index without a check, so it must be one of the enumerators.
std::string_view rawValue(CodeLanguage language) { return languageNames[static_cast<std::size_t>(language)]; }

// The position of the matching name is the enumerator's value: "python" is found at 3, which is
// CodeLanguage::python. The match is exact, case included.
template <>
std::optional<CodeLanguage> fromRawValue<CodeLanguage>(std::string_view raw) {
    for (std::size_t i = 0; i < languageNames.size(); ++i)
        if (languageNames[i] == raw) return static_cast<CodeLanguage>(i);
    return std::nullopt;
}

namespace CodeHighlight {
namespace {

using Keywords = std::unordered_set<std::string_view>;

// Every marker, quote and special start is ASCII, so the sets of characters
// are bitsets over ASCII.
struct Traits {
    // makeTraits() marks only the first marker's first character as special, so further markers
    // must start with that same character to be looked for.
    std::vector<std::string_view> lineComments;
    std::string_view blockOpen;   // empty: no block comments
    std::string_view blockClose;
    // Each of these characters both opens a string and closes it.
    std::bitset<128> quotes;
    // The quotes, the first characters of the comment markers and, with atRules, "@". The Scanner
    // tries comments and strings only at these, and ends a run of punctuation before them.
    std::bitset<128> specialStarts;
    // Views into string literals, which live as long as the program; words from a temporary string
    // would dangle here.
    Keywords keywords;
    bool atRules = false;  // CSS: "@" starts an at-rule word
};

// Builds a row and derives specialStarts from its other parts, so the two can't disagree.
Traits makeTraits(std::vector<std::string_view> lineComments, std::string_view blockOpen, std::string_view blockClose,
                  std::string_view quotes, Keywords keywords, bool atRules = false) {
    Traits t{std::move(lineComments), blockOpen, blockClose, {}, {}, std::move(keywords), atRules};
    // bitset::set throws for a position of 128 or more, so a quote has to be ASCII.
    for (char q : quotes) t.quotes.set(static_cast<unsigned char>(q));
    // This assignment replaces the whole set, so it comes before the markers and "@" are added.
    t.specialStarts = t.quotes;
    if (!t.lineComments.empty()) t.specialStarts.set(static_cast<unsigned char>(t.lineComments.front()[0]));
    if (!blockOpen.empty()) t.specialStarts.set(static_cast<unsigned char>(blockOpen[0]));
    if (atRules) t.specialStarts.set('@');
    return t;
}

// One shared set, which the JavaScript row and the TypeScript set both copy.
const Keywords& javascriptKeywords() {
    static const Keywords words{"var",    "let",      "const",      "function", "return", "if",     "else",
                                "for",    "while",    "do",         "switch",   "case",   "default", "break",
                                "continue", "new",    "delete",     "typeof",   "instanceof", "in", "of",
                                "this",   "class",    "extends",    "super",    "import", "export", "from",
                                "as",     "async",    "await",      "yield",    "try",    "catch",  "finally",
                                "throw",  "null",     "undefined",  "true",     "false",  "static"};
    return words;
}

Keywords typescriptKeywords() {
    // A copy, so the words added below stay out of the JavaScript set.
    Keywords words = javascriptKeywords();
    words.insert({"interface", "type", "enum", "implements"});
    return words;
}

// Built on first use, then only read; the static's guard makes concurrent
// first calls build it once.
const std::array<Traits, 12>& allTraits() {
    // One row per language from swift (0) to yaml (11), in the order of CodeLanguage. Markdown and
    // other come last in the enum and have no row; a new scanned language needs its enumerator
    // before them and its row at the same position.
    static const std::array<Traits, 12> traits{
        // swift
        makeTraits({"//"}, "/*", "*/", "\"",
                   {"let",      "var",    "func",    "class",    "struct",   "enum",     "protocol", "extension",
                    "import",   "if",     "else",    "guard",    "switch",   "case",     "default",  "for",
                    "while",    "repeat", "return",  "break",    "continue", "defer",    "do",       "try",
                    "catch",    "throw",  "throws",  "as",       "is",       "in",       "where",    "init",
                    "self",     "super",  "nil",     "true",     "false",    "static",   "public",   "private",
                    "internal", "override", "mutating", "lazy",  "weak",     "async",    "await",    "some",
                    "any",      "typealias", "subscript"}),
        // javascript
        makeTraits({"//"}, "/*", "*/", "\"'`", javascriptKeywords()),
        // typescript
        makeTraits({"//"}, "/*", "*/", "\"'`", typescriptKeywords()),
        // python
        makeTraits({"#"}, {}, {}, "\"'",
                   {"def",  "class", "return", "if",     "elif",   "else",  "for",    "while", "break",
                    "continue", "pass", "import", "from", "as",    "with",  "lambda", "try",   "except",
                    "finally", "raise", "yield", "global", "assert", "del", "in",     "is",    "not",
                    "and",  "or",    "None",   "True",   "False",  "async", "await"}),
        // json
        makeTraits({}, {}, {}, "\"", {"true", "false", "null"}),
        // html
        makeTraits({}, "<!--", "-->", "\"'", {}),
        // css
        makeTraits({"//"}, "/*", "*/", "\"'",
                   {"@media", "@import", "@charset", "@supports", "@keyframes", "@font-face", "@page", "@layer",
                    "@container", "@use", "@mixin", "@include", "@extend"},
                   true),
        // shell
        makeTraits({"#"}, {}, {}, "\"'",
                   {"if", "then", "else", "fi", "for", "do", "done", "while", "case", "esac", "function", "export",
                    "local", "return", "in", "elif", "until"}),
        // rust
        makeTraits({"//"}, "/*", "*/", "\"",
                   {"fn",    "let",   "mut",   "const", "static", "struct", "enum",  "trait",  "impl",  "for",
                    "while", "loop",  "if",    "else",  "match",  "return", "break", "continue", "pub", "use",
                    "mod",   "crate", "self",  "Self",  "super",  "as",     "in",    "ref",    "move",  "async",
                    "await", "dyn",   "where", "unsafe", "type",  "true",   "false"}),
        // go
        makeTraits({"//"}, "/*", "*/", "\"",
                   {"func",   "var",    "const", "type",   "struct", "interface", "map",     "chan",   "if",
                    "else",   "for",    "range", "switch", "case",   "default",   "break",   "continue",
                    "return", "go",     "defer", "package", "import", "select",   "true",    "false",  "nil"}),
        // ruby
        makeTraits({"#"}, {}, {}, "\"'",
                   {"def",   "end",   "class", "module", "if",    "elsif", "else",  "unless", "case",  "when",
                    "while", "until", "for",   "do",     "begin", "rescue", "ensure", "return", "break", "next",
                    "redo",  "retry", "yield", "super",  "self",  "nil",   "true",  "false",  "and",   "or",
                    "not",   "require"}),
        // yaml
        makeTraits({"#"}, {}, {}, "\"'", {"true", "false", "null"}),
    };
    return traits;
}

// One character: where it ends, its first scalar, and whether it is a lone
// ASCII byte (only such a character equals an ASCII marker: a quote followed
// by a combining mark is another character).
struct Character {
    // The byte offset just past the character, where the next one starts.
    std::size_t end;
    // Classification goes by this scalar alone, so a letter with a combining accent still counts
    // as a letter.
    char32_t first;
    bool ascii;

    // The argument must be ASCII; a character of several bytes is never equal to it.
    [[nodiscard]] bool is(char c) const { return ascii && first == static_cast<unsigned char>(c); }
};

// ASCII is settled without asking ICU. Beyond it, whatever has a numeric type counts, so "½" is
// numeric as well as the digits of other scripts.
bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(char32_t c) {
    // Setting bit 0x20 folds capitals onto small letters: "A" (0x41) becomes 0x61. The neighbours
    // stay outside the range: "@" becomes 0x60, just below "a", and "[" becomes 0x7B, just above
    // "z".
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isHexDigit(char32_t c) {
    if (c < 0x80) return text::hexDigitValue(static_cast<char>(c)) >= 0;
    // Full-width digits and letters.
    return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
}

// Expects exactly one character, never an empty view, since the first byte is read at once. Beyond
// ASCII the case mappings decide: "É" is unchanged by upper-casing and changed by lower-casing, so
// it is uppercase.
bool isUppercase(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1 && first < 0x80) return first >= 'A' && first <= 'Z';
    if (text::toUpper(character) != character) return false;
    if (text::toLower(character) != character) return true;
    // Neither mapping changes the character. It then counts only if it is a single scalar with the
    // Cased property, which leaves out ideographs and other signs without case.
    const text::DecodedScalar d = text::decodeScalar(character, 0);
    return d.length == character.size() && u_hasBinaryProperty(static_cast<UChar32>(d.scalar), UCHAR_CASED);
}

// Works on one line for one language. It keeps a view of the line and a reference to the traits,
// so both must outlive it; the tokens it returns point into the line, not into the Scanner.
class Scanner {
public:
    Scanner(std::string_view line, const Traits& traits) : line_(line), traits_(traits) {}

    // Every branch sets j past at least the character at i, which is what ends the loop. A new
    // branch must keep to that.
    std::vector<Token> run() {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < line_.size()) {
            const Character c = at(i);
            std::size_t j;
            TokenKind kind;
            if (text::isWhitespace(c.first)) {
                j = runWhile(i, [](const Character& d) { return text::isWhitespace(d.first); });
                kind = TokenKind::plain;
            } else if (isSpecialStart(c)) {
                // Tried first because it settles the rest of the line, quotes and block openers
                // included.
                if (lineComment(i)) {
                    tokens.push_back({TokenKind::comment, line_.substr(i)});
                    return tokens;
                }
                // An empty marker matches anywhere without moving on. Without the second test, a
                // quote in Python would open an empty comment that ends where it began, and the
                // loop would never advance.
                if (auto open = matchAt(i, traits_.blockOpen); open && !traits_.blockOpen.empty()) {
                    j = blockCommentEnd(*open);
                    kind = TokenKind::comment;
                } else if (traits_.quotes.test(c.first)) {
                    j = stringEnd(c);
                    kind = TokenKind::string;
                } else if (traits_.atRules && c.is('@')) {
                    // Starts after the "@", which the predicate would refuse. Hyphens are taken
                    // too, so "@font-face" is one word, and the keywords are stored with their "@"
                    // to match it.
                    j = runWhile(c.end, [](const Character& d) { return isIdentifier(d) || d.is('-'); });
                    kind = traits_.keywords.contains(line_.substr(i, j - i)) ? TokenKind::keyword : TokenKind::plain;
                } else {
                    // A marker's first character that opens nothing, such as the "/" of a
                    // division. Only this one character is taken, so the next is examined afresh.
                    j = c.end;
                    kind = TokenKind::punctuation;
                }
            } else if (isNumeric(c.first)) {
                // Numbers come before words, so "2x" gives the number "2" and the word "x", while
                // "x2" stays one word.
                j = numberEnd(i, c);
                kind = TokenKind::number;
            } else if (isLetter(c.first) || c.is('_')) {
                j = runWhile(i, isIdentifier);
                kind = identifierKind(i, j);
            } else {
                // Runs until a character that another branch would take: in +="a" the token is +=
                // and the string starts after it.
                j = runWhile(i, [this](const Character& d) {
                    return !text::isWhitespace(d.first) && !isNumeric(d.first) && !isLetter(d.first) && !d.is('_') &&
                           !isSpecialStart(d);
                });
                kind = TokenKind::punctuation;
            }
            tokens.push_back({kind, line_.substr(i, j - i)});
            i = j;
        }
        return tokens;
    }

private:
    static bool isIdentifier(const Character& d) { return isLetter(d.first) || isNumeric(d.first) || d.is('_'); }

    // Reads the character at pos, which must lie inside the line.
    Character at(std::size_t pos) {
        const auto c = static_cast<unsigned char>(line_[pos]);
        if (c < 0x80) {
            if (pos + 1 == line_.size()) return {pos + 1, c, true};
            const auto d = static_cast<unsigned char>(line_[pos + 1]);
            // An ASCII byte followed by another is a character by itself, except CR LF, which is
            // one cluster. This spares most source text the break iterator; before a byte outside
            // ASCII it has to be asked, because a combining mark may follow.
            if (d < 0x80 && !(c == '\r' && d == '\n')) return {pos + 1, c, true};
        }
        const std::size_t end = text::detail::nextCharacter(line_, pos, token_);
        return {end, text::decodeScalar(line_, pos).scalar, c < 0x80 && end == pos + 1};
    }

    // The ascii test comes first and keeps the index below 128, beyond which bitset::test throws.
    bool isSpecialStart(const Character& c) const { return c.ascii && traits_.specialStarts.test(c.first); }

    // The end of the longest run of characters from `pos` that `accept` takes.
    template <typename Accept>
    std::size_t runWhile(std::size_t pos, Accept accept) {
        while (pos < line_.size()) {
            const Character d = at(pos);
            if (!accept(d)) break;
            pos = d.end;
        }
        return pos;
    }

    // Where `marker` ends when the characters from `pos` spell it one by one.
    std::optional<std::size_t> matchAt(std::size_t pos, std::string_view marker) {
        // Each step compares a whole character, so a marker whose last sign carries a combining
        // mark does not match. A line that ends inside the marker is no match either.
        for (char m : marker) {
            if (pos >= line_.size()) return std::nullopt;
            const Character d = at(pos);
            if (!d.is(m)) return std::nullopt;
            pos = d.end;
        }
        return pos;
    }

    // With no markers, as for JSON and HTML, the answer is false.
    bool lineComment(std::size_t pos) {
        for (std::string_view marker : traits_.lineComments)
            if (matchAt(pos, marker)) return true;
        return false;
    }

    // The search starts after the opener, so "/*/" never closes itself.
    std::size_t blockCommentEnd(std::size_t pos) {
        while (pos < line_.size()) {
            if (auto close = matchAt(pos, traits_.blockClose)) return *close;
            pos = at(pos).end;
        }
        return line_.size();
    }

    // Closed only by its own quote; an escaped character never closes it; an
    // unterminated string runs to the end of the line.
    std::size_t stringEnd(const Character& quote) {
        std::size_t pos = quote.end;
        while (pos < line_.size()) {
            const Character d = at(pos);
            pos = d.end;
            if (d.is('\\')) {
                // Skips the escaped character whole: in "a\"b" the middle quote is passed over and
                // the last one closes. A backslash that ends the line has nothing to skip.
                if (pos < line_.size()) pos = at(pos).end;
            } else if (d.is(static_cast<char>(quote.first))) {
                return pos;
            }
        }
        return line_.size();
    }

    // A hexadecimal number is taken first and has no fraction; otherwise digits, then at most one
    // fraction.
    std::size_t numberEnd(std::size_t start, const Character& c) {
        auto digitOrUnderscore = [](const Character& d) { return isNumeric(d.first) || d.is('_'); };
        if (c.is('0') && c.end < line_.size()) {
            const Character x = at(c.end);
            if (x.is('x') || x.is('X'))
                return runWhile(x.end, [](const Character& d) { return isHexDigit(d.first) || d.is('_'); });
        }
        std::size_t pos = runWhile(start, digitOrUnderscore);
        if (pos < line_.size()) {
            const Character dot = at(pos);
            // The dot belongs to the number only when a digit follows it: "1.5" is one number, but
            // "1..5" stops after "1". "1.2.3" gives "1.2", "." and "3".
            if (dot.is('.') && dot.end < line_.size() && isNumeric(at(dot.end).first))
                pos = runWhile(dot.end, digitOrUnderscore);
        }
        return pos;
    }

    // The order of the tests settles the overlaps: "if(" stays a keyword, and in "a.b(" the word
    // "b" is a call before it is a property.
    TokenKind identifierKind(std::size_t start, std::size_t end) {
        const std::string_view word = line_.substr(start, end - start);
        if (traits_.keywords.contains(word)) return TokenKind::keyword;
        // The parenthesis must follow directly; a space between makes the word something other
        // than a call.
        if (end < line_.size() && at(end).is('(')) return TokenKind::functionCall;
        if (start > 0) {
            // Looks back one whole character, so a dot that is part of a longer cluster does not
            // count. In "a.Count" the word is a property, though its capital would otherwise make
            // it a type.
            const std::size_t before = text::detail::previousCharacter(line_, start, token_);
            if (start - before == 1 && line_[before] == '.') return TokenKind::property;
        }
        // Only the first character is tested, so "Foo" and "MAX" are types and "_Foo" is plain.
        if (isUppercase(line_.substr(start, at(start).end - start))) return TokenKind::type;
        return TokenKind::plain;
    }

    std::string_view line_;
    const Traits& traits_;
    std::uint64_t token_ = 0;  // keeps the break iterator attached to this line
};

}  // namespace

CodeLanguage language(std::string_view path) {
    std::string_view name = path;
    // Walks back over trailing slashes to the last piece that isn't empty: "a/b.py/" gives "b.py".
    // A path of slashes alone keeps itself as the name and ends as other.
    for (std::size_t end = path.size(); end > 0;) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        if (begin < end) {
            name = path.substr(begin, end - begin);
            break;
        }
        if (slash == std::string_view::npos) break;
        end = slash;
    }
    const std::string lower = text::toLower(name);
    if (lower == "dockerfile" || lower == "makefile") return CodeLanguage::shell;
    const std::size_t dot = lower.rfind('.');
    // A leading dot marks a hidden file, not an extension, so ".yaml" is other.
    if (dot == std::string::npos || dot == 0) return CodeLanguage::other;
    // A view into lower, which must stay alive and unchanged until the rules are compared.
    const std::string_view ext = std::string_view(lower).substr(dot + 1);
    struct Rule {
        std::string_view ext;
        CodeLanguage language;
    };
    // Written in lower case without the dot, because they are compared with the lowered name.
    static constexpr Rule rules[] = {
        {"swift", CodeLanguage::swift},    {"js", CodeLanguage::javascript},  {"jsx", CodeLanguage::javascript},
        {"mjs", CodeLanguage::javascript}, {"cjs", CodeLanguage::javascript}, {"ts", CodeLanguage::typescript},
        {"tsx", CodeLanguage::typescript}, {"py", CodeLanguage::python},      {"json", CodeLanguage::json},
        {"html", CodeLanguage::html},      {"htm", CodeLanguage::html},       {"css", CodeLanguage::css},
        {"scss", CodeLanguage::css},       {"sh", CodeLanguage::shell},       {"zsh", CodeLanguage::shell},
        {"bash", CodeLanguage::shell},     {"rs", CodeLanguage::rust},        {"go", CodeLanguage::go},
        {"rb", CodeLanguage::ruby},        {"yml", CodeLanguage::yaml},       {"yaml", CodeLanguage::yaml},
        {"md", CodeLanguage::markdown},
    };
    for (const Rule& r : rules)
        if (r.ext == ext) return r.language;
    return CodeLanguage::other;
}

std::vector<Token> tokenize(std::string_view line, CodeLanguage language) {
    if (line.empty()) return {};
    // Must come before the table is indexed: these two have the values 12 and 13, past its last
    // row.
    if (language == CodeLanguage::markdown || language == CodeLanguage::other) return {{TokenKind::plain, line}};
    return Scanner(line, allTraits()[static_cast<std::size_t>(language)]).run();
}

}  // namespace CodeHighlight
}  // namespace orvane
