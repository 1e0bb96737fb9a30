/*
 * Finds history records by filters and free text, groups them by day, and builds or reads back
 * resume commands. A SearchCorpus folds the record texts up front; a SearchRun folds the query the
 * same way, scores records slice by slice and sorts its hits when results are asked for. The
 * search functions run that whole path in one call. The resume functions stand apart from
 * searching and work on plain strings.
 */
#include "core/activity/history/history_search.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>

#include "core/foundation/text.hpp"

namespace orvane {

// An unset filter lets the record through; those that are set must all agree. The query's text
// plays no part here.
bool HistoryQuery::passesFilters(const SessionRecord& record) const {
    if (provider && *provider != record.provider) return false;
    if (projectPath && *projectPath != record.projectPath) return false;
    if (from && record.lastActivityAt < *from) return false;
    if (to && record.lastActivityAt > *to) return false;
    return true;
}

namespace SessionHistory {
namespace {

// Turkish and Azeri fold dotted and dotless I apart.
bool foldsTurkic(std::string_view locale) {
    // Only the language part counts, so "tr_TR" gives "tr" and "az-Latn" gives "az"; without a
    // separator the whole string is taken.
    auto language = text::asciiLower(locale.substr(0, locale.find_first_of("_-@")));
    return language == "tr" || language == "az";
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string fold(std::string_view s, bool turkic) {
    if (isAscii(s) && !(turkic && text::contains(s, "I"))) return text::asciiLower(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) return text::toLower(s);
    // Decompose first so that width variants and precomposed letters fold
    // like their plain forms, and again after folding, which can compose.
    icu::UnicodeString u = nfkd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size()))), status);
    u.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    u = nfkd->normalize(u, status);
    if (U_FAILURE(status)) return text::toLower(s);
    icu::UnicodeString bare;
    // É arrives here as e followed by a combining acute, and dropping the mark leaves e. The step
    // is by code point, so a surrogate pair is not split.
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        const auto type = u_charType(c);
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    bare.toUTF8String(out);
    return out;
}

// Lets identifiers that differ only in how accents are encoded compare as equal. If ICU fails, the
// bytes are used as they stand.
std::string composed(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    icu::UnicodeString u = nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size()))), status);
    if (U_FAILURE(status)) return std::string(s);
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The words are views into the argument, which must outlive them. A run of blanks yields no empty
// words, and a last word without a blank after it is added after the loop.
std::vector<std::string_view> splitAtWhitespace(std::string_view s) {
    std::vector<std::string_view> out;
    std::optional<std::size_t> start;
    for (text::CharacterCursor c(s); !c.atEnd(); c.advance()) {
        if (text::isWhitespaceCharacter(c.current())) {
            if (start) out.push_back(s.substr(*start, c.offset() - *start));
            start.reset();
        } else if (!start) {
            start = c.offset();
        }
    }
    if (start) out.push_back(s.substr(*start));
    return out;
}

std::optional<std::int64_t> searchScore(const SearchCorpus::Folded& f, std::span<const std::string_view> tokens,
                                        std::string_view phrase) {
    // Without words, each record that passed the filters is a hit with score 0, so their order
    // falls to the latest activity.
    if (tokens.empty()) return 0;
    std::int64_t score = 0;
    // A word scores once, in the best field that contains it, and one word found nowhere rejects
    // the record. Matching is by substring, so "log" also finds "login".
    for (auto token : tokens) {
        if (text::contains(f.title, token))
            score += 3;
        else if (text::contains(f.project, token))
            score += 2;
        else if (text::contains(f.preview, token))
            score += 1;
        else
            return std::nullopt;
    }
    // A single word is the phrase itself and would be paid twice. For "fix login", the title "fix
    // login bug" scores 3 + 3 + 4 = 10. Blanks inside the phrase stay as typed, so two blanks do
    // not match one.
    if (tokens.size() >= 2) {
        if (text::contains(f.title, phrase))
            score += 4;
        else if (text::contains(f.preview, phrase))
            score += 1;
    }
    return score;
}

