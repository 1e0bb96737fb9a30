/*
 * Turns a message into a list of characters with their classes, then lets several readers scan
 * that list by index for the moment a limit lifts. resetDate is the full path: it settles the zone
 * first, since three of the readers interpret wall-clock text in it, then takes the first reader
 * that finds a moment, from the most specific form to the loosest. Month-name dates and clock
 * times share clockTime and the separator rules, while relative durations are read from a
 * lower-cased copy. Nothing is kept between calls, and a form that can't be read gives an empty
 * optional, never an error.
 */
#include "core/activity/limits/reset_date.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/foundation/internet_date.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::RateLimitSignals {
namespace {

// One character of the text with the classes the readers test. "numeric"
// (any Unicode numeric type, ½ included) and "digit" (a whole numeric value
// of a single-scalar character) differ on purpose.
struct Ch {
    std::string_view s;
    std::size_t offset = 0;  // byte offset in the text
    bool numeric = false;
    bool letter = false;
    // Set only when `numeric` is; ½ is numeric yet has no value here, so loops that collect digits
    // stop at it.
    std::optional<std::int64_t> digit;
};

class Chars {
public:
    // The characters are views, so the text passed in must outlive this object.
    explicit Chars(std::string_view text) {
        chars_.reserve(text.size());
        for (text::CharacterCursor cur(text); !cur.atEnd(); cur.advance()) {
            Ch c;
            c.s = cur.current();
            c.offset = cur.offset();
            // The classes come from the first scalar alone, so a letter followed by combining
            // marks still counts as a letter.
            const char32_t first = text::decodeScalar(c.s, 0).scalar;
            c.numeric = u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
            c.letter = u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_ALPHABETIC);
            if (c.numeric) c.digit = text::wholeNumberValue(c.s);
            chars_.push_back(c);
        }
    }
    [[nodiscard]] std::size_t size() const { return chars_.size(); }
    // Unchecked, unlike the tests below, which answer false or nothing past the end so that
    // readers can look ahead freely.
    const Ch& operator[](std::size_t i) const { return chars_[i]; }
    [[nodiscard]] bool is(std::size_t i, std::string_view s) const { return i < chars_.size() && chars_[i].s == s; }
    [[nodiscard]] bool numeric(std::size_t i) const { return i < chars_.size() && chars_[i].numeric; }
    [[nodiscard]] bool letter(std::size_t i) const { return i < chars_.size() && chars_[i].letter; }
    [[nodiscard]] std::optional<std::int64_t> digit(std::size_t i) const {
        return i < chars_.size() ? chars_[i].digit : std::nullopt;
    }
    // Characters [from, to) as one string.
    [[nodiscard]] std::string join(std::size_t from, std::size_t to) const {
        std::string out;
        for (std::size_t i = from; i < to && i < chars_.size(); ++i) out.append(chars_[i].s);
        return out;
    }
    // The index of the character starting at `offset`, if one does.
    [[nodiscard]] std::optional<std::size_t> indexAtOffset(std::size_t offset) const {
        // Offsets rise with the index, which is what makes the binary search valid.
        auto it = std::lower_bound(chars_.begin(), chars_.end(), offset,
                                   [](const Ch& c, std::size_t o) { return c.offset < o; });
        // An offset at or past the end of the text maps to size(), a position where every test
        // fails.
        if (it == chars_.end()) return offset >= endOffset() ? std::optional<std::size_t>(chars_.size()) : std::nullopt;
        // The offset falls inside a character, as when a combining mark joins the space that ends
        // an anchor.
        if (it->offset != offset) return std::nullopt;
        return static_cast<std::size_t>(it - chars_.begin());
    }

private:
    [[nodiscard]] std::size_t endOffset() const {
        return chars_.empty() ? 0 : chars_.back().offset + chars_.back().s.size();
    }
    std::vector<Ch> chars_;
};

// The size test keeps out accented letters, which take more than one byte; lower - 32 is the ASCII
// capital.
bool isAsciiLetter(std::string_view s, char lower) {
    return s.size() == 1 && (s[0] == lower || s[0] == lower - 32);
}

// --- building blocks ---------------------------------------------------------

struct ClockTime {
    // 0 to 23 once clockTime has returned it, whatever form the text used.
    int hour;
    int minute;
};

