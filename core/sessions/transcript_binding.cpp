/*
 * Finds which transcript file belongs to a session and decodes pieces of it. Folder names narrow
 * the search, through claudeFolderName and matchesClaudeFolder or codexDayFolders. Among the
 * candidates, resumeMatch goes by an id in the file name, while bindingOrder, unambiguousOrder and
 * successorOrder go by birth time; these four pass over the paths in claimed. They return indexes
 * into the candidates they were given, so that list must stay unchanged while the indexes are in
 * use.
 */
#include "core/sessions/transcript_binding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TranscriptBinding {
namespace {

bool isAsciiAlphanumeric(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

double seconds(Date d) { return secondsSince1970(d); }

std::int64_t localDay(Date at, const TimeZone& zone) {
    const double local = seconds(at) + zone.offsetSeconds(at);
    // Floor, not the cast's rounding toward zero, puts a moment before 1970 on the right day: one
    // second before it is day -1, not 0.
    return static_cast<std::int64_t>(std::floor(local / 86400.0));
}

std::string dayFolder(std::int64_t day) {
    const CivilDate civil = civilFromDays(day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld/%02d/%02d", static_cast<long long>(civil.year), civil.month,
                  civil.day);
    return buffer;
}

}  // namespace

// ASCII letters and digits stay and the rest turns to dashes: "/home/a.b" gives "-home-a-b".
// Different paths can share a name, as "/a/b" and "/a-b" do.
std::string claudeFolderName(std::string_view projectPath) {
    std::string name;
    name.reserve(projectPath.size());
    for (std::size_t pos = 0; pos < projectPath.size();) {
        const text::DecodedScalar decoded = text::decodeScalar(projectPath, pos);
        pos += decoded.length;
        if (isAsciiAlphanumeric(decoded.scalar)) {
            name.push_back(static_cast<char>(decoded.scalar));
        } else {
            // The agent works on UTF-16: a character beyond the BMP is two units.
            name.append(decoded.scalar > 0xFFFF ? "--" : "-");
        }
    }
    return name;
}

bool matchesClaudeFolder(std::string_view folderName, std::string_view projectFolderName) {
    if (!needsCwdCheck(projectFolderName)) return folderName == projectFolderName;
    // Long names are compared by their first claudeFolderNameLimit bytes, so projects that share
    // them both match; namesProjectAsCwd can then tell them apart.
    return folderName.size() > claudeFolderNameLimit &&
           folderName.substr(0, claudeFolderNameLimit) == projectFolderName.substr(0, claudeFolderNameLimit);
}

bool namesProjectAsCwd(std::span<const std::string> headLines, std::string_view projectPath) {
    for (const std::string& line : headLines) {
        // The first line with a cwd decides, even when a later line names the project.
        if (auto cwd = CodexTranscript::rawStringValue("cwd", line)) return *cwd == projectPath;
    }
    return false;
}

std::string_view fileStem(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name: ".notes" stays whole, while "a.b.jsonl" gives
    // "a.b".
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

std::optional<std::size_t> resumeMatch(std::span<const Candidate> candidates, const std::set<std::string>& claimed,
                                       std::string_view resumeID) {
    // An empty id names no conversation and must not reach the substring test, where it would fit
    // the first unclaimed file.
    if (resumeID.empty()) return std::nullopt;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (claimed.contains(candidates[i].path)) continue;
        if (text::contains(fileStem(candidates[i].path), resumeID)) return i;
    }
    return std::nullopt;
}

namespace {

// Each kept index must point at a candidate with a birth time, which the callers check first. The
// sort is stable, so files born at the same moment keep the candidates' order.
std::vector<std::size_t> byBirth(std::span<const Candidate> candidates, std::vector<std::size_t> kept) {
    std::ranges::stable_sort(kept, [&](std::size_t a, std::size_t b) { return *candidates[a].born < *candidates[b].born; });
    return kept;
}

}  // namespace

std::vector<std::size_t> bindingOrder(std::span<const Candidate> candidates, const std::set<std::string>& claimed,
                                      Date startedAt) {
    const double threshold = seconds(startedAt) - birthAllowanceSeconds;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (!c.born || claimed.contains(c.path) || seconds(*c.born) < threshold) continue;
        kept.push_back(i);
    }
    return byBirth(candidates, std::move(kept));
}