struct Scored {
    const SessionRecord* record;
    std::int64_t score;
};

bool searchOrder(const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.record->lastActivityAt != b.record->lastActivityAt) return a.record->lastActivityAt > b.record->lastActivityAt;
    // UTF-8 bytes order like the scalars they encode.
    return composed(a.record->id) < composed(b.record->id);
}

}  // namespace

std::string foldForSearch(std::string_view text, std::string_view locale) { return fold(text, foldsTurkic(locale)); }

SearchCorpus::SearchCorpus(std::vector<SessionRecord> records, std::string_view locale)
    : records_(std::move(records)), turkic_(foldsTurkic(locale)) {
    // folded_ runs parallel to records_: index i in one belongs to index i in the other, and
    // SearchRun relies on it. The parameter has been moved from by now, so the loop reads the
    // member.
    folded_.reserve(records_.size());
    for (const auto& r : records_) {
        folded_.push_back({fold(r.title, turkic_), fold(r.projectName() + " " + r.projectPath, turkic_),
                           fold(r.preview, turkic_)});
    }
}

// Turkic or not is the sole difference between locales in folding, so a corpus built for "en_US"
// also serves "de".
bool SearchCorpus::foldsLike(std::string_view locale) const { return foldsTurkic(locale) == turkic_; }

// query_ is declared before folded_ and so is initialised first; folded_ reads its text from the
// member because the parameter has been moved from.
SearchRun::SearchRun(const SearchCorpus& corpus, HistoryQuery query)
    : corpus_(&corpus), query_(std::move(query)), folded_(foldForSearch(query_.text, query_.locale)) {
    const std::string_view phrase = text::trimWhitespace(folded_);
    // Positions are stored instead of views because copying or moving the run can relocate the
    // characters of folded_, which would leave views dangling.
    const auto offset = [&](std::string_view piece) {
        return std::pair{static_cast<std::size_t>(piece.data() - folded_.data()), piece.size()};
    };
    phrase_ = offset(phrase);
    for (std::string_view token : splitAtWhitespace(phrase)) tokens_.push_back(offset(token));
}

// Call it repeatedly until it returns true. With 250 records and a count of 100, next_ goes to
// 100, 200 and 250, and the third call reports the end. The views are rebuilt from the offsets on
// each call.
bool SearchRun::advance(std::size_t count) {
    const auto& records = corpus_->records();
    const std::string_view phrase = std::string_view(folded_).substr(phrase_.first, phrase_.second);
    std::vector<std::string_view> tokens;
    tokens.reserve(tokens_.size());
    for (const auto& [at, size] : tokens_) tokens.push_back(std::string_view(folded_).substr(at, size));
    const std::size_t end = std::min(records.size(), next_ + count);
    for (; next_ < end; ++next_) {
        if (!query_.passesFilters(records[next_])) continue;
        if (auto score = searchScore(corpus_->folded()[next_], tokens, phrase)) hits_.emplace_back(next_, *score);
    }
    return finished();
}

// hits_ is left untouched, so this can be called between advances. Sorting moves small pointer
// entries, and whole records are copied only at the end.
std::vector<SessionRecord> SearchRun::results() const {
    std::vector<Scored> kept;
    kept.reserve(hits_.size());
    for (const auto& [index, score] : hits_) kept.push_back({&corpus_->records()[index], score});
    std::stable_sort(kept.begin(), kept.end(), searchOrder);
    std::vector<SessionRecord> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.push_back(*k.record);
    return out;
}

std::vector<SessionRecord> search(const SearchCorpus& corpus, const HistoryQuery& query) {
    // A corpus folded under other rules would miss matches, so its records are folded again for
    // the query's locale. The overload called here builds a corpus that fits, so the two functions
    // do not call each other endlessly.
    if (!corpus.foldsLike(query.locale)) return search(std::span(corpus.records()), query);
    SearchRun run(corpus, query);
    run.advance(corpus.records().size());
    return run.results();
}