// 1 to maxDigits digits at `pos`, not followed by another numeric character.
std::optional<std::int64_t> readNumber(const Chars& c, std::size_t& pos, int maxDigits) {
    // Works on a copy, so `pos` moves only on success and a caller can try another reading from
    // the same place.
    std::size_t i = pos;
    std::int64_t value = 0;
    int read = 0;
    while (read < maxDigits) {
        auto d = c.digit(i);
        if (!d) break;
        // A character's value may exceed 9, as Ⅻ does, so the sum saturates rather than relying on
        // the digit count to bound it.
        value = saturatingAdd(saturatingMul(value, 10), *d);
        ++i;
        ++read;
    }
    // With maxDigits 2, "2026" is refused rather than read as 20, because another numeric
    // character follows.
    if (read == 0 || c.numeric(i)) return std::nullopt;
    pos = i;
    return value;
}

// Reads one or two hour digits, optional ":mm", spaces and an optional am/pm mark, and yields a
// 24-hour time: "3pm" gives 15:00, "17:30" stays as it is, and a bare "5" gives nothing.
std::optional<ClockTime> clockTime(const Chars& c, std::size_t pos) {
    std::size_t i = pos;
    auto first = c.digit(i);
    if (!first) return std::nullopt;
    std::int64_t hour = *first;
    ++i;
    if (auto second = c.digit(i)) {
        hour = saturatingAdd(saturatingMul(hour, 10), *second);
        ++i;
    }
    // A third numeric character means a longer number, such as a year, and not an hour.
    if (c.numeric(i)) return std::nullopt;

    std::int64_t minute = 0;
    bool hasMinutes = false;
    if (c.is(i, ":")) {
        auto m1 = c.digit(i + 1), m2 = c.digit(i + 2);
        // A colon commits the text to two minute digits, so "3:5pm" is refused instead of falling
        // back to the hour.
        if (!m1 || !m2) return std::nullopt;
        minute = saturatingAdd(saturatingMul(*m1, 10), *m2);
        hasMinutes = true;
        i += 3;
    }
    while (c.is(i, " ")) ++i;

    char suffix = 0;
    // operator[] does no bounds check, so at least two characters must remain before the mark is
    // looked at.
    if (i + 2 <= c.size()) {
        const std::string_view a = c[i].s;
        const bool ap = isAsciiLetter(a, 'a') || isAsciiLetter(a, 'p');
        if (ap && isAsciiLetter(c[i + 1].s, 'm')) {
            // Setting bit 0x20 lower-cases an ASCII letter, leaving 'a' or 'p' for the tests
            // below.
            suffix = static_cast<char>(a[0] | 0x20);
        } else if (ap && i + 4 <= c.size() && c.is(i + 1, ".") && isAsciiLetter(c[i + 2].s, 'm') && c.is(i + 3, ".")) {
            suffix = static_cast<char>(a[0] | 0x20);
        }
    }
    // A lone number could be a count or a day, so it needs minutes or a mark to pass as a time.
    if (!suffix && !hasMinutes) return std::nullopt;
    if (minute > 59) return std::nullopt;
    if (!suffix) {
        if (hour > 23) return std::nullopt;
        return ClockTime{static_cast<int>(hour), static_cast<int>(minute)};
    }
    // On the 12-hour clock 12 is the exception: 12am becomes 0, 12pm stays 12, and 3pm becomes 15.
    if (hour < 1 || hour > 12) return std::nullopt;
    if (suffix == 'p' && hour != 12) hour += 12;
    if (suffix == 'a' && hour == 12) hour = 0;
    return ClockTime{static_cast<int>(hour), static_cast<int>(minute)};
}

// Checks only the shape NNNN-NN-NNT; parseIsoTimestamp judges the ranges later.
bool isIsoDateStart(const Chars& c, std::size_t i) {
    // Keeps a match from starting in the middle of a longer number.
    if (i > 0 && c.numeric(i - 1)) return false;
    for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!c.numeric(i + k)) return false;
    return c.is(i + 4, "-") && c.is(i + 7, "-") && (c.is(i + 10, "T") || c.is(i + 10, "t"));
}

bool isTimestampCharacter(const Ch& ch) {
    if (ch.numeric) return true;
    return std::find(timestampCharacters.begin(), timestampCharacters.end(), ch.s) != timestampCharacters.end();
}

// Fixed-width ASCII digits of s[at, at + n).
std::optional<int> digits(std::string_view s, std::size_t at, std::size_t n) {
    // Too short a string fails here, so callers may ask for columns that don't exist.
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
        v = v * 10 + (s[k] - '0');
    }
    return v;
}

