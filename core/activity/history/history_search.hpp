// Filtering, free-text search, grouping by day and resume commands over the
// history's records. Matching folds case, diacritics and width, so Café, cafe
// and ＣＡＦＥ are the same word; a record's texts are folded once in a
// SearchCorpus and reused for every query typed against it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/history/history_provider.hpp"
#include "core/activity/history/session_record.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct HistoryQuery {
    std::string text;
    std::optional<SessionHistory::Provider> provider;
    // Compared exactly with the record's projectPath.
    std::optional<std::string> projectPath;
    // Both bounds inclusive, on the record's last activity.
    std::optional<Date> from;
    std::optional<Date> to;
    // ICU identifier of the locale texts are folded under ("en_US", "tr").
    std::string locale;

    [[nodiscard]] bool passesFilters(const SessionRecord& record) const;

    bool operator==(const HistoryQuery&) const = default;
};

namespace SessionHistory {

// Text folded for matching under a locale's rules.
[[nodiscard]] std::string foldForSearch(std::string_view text, std::string_view locale);

// Records with their title, project and preview texts folded, built once
// whenever the records change.
class SearchCorpus {
public:
    SearchCorpus(std::vector<SessionRecord> records, std::string_view locale);

    [[nodiscard]] const std::vector<SessionRecord>& records() const { return records_; }

    struct Folded {
        std::string title;
        // The project's name, a blank, its path.
        std::string project;
        std::string preview;
    };
    [[nodiscard]] const std::vector<Folded>& folded() const { return folded_; }
    [[nodiscard]] bool foldsLike(std::string_view locale) const;

private:
    std::vector<SessionRecord> records_;
    std::vector<Folded> folded_;
    bool turkic_;
};

// A search done in slices, so that a keystroke answers at once and the rest
// of a large corpus follows: each advance scores the next records, and the
// results so far are in search order. The corpus must outlive the run and
// fold like the query.
class SearchRun {
public:
    SearchRun(const SearchCorpus& corpus, HistoryQuery query);
    // Scores up to `count` more records; true once every record was scored.
    bool advance(std::size_t count);
    [[nodiscard]] bool finished() const { return next_ >= corpus_->records().size(); }
    [[nodiscard]] std::size_t found() const { return hits_.size(); }
    [[nodiscard]] std::vector<SessionRecord> results() const;

private:
    const SearchCorpus* corpus_;
    HistoryQuery query_;
    std::string folded_;
    // Offsets into folded_: the trimmed phrase and its words.
    std::pair<std::size_t, std::size_t> phrase_;
    std::vector<std::pair<std::size_t, std::size_t>> tokens_;
    std::size_t next_ = 0;
    std::vector<std::pair<std::size_t, std::int64_t>> hits_;
};

// The records that pass the filters and hold every word of the text, best
// score first, then latest activity, then identifier.
[[nodiscard]] std::vector<SessionRecord> search(const SearchCorpus& corpus, const HistoryQuery& query);
// The same, folding the records on the way.
[[nodiscard]] std::vector<SessionRecord> search(std::span<const SessionRecord> records, const HistoryQuery& query);

struct DayGroup {
    // The first moment of the day in the calendar's zone.
    Date day;
    // Latest first.
    std::vector<SessionRecord> records;
    bool operator==(const DayGroup&) const = default;
};

// Latest day first; only days that have records.
[[nodiscard]] std::vector<DayGroup> groupByDay(std::span<const SessionRecord> records, const Calendar& calendar);

// The shell command that resumes the session, with the identifier in single
// quotes; nothing for a blank identifier, or one the agent could take for an
// option or that would cut the line.
[[nodiscard]] std::optional<std::string> resumeCommand(const SessionRecord& record);
// The same for any agent's conversation identifier; the state file saves a
// live session's resume command through it.
[[nodiscard]] std::optional<std::string> resumeCommand(Provider provider, std::string_view id);

// The session identifier after "--resume", "-r" or a "resume" subcommand.
[[nodiscard]] std::optional<std::string> resumeIdentifier(std::string_view inCommand);

// A command line split into words: single and double quotes group, no escapes.
[[nodiscard]] std::vector<std::string> shellWords(std::string_view command);

}  // namespace SessionHistory
}  // namespace orvane