std::vector<SessionRecord> search(std::span<const SessionRecord> records, const HistoryQuery& query) {
    return search(SearchCorpus(std::vector<SessionRecord>(records.begin(), records.end()), query.locale), query);
}

std::vector<DayGroup> groupByDay(std::span<const SessionRecord> records, const Calendar& calendar) {
    // The map sorts day starts in ascending order, which is why it is walked backwards below to
    // put the latest day first.
    std::map<double, std::vector<SessionRecord>> days;
    for (const auto& r : records) days[secondsSince1970(calendar.startOfDay(r.lastActivityAt))].push_back(r);
    std::vector<DayGroup> out;
    out.reserve(days.size());
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        std::stable_sort(it->second.begin(), it->second.end(),
                         [](const auto& a, const auto& b) { return a.lastActivityAt > b.lastActivityAt; });
        out.push_back({dateFromSeconds(it->first), std::move(it->second)});
    }
    return out;
}

std::optional<std::string> resumeCommand(const SessionRecord& record) {
    return resumeCommand(record.provider, record.id);
}

std::optional<std::string> resumeCommand(Provider provider, std::string_view rawID) {
    const std::string_view id = text::trimWhitespace(rawID);
    if (id.empty()) return std::nullopt;
    // The identifier comes from a transcript or a file name: inside the
    // quotes a leading "-" would still read as an option to the agent, and a
    // control character (a line feed above all) would end the typed line.
    if (id.front() == '-') return std::nullopt;
    for (std::size_t i = 0; i < id.size();) {
        auto d = text::decodeScalar(id, i);
        // The second range is DEL and the C1 controls. It is tested on decoded scalars because
        // bytes from 0x80 to 0x9F also occur inside ordinary UTF-8 letters.
        if (d.scalar < 0x20 || (d.scalar >= 0x7F && d.scalar <= 0x9F)) return std::nullopt;
        i += d.length;
    }

    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : id) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');

    std::string_view prefix;
    switch (provider) {
        case Provider::claude: prefix = "claude --resume "; break;
        case Provider::codex: prefix = "codex resume "; break;
        case Provider::gemini: prefix = "gemini --resume "; break;
    }
    return std::string(prefix) + quoted;
}

std::vector<std::string> shellWords(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    // Holds the character that opened the quote, so the other kind inside it is ordinary text. An
    // unclosed quote takes in the rest of the line.
    std::optional<std::string_view> quote;
    // Remembers that the word had quotes, so that an empty pair still counts: a '' b gives three
    // words, the middle one empty.
    bool quoted = false;
    for (text::CharacterCursor c(command); !c.atEnd(); c.advance()) {
        const auto ch = c.current();
        if (quote) {
            if (ch == *quote)
                quote.reset();
            else
                word.append(ch);
        } else if (ch == "'" || ch == "\"") {
            quote = ch;
            quoted = true;
        } else if (ch == " " || ch == "\t") {
            if (!word.empty() || quoted) words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is cleared before the next word
            // is collected.
            word.clear();
            quoted = false;
        } else {
            word.append(ch);
        }
    }
    if (!word.empty() || quoted) words.push_back(std::move(word));
    return words;
}

std::optional<std::string> resumeIdentifier(std::string_view inCommand) {
    const auto words = shellWords(inCommand);
    // The bound leaves out the last word, since a marker there has no identifier after it.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const auto& w = words[i];
        // A bare "resume" counts only as a subcommand: "codex resume abc" gives abc, but "resume"
        // as the first word or right after an option is passed over.
        const bool marker = w == "--resume" || w == "-r" || (w == "resume" && i > 0 && !words[i - 1].starts_with("-"));
        if (!marker) continue;
        const auto& next = words[i + 1];
        // The first marker decides: if an empty word or another option follows it, the search ends
        // without trying later markers.
        if (next.empty() || next.starts_with("-")) return std::nullopt;
        return next;
    }
    return std::nullopt;
}

}  // namespace SessionHistory
}  // namespace orvane