struct LocalDateTime {
    int year, month, day, hour, minute, second;
};

// "YYYY-MM-DDTHH:MM" and, with seconds, ":SS"; `end` is where it stopped.
std::optional<LocalDateTime> readLocalDateTime(std::string_view s, bool withSeconds, std::size_t& end) {
    // The columns are read before the separators are tested: two digits at column 14 prove that s
    // has at least 16 bytes, which keeps the indexing below in range.
    auto y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2), h = digits(s, 11, 2), mi = digits(s, 14, 2);
    if (!y || !mo || !d || !h || !mi) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return std::nullopt;
    int sec = 0;
    end = 16;
    if (withSeconds) {
        auto se = digits(s, 17, 2);
        // Likewise, `se` is tested first because its success proves that s[16] exists.
        if (!se || s[16] != ':') return std::nullopt;
        sec = *se;
        end = 19;
    }
    // The month is checked before daysInMonth is asked about it, and the evaluation order matters
    // here.
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > daysInMonth(*y, *mo)) return std::nullopt;
    if (*h > 23 || *mi > 59 || sec > 59) return std::nullopt;
    return LocalDateTime{*y, *mo, *d, *h, *mi, sec};
}

std::optional<Date> parseIsoTimestamp(std::string_view candidate, const TimeZone& zone) {
    // Lower-case "t" and "z" are allowed in the text, while the readers below compare with
    // capitals.
    std::string s = text::toUpper(candidate);
    // Drops the fraction up to the offset, since the parser is told to refuse one: "10:00:00.123Z"
    // becomes "10:00:00Z".
    if (auto dot = s.find('.'); dot != std::string::npos) {
        auto stop = s.find_first_of("+-Z", dot);
        s.erase(dot, stop == std::string::npos ? std::string::npos : stop - dot);
    }
    // Internet date-time: the offset in the text governs.
    if (auto d = parseInternetDate(s, FractionalSeconds::refused)) return d;
    std::size_t end = 0;
    // Without an offset the wall clock is read in the given zone.
    for (bool withSeconds : {true, false}) {
        // The whole string must be used up; otherwise the pass without seconds would accept
        // "10:00:30" as 10:00.
        if (auto t = readLocalDateTime(s, withSeconds, end); t && end == s.size()) {
            return Calendar(zone).date(t->year, t->month, t->day, t->hour, t->minute, t->second);
        }
    }
    return std::nullopt;
}

// The 16 characters before i, lower-cased, name a reset.
bool hasResetAnchor(const Chars& c, std::size_t i) {
    if (i < 1) return false;
    // Joining before lower-casing lets the anchors match in any case; fewer than 16 characters are
    // used near the start of the text.
    const std::string before = text::toLower(c.join(i >= 16 ? i - 16 : 0, i));
    for (std::string_view anchor : {"at ", "reset", "until ", "back "})
        if (text::contains(before, anchor)) return true;
    return false;
}

// The weekday (1 = Sunday … 7 = Saturday) named by the word that ends just
// before `i`, past spaces, commas and an "at"; `start` is where the word begins.
std::optional<int> weekdayBefore(const Chars& c, std::size_t i, std::size_t& start) {
    // Walks backwards in two steps: first over the separators to the end of the word, then over
    // its letters. `start` is written only when a weekday is found.
    std::size_t end = i;
    while (end > 0) {
        if (c.is(end - 1, " ") || c.is(end - 1, ",") || c.is(end - 1, "@")) {
            --end;
        } else if (end >= 3 && isAsciiLetter(c[end - 2].s, 'a') && isAsciiLetter(c[end - 1].s, 't') &&
                   c.is(end - 3, " ")) {
            // Drops an "at" together with the space before it; requiring that space keeps the tail
            // of "sat" from being taken for the word "at".
            end -= 3;
        } else {
            break;
        }
    }
    std::size_t begin = end;
    while (begin > 0 && c.letter(begin - 1)) --begin;
    if (begin == end) return std::nullopt;
    static constexpr std::string_view kDays[] = {"sunday", "monday", "tuesday", "wednesday",
                                                 "thursday", "friday", "saturday"};
    const std::string word = text::toLower(c.join(begin, end));
    for (int d = 0; d < 7; ++d) {
        // Only the full name or its first three letters match, so "tues" names no day.
        if (word == kDays[d] || word == kDays[d].substr(0, 3)) {
            start = begin;
            return d + 1;
        }
    }
    return std::nullopt;
}

