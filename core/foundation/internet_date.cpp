/*
 * Parses an internet date-time from left to right with one shared position that each helper
 * advances on success. Every field is range-checked as it is read, and the first mismatch ends the
 * parse with nothing. The parts are then combined into seconds, corrected by the zone offset and
 * made a Date.
 */
#include "core/foundation/internet_date.hpp"

#include <cstdint>

namespace orvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `n` ASCII digits at `pos`, advancing it.
std::optional<int> digits(std::string_view s, std::size_t& pos, int n) {
    // Relies on pos never passing s.size(), or the unsigned subtraction would wrap.
    if (s.size() - pos < static_cast<std::size_t>(n)) return std::nullopt;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char c = s[pos + static_cast<std::size_t>(i)];
        if (!isDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(n);
    return v;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<Date> parseInternetDate(std::string_view s, FractionalSeconds fraction) {
    std::size_t pos = 0;
    auto year = digits(s, pos, 4);
    if (!year || !expect(s, pos, '-')) return std::nullopt;
    auto month = digits(s, pos, 2);
    if (!month || *month < 1 || *month > 12 || !expect(s, pos, '-')) return std::nullopt;
    auto day = digits(s, pos, 2);
    // The month is already known to be 1 to 12 when daysInMonth is asked, so "2025-02-29" fails
    // here.
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !expect(s, pos, 'T')) return std::nullopt;
    auto hour = digits(s, pos, 2);
    if (!hour || *hour > 23 || !expect(s, pos, ':')) return std::nullopt;
    auto minute = digits(s, pos, 2);
    if (!minute || *minute > 59 || !expect(s, pos, ':')) return std::nullopt;
    auto second = digits(s, pos, 2);
    if (!second || *second > 59) return std::nullopt;

    double frac = 0;
    if (fraction == FractionalSeconds::required) {
        if (!expect(s, pos, '.') || pos >= s.size() || !isDigit(s[pos])) return std::nullopt;
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        for (; pos < s.size() && isDigit(s[pos]); ++pos, scale /= 10) frac += (s[pos] - '0') * scale;
    }

    int offset = 0;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        auto oh = digits(s, pos, 2);
        if (!oh || *oh > 23 || !expect(s, pos, ':')) return std::nullopt;
        auto om = digits(s, pos, 2);
        if (!om || *om > 59) return std::nullopt;
        // Seconds east of UTC: "+02:00" gives 7200 and "-05:30" gives -19800.
        offset = sign * (*oh * 3600 + *om * 60);
    } else {
        // A missing zone ends here, and so does a fraction when fractions are refused, since "."
        // starts no zone.
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    const std::int64_t days = daysFromCivil(*year, *month, *day);
    const double local = static_cast<double>(days) * 86400.0 + *hour * 3600 + *minute * 60 + *second;
    // The offset is subtracted to reach UTC: 14:00:00 at +02:00 becomes 12:00:00.
    return dateFromSeconds(local - offset + frac);
}

}  // namespace orvane