bool couldOwn(const Contender& contender, const Candidate& candidate) {
    // An id in the file name is enough, whatever the birth time; a contender that binds by id
    // alone claims nothing else.
    if (contender.expectedID && !contender.expectedID->empty() &&
        text::contains(fileStem(candidate.path), *contender.expectedID))
        return true;
    if (contender.bindsByIDOnly || !candidate.born) return false;
    return seconds(*candidate.born) >= seconds(contender.startedAt) - birthAllowanceSeconds;
}

// Drops from bindingOrder's result each file that another contender could own. The session itself
// must not be among the others: unless it binds by id only, its own start time would rule out the
// whole list.
std::vector<std::size_t> unambiguousOrder(std::span<const Candidate> candidates, const std::set<std::string>& claimed,
                                          Date startedAt, std::span<const Contender> others) {
    std::vector<std::size_t> kept = bindingOrder(candidates, claimed, startedAt);
    std::erase_if(kept, [&](std::size_t i) {
        return std::ranges::any_of(others, [&](const Contender& other) { return couldOwn(other, candidates[i]); });
    });
    return kept;
}

std::vector<std::size_t> successorOrder(std::span<const Candidate> candidates, std::string_view boundPath,
                                        const std::set<std::string>& claimed, Date boundModified, Date startedAt,
                                        Date now) {
    const double after = seconds(boundModified) - successorSlackSeconds;
    const double threshold = seconds(startedAt) - birthAllowanceSeconds;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (!c.born || c.path == boundPath || claimed.contains(c.path)) continue;
        const double born = seconds(*c.born);
        // The birth must also fall within the last successorWindowSeconds; a birth after now gives
        // a negative age and passes that test.
        if (born > after && born >= threshold && seconds(now) - born < successorWindowSeconds) kept.push_back(i);
    }
    return byBirth(candidates, std::move(kept));
}

std::vector<std::string> codexDayFolders(Date startedAt, Date now, const TimeZone& zone) {
    // With a start on day 100, a now on day 100 gives folders for 100 and 101, and a now on day
    // 103 adds 103.
    const std::int64_t days[] = {
        localDay(startedAt, zone),
        localDay(startedAt + std::chrono::duration<double>(86400.0), zone),
        localDay(now, zone),
    };
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < std::size(days); ++i) {
        if (std::find(days, days + i, days[i]) != days + i) continue;
        folders.push_back(dayFolder(days[i]));
    }
    return folders;
}

std::optional<std::string> resumeIDFromFileName(SessionKind kind, std::string_view path) {
    const std::string_view stem = fileStem(path);
    switch (kind) {
    case SessionKind::claude:
        return std::string(stem);
    case SessionKind::codex:
        // The id is the last 36 characters of the stem, so a shorter stem has none.
        if (text::characterCount(stem) < 36) return std::nullopt;
        return std::string(text::characterSuffix(stem, 36));
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> geminiResumeID(std::string_view head) {
    const std::size_t newline = head.find('\n');
    return CodexTranscript::rawStringValue("sessionId", head.substr(0, newline));
}

std::string decodeTail(std::string_view bytes, bool startsInsideFile) {
    // A read that begins inside the file can begin inside a character, which has at most three
    // continuation bytes; at the file's start there is nothing cut to skip.
    if (startsInsideFile) {
        std::size_t skip = 0;
        while (skip < 3 && skip < bytes.size() && isContinuation(static_cast<unsigned char>(bytes[skip]))) ++skip;
        bytes.remove_prefix(skip);
    }
    return text::isValidUtf8(bytes) ? std::string(bytes) : text::repairUtf8(bytes);
}

std::string decodeHead(std::string_view bytes) {
    // Walk back over at most three continuation bytes to the last lead byte.
    std::size_t back = 0;
    while (back < 3 && back < bytes.size() &&
           isContinuation(static_cast<unsigned char>(bytes[bytes.size() - 1 - back])))
        ++back;
    if (back < bytes.size()) {
        const std::size_t lead = bytes.size() - 1 - back;
        const std::size_t length = sequenceLength(static_cast<unsigned char>(bytes[lead]));
        // An end of E2 80 has back 1 and length 3, and 2 < 3 cuts it off; E2 80 A6 has back 2, and
        // the whole character stays.
        if (length > 1 && back + 1 < length) bytes = bytes.substr(0, lead);
    }
    return text::isValidUtf8(bytes) ? std::string(bytes) : text::repairUtf8(bytes);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        // Text after the last newline is a line even when empty: "a\nb\n" gives "a", "b" and "". A
        // carriage return stays in its line.
        if (newline == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, newline - start));
        start = newline + 1;
    }
}

}  // namespace orvane::TranscriptBinding