// Forward counterpart of the loop in weekdayBefore. "at" is skipped only with a space after it,
// and an index at the end is returned unchanged.
std::size_t skipSeparators(const Chars& c, std::size_t i) {
    while (i < c.size()) {
        if (c.is(i, " ") || c.is(i, ",") || c.is(i, "@")) {
            ++i;
        } else if (isAsciiLetter(c[i].s, 'a') && i + 1 < c.size() && isAsciiLetter(c[i + 1].s, 't') && c.is(i + 2, " ")) {
            i += 3;
        } else {
            break;
        }
    }
    return i;
}

// The first moment of that local day at hh:mm:00: a time a transition skips
// gives the first moment after the gap, a repeated one its first occurrence.
Date wallClock(const Calendar& cal, const CivilDate& day, int hour, int minute) {
    const Date t = cal.date(day.year, day.month, day.day, hour, minute);
    const DateComponents c = cal.components(t);
    // Reading the moment back shows whether the time exists: if 02:30 comes back as 03:30, it fell
    // into a gap.
    if (c.hour == hour && c.minute == minute && c.day == day.day) return t;
    const Date before = cal.date(day.year, day.month, day.day, hour, minute, 0, WallTime::latter);
    // In a gap the answer is the transition itself; a zone that reports no further transition
    // falls back to t.
    return cal.timeZone().nextTransition(before).value_or(t);
}

// --- readers over prepared characters -----------------------------------------

std::optional<Date> isoDateIn(const Chars& c, const TimeZone& zone) {
    // A date and its "T" take 11 characters, so anything shorter can't match.
    if (c.size() < 11) return std::nullopt;
    std::size_t i = 0;
    while (i + 10 < c.size()) {
        if (!isIsoDateStart(c, i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < c.size() && isTimestampCharacter(c[j])) ++j;
        // The run may have swallowed punctuation of the sentence, so a failed parse is retried
        // with one character less, up to three times: "2026-01-05T10:00:" parses once the last
        // colon is gone.
        std::size_t end = j;
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (auto d = parseIsoTimestamp(c.join(i, end), zone)) return d;
            if (end == i) break;
            const Ch& last = c[end - 1];
            // A digit or a Z belongs to the timestamp itself, and cutting it could turn an
            // unreadable time into a different one.
            if (last.numeric || last.s == "Z" || last.s == "z") break;
            --end;
        }
        // Resumes after the whole run, so an unreadable timestamp isn't tried again from its
        // middle.
        i = j;
    }
    return std::nullopt;
}

std::optional<Date> epochDateIn(const Chars& c, Date now) {
    std::size_t i = 0;
    while (i < c.size()) {
        if (!c.numeric(i)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        double value = 0;
        // Collects the whole run before judging it, so that `length` counts all its digits and a
        // long number is never split into a 10-digit part.
        while (auto d = c.digit(i)) {
            value = value * 10 + static_cast<double>(*d);
            ++i;
        }
        if (i == start) {  // numeric without a digit value, such as ½
            ++i;
            continue;
        }
        // Behind "-", ":" or "." the digits are a piece of something longer, such as a date or a
        // decimal. `i` is already past them, so the scan still advances.
        if (start > 0 && (c.is(start - 1, "-") || c.is(start - 1, ":") || c.is(start - 1, "."))) continue;
        const std::size_t length = i - start;
        std::optional<double> seconds;
        // The digit count picks the unit: 1767225600 is taken as seconds, and 1767225600000 as
        // milliseconds that give the same moment.
        if (length == 10) seconds = value;
        if (length == 13) seconds = value / 1000;
        // Nearness to now separates a timestamp from an identifier that happens to have 10 or 13
        // digits.
        if (seconds && std::fabs(secondsSince1970(now) - *seconds) <= epochWindow) return dateFromSeconds(*seconds);
    }
    return std::nullopt;
}

std::optional<Date> monthDayFromWord(const Chars& c, std::size_t wordStart, std::size_t wordEnd, Date now,
                                     const Calendar& cal) {
    const std::string word = text::toLower(c.join(wordStart, wordEnd));
    // From "jan" to "september", the longest month name. Within these lengths a prefix is enough,
    // so "sept" works, and an ordinary word such as "market" is stopped only by the day and time
    // required after it.
    const std::size_t length = text::characterCount(word);
    if (length < 3 || length > 9) return std::nullopt;
    int month = 0;
    for (std::size_t m = 0; m < monthPrefixes.size(); ++m)
        if (text::startsWith(word, monthPrefixes[m])) month = static_cast<int>(m) + 1;
    if (month == 0) return std::nullopt;

    std::size_t pos = skipSeparators(c, wordEnd);
    auto day = readNumber(c, pos, 2);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    // Remembered because the next number may be the hour and not a year.
    const std::size_t afterDay = pos;
    pos = skipSeparators(c, pos);
    std::optional<std::int64_t> year = readNumber(c, pos, 4);
    // In "Jan 5 10:00" readNumber takes 10 as a year candidate and moves `pos`; being out of
    // range, it is discarded and `pos` goes back so that clockTime can read 10:00.
    if (!year || *year < 2000 || *year > 2100) {
        year.reset();
        pos = afterDay;
    }
    pos = skipSeparators(c, pos);
    auto time = clockTime(c, pos);
    if (!time) return std::nullopt;

    // A day past the month's end is no date rather than one in the next month.
    auto form = [&](std::int64_t y) -> std::optional<Date> {
        if (*day > daysInMonth(y, month)) return std::nullopt;
        return cal.date(y, month, *day, time->hour, time->minute);
    };
    // A year written in the text is final, even when the date lies before now.
    if (year) return form(*year);
    const std::int64_t thisYear = cal.components(now).year;
    auto date = form(thisYear);
    if (!date) return std::nullopt;
    // Without a year the next occurrence is meant: "Jan 5 10:00" read in December falls in January
    // of the following year.
    if (*date < now) return form(thisYear + 1);
    return date;
}

std::optional<Date> monthDayDateIn(const Chars& c, Date now, const Calendar& cal) {
    std::size_t i = 0;
    while (i < c.size()) {
        // Tries a word only from its first letter, so the "may" in "dismay" is never taken for a
        // month.
        if (!c.letter(i) || (i > 0 && c.letter(i - 1))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (c.letter(j)) ++j;
        if (auto d = monthDayFromWord(c, i, j, now, cal)) return d;
        i = j;
    }
    return std::nullopt;
}

// The duration read from `pos` on, or nothing when it names none in range.
std::optional<double> durationAt(const Chars& c, std::size_t pos) {
    // Adds up number and unit pairs: "2 hours 30 minutes" gives 7200 + 1800 = 9000 seconds. The
    // text must be lower-cased already, because "and" and the units are compared exactly.
    double total = 0;
    bool found = false;
    std::size_t i = pos;
    while (true) {
        while (c.is(i, " ") || c.is(i, ",")) ++i;
        if (c.is(i, "a") && c.is(i + 1, "n") && c.is(i + 2, "d") && c.is(i + 3, " ")) {
            if (i + 4 >= c.size()) break;
            i += 4;
            continue;
        }
        if (!c.numeric(i)) break;
        double number = 0;
        while (auto d = c.digit(i)) {
            number = number * 10 + static_cast<double>(*d);
            ++i;
        }
        // The point counts as a decimal only before another numeric character, so the full stop of
        // a sentence is left alone; "1.5h" gives 1.5 * 3600 = 5400.
        if (c.is(i, ".") && c.numeric(i + 1)) {
            ++i;
            double scale = 0.1;
            while (auto d = c.digit(i)) {
                number += static_cast<double>(*d) * scale;
                scale /= 10;
                ++i;
            }
        }
        while (c.is(i, " ")) ++i;
        std::size_t unitEnd = i;
        while (c.letter(unitEnd)) ++unitEnd;
        auto unit = unitSeconds(c.join(i, unitEnd));
        // A number without a known unit ends the reading but keeps what was summed: "2 hours 5
        // tries" still gives 7200.
        if (!unit) break;
        i = unitEnd;
        total += number * *unit;
        found = true;
        if (i >= c.size()) break;
    }
    // Zero and anything above 30 days count as no duration, which lets relativeDate go on to its
    // next anchor.
    if (found && total > 0 && total <= maxRelativeDuration) return total;
    return std::nullopt;
}

std::optional<Date> clockDateIn(const Chars& c, Date now, const Calendar& cal) {
    // Starts at 1 because a reset word has to come before the time.
    for (std::size_t i = 1; i < c.size(); ++i) {
        // Considers only the first character of a number, and not the minutes behind a colon.
        if (!c.numeric(i) || c.numeric(i - 1) || c.is(i - 1, ":")) continue;
        std::size_t weekdayStart = 0;
        const std::optional<int> weekday = weekdayBefore(c, i, weekdayStart);
        // A weekday may push the anchor word out of reach ("resets Wednesday 9am").
        if (!hasResetAnchor(c, i) && !(weekday && hasResetAnchor(c, weekdayStart))) continue;
        auto time = clockTime(c, i);
        if (!time) continue;

        // Days are counted in the calendar's zone, so "today" may differ from the day in the
        // user's own zone.
        const std::int64_t today = cal.localDayNumber(now);
        // Starts with today, in case the time is still ahead. On a Wednesday at 10:00, "Wed 9am"
        // has passed for k = 0, so k = 7 gives next week's.
        for (std::int64_t k = 0; k <= 8; ++k) {
            const std::int64_t dayNumber = today + k;
            if (weekday && weekdayFromDays(dayNumber) != *weekday) continue;
            const Date t = wallClock(cal, civilFromDays(dayNumber), time->hour, time->minute);
            if (t > now) return t;
        }
        // The first anchored time settles the answer; later ones in the text aren't tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// A signed offset ("+2", "-05:00", "+0530") at the start of `s`, in seconds;
// `end` is where it stopped.
std::optional<int> readOffset(std::string_view s, std::size_t& end) {
    if (s.empty() || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    auto isDigit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    std::size_t i = 1, hourDigits = 0;
    while (hourDigits < 2 && isDigit(i + hourDigits)) ++hourDigits;
    if (hourDigits == 0) return std::nullopt;
    // The optional can be dereferenced because isDigit has just confirmed these bytes.
    const int hours = *digits(s, i, hourDigits);
    i += hourDigits;
    int minutes = 0;
    if (i < s.size() && s[i] == ':' && isDigit(i + 1) && isDigit(i + 2)) {
        minutes = *digits(s, i + 1, 2);
        i += 3;
    } else if (hourDigits == 2 && isDigit(i) && isDigit(i + 1)) {
        // Minutes without a colon need two hour digits before them: "+0530" is 5 h 30 min, or
        // 19800 seconds, while "+530" is refused by the leftover digit below.
        minutes = *digits(s, i, 2);
        i += 2;
    }
    if (isDigit(i) || hours > 14 || minutes > 59) return std::nullopt;
    end = i;
    // The sign covers the minutes too, so "-05:30" is -19800.
    return (s[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

// A parenthesised candidate of the form UTC+2 or GMT-05:00, read whole.
std::optional<TimeZone> offsetCandidate(std::string_view candidate) {
    // Three letters, a sign and one digit are the least that can match.
    if (candidate.size() < 5) return std::nullopt;
    const std::string head = text::toUpper(candidate.substr(0, 3));
    if (head != "UTC" && head != "GMT") return std::nullopt;
    std::size_t end = 0;
    auto offset = readOffset(candidate.substr(3), end);
    // `end` counts from after the three letters, hence the - 3; trailing text makes the candidate
    // invalid.
    if (!offset || end != candidate.size() - 3) return std::nullopt;
    return TimeZone::fixedOffset(*offset);
}

// Goes through the parenthesised groups first and looks for a bare UTC or GMT only when none of
// them names a zone, so "(Europe/Paris)" wins over a "UTC" elsewhere in the text.
std::optional<TimeZone> timeZoneIn(const Chars& c, std::string_view text) {
    std::size_t i = 0;
    while (i < c.size()) {
        if (!c.is(i, "(")) {
            ++i;
            continue;
        }
        std::size_t close = i + 1;
        while (close < c.size() && !c.is(close, ")")) ++close;
        // An unclosed parenthesis ends this search, but the bare words below are still tried.
        if (close >= c.size()) break;
        std::size_t b = i + 1, e = close;
        auto blank = [&](std::size_t k) { return text::isBlank(text::decodeScalar(c[k].s, 0).scalar); };
        while (b < e && blank(b)) ++b;
        while (e > b && blank(e - 1)) --e;
        const std::string candidate = c.join(b, e);
        if (auto z = TimeZone::fromDatabaseIdentifier(candidate)) return z;
        if (auto z = offsetCandidate(candidate)) return z;
        // The short length limits abbreviation lookup to at most five characters, and it comes
        // last, after the exact identifier and the UTC/GMT offset form.
        if (e - b < 6) {
            if (auto z = TimeZone::fromAbbreviation(text::toUpper(candidate))) return z;
        }
        i = close + 1;
    }
    // The added leading space lets the word match at the very start of the text, while the space
    // in the pattern keeps it from matching inside another word.
    const std::string padded = " " + text::toUpper(text) + " ";
    for (std::string_view word : {" UTC", " GMT"}) {
        if (auto at = padded.find(word); at != std::string::npos) {
            // The offset that follows the word counts; without one it is UTC itself.
            std::size_t end = 0;
            return TimeZone::fixedOffset(readOffset(std::string_view(padded).substr(at + word.size()), end).value_or(0));
        }
    }
    return std::nullopt;
}

}  // namespace

// Exact, case-sensitive match: callers pass lower-case text, and an unlisted unit such as "weeks"
// gives nothing.
std::optional<double> unitSeconds(std::string_view unit) {
    struct Unit { std::string_view word; double seconds; };
    static constexpr Unit kUnits[] = {
        {"s", 1},     {"sec", 1},   {"secs", 1},    {"second", 1},    {"seconds", 1},
        {"m", 60},    {"min", 60},  {"mins", 60},   {"minute", 60},   {"minutes", 60},
        {"h", 3600},  {"hr", 3600}, {"hrs", 3600},  {"hour", 3600},   {"hours", 3600},
        {"d", 86400}, {"day", 86400}, {"days", 86400},
    };
    for (const Unit& u : kUnits)
        if (u.word == unit) return u.seconds;
    return std::nullopt;
}

std::optional<TimeZone> timeZone(std::string_view text) { return timeZoneIn(Chars(text), text); }

std::optional<Date> isoDate(std::string_view text, const TimeZone& zone) { return isoDateIn(Chars(text), zone); }

std::optional<Date> epochDate(std::string_view text, Date now) { return epochDateIn(Chars(text), now); }

std::optional<Date> monthDayDate(std::string_view text, Date now, const Calendar& calendar) {
    return monthDayDateIn(Chars(text), now, calendar);
}

std::optional<Date> relativeDate(std::string_view text, Date now) {
    // Must be a named variable that lives as long as `c`, which holds views into it. The byte
    // offsets found below refer to this copy too, not to `text`.
    const std::string lower = text::toLower(text);
    const Chars c(lower);
    // Every anchor in the order it ends, so that "wait a moment; try again in
    // 30 seconds" still reads the later phrase.
    std::vector<std::size_t> starts;
    for (std::string_view anchor : relativeAnchors) {
        for (std::size_t at = lower.find(anchor); at != std::string::npos; at = lower.find(anchor, at + 1)) {
            // Records where the duration should begin, right after the anchor, as a byte offset.
            starts.push_back(at + anchor.size());
        }
    }
    // The search above goes anchor by anchor, so the offsets need sorting to follow the order of
    // the text.
    std::sort(starts.begin(), starts.end());
    for (std::size_t offset : starts) {
        auto index = c.indexAtOffset(offset);
        // The anchor ended inside a character, so no duration can start there.
        if (!index) continue;
        if (auto seconds = durationAt(c, *index)) return now + std::chrono::duration<double>(*seconds);
    }
    return std::nullopt;
}

std::optional<Date> clockDate(std::string_view text, Date now, const Calendar& calendar) {
    return clockDateIn(Chars(text), now, calendar);
}

std::optional<Date> resetDate(std::string_view text, Date now, const Calendar& calendar, const TimeZone& zone) {
    const Chars c(text);
    // A zone in the text overrides the argument: "resets 3pm (UTC)" means 15:00 UTC wherever the
    // user is.
    const TimeZone textZone = timeZoneIn(c, text).value_or(zone);
    // Only the first weekday is taken from the caller's calendar; its zone is replaced.
    const Calendar cal(textZone, calendar.firstWeekday());
    // The order matters because looser readers also match parts of stricter forms: in "resets Jan
    // 5 at 10:00" the clock reader alone would find the next 10:00 and lose the date.
    if (auto d = isoDateIn(c, textZone)) return d;
    if (auto d = epochDateIn(c, now)) return d;
    if (auto d = monthDayDateIn(c, now, cal)) return d;
    // Gets the raw text because it prepares its own lower-cased characters.
    if (auto d = relativeDate(text, now)) return d;
    return clockDateIn(c, now, cal);
}

}  // namespace orvane::RateLimitSignals
