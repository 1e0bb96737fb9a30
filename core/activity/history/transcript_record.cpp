/*
 * Builds one history record from the first and last lines of a transcript. record runs head and
 * then tail through the provider's line reader into one shared Scan, then settles identifier,
 * title, dates and preview from what was gathered. It gives up as soon as prompts or an identifier
 * are absent. The identifier comes from the scanned lines or the file name, in an order that
 * depends on the provider, and condense shortens both title and preview.
 */
#include "core/activity/history/transcript_record.hpp"

#include <algorithm>
#include <vector>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/history/session_scan.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {
namespace {

// Enough of the newest timestamped lines to see past a few written out of order.
constexpr int kActivityProbes = 8;

// The character must decode to exactly one scalar, so a digit with a combining mark attached is
// refused. The last three ranges admit the fullwidth forms of the digits and of A to F in both
// cases.
bool isHexCharacter(std::string_view ch) {
    auto d = text::decodeScalar(ch, 0);
    if (d.length != ch.size()) return false;
    const char32_t c = d.scalar;
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
}

// "/a/b/" gives "b". The loop leaves at least one character, so "/" comes back as "/" and not as
// an empty name.
std::string_view lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// Lines without a readable time use up no probe. The counter is shared by both passes, so the head
// is consulted only for what the tail left over: three times found in the tail allow five more
// from the head.
std::optional<double> lastActivity(std::span<const std::string> head, std::span<const std::string> tail) {
    std::optional<double> latest;
    int read = 0;
    auto probe = [&](std::span<const std::string> lines) {
        for (auto it = lines.rbegin(); it != lines.rend() && read < kActivityProbes; ++it) {
            if (auto t = lineTime(*it)) {
                latest = latest ? std::max(*latest, *t) : *t;
                ++read;
            }
        }
    };
    probe(tail);
    probe(head);
    return latest;
}

}  // namespace

std::string condense(std::string_view input, std::int64_t limit) {
    std::string collapsed = collapseWhitespace(input);
    // The limit is tested first, so a negative one never reaches the cast to an unsigned type.
    if (limit < 2 || !text::hasMoreCharactersThan(collapsed, static_cast<std::size_t>(limit))) return collapsed;
    // One character is reserved for the ellipsis: a limit of 72 leaves at most 71 characters of
    // text.
    const auto keep = static_cast<std::size_t>(limit - 1);
    std::string_view cut = text::characterPrefix(collapsed, keep);
    std::size_t index = 0;
    std::optional<std::size_t> lastBlankIndex, lastBlankOffset;
    for (text::CharacterCursor c(cut); !c.atEnd(); c.advance(), ++index) {
        if (c.current() == " ") {
            lastBlankIndex = index;
            lastBlankOffset = c.offset();
        }
    }
    // With a limit of 72, a last blank at index 36 or later ends the text there, so no word is
    // left broken; an earlier blank is ignored, as cutting there would lose too much. The
    // comparison needs the character index, but substr needs the offset, which is why both are
    // tracked.
    if (lastBlankIndex && *lastBlankIndex >= static_cast<std::size_t>(limit / 2)) cut = cut.substr(0, *lastBlankOffset);
    std::string out(cut);
    out.append("\u2026");
    return out;
}

bool isNestedGeminiChat(std::string_view path) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // Searching from the back finds the last "chats". "/x/chats/a.json" has one piece after it and
    // is not nested; "/x/chats/s/a.json" has two and is.
    auto chats = std::find(pieces.rbegin(), pieces.rend(), std::string_view("chats"));
    if (chats == pieces.rend()) return false;
    // Pieces after the last "chats".
    return std::distance(pieces.rbegin(), chats) > 1;
}

bool looksLikeUUID(std::string_view s) {
    constexpr std::size_t kLengths[] = {8, 4, 4, 4, 12};
    std::size_t piece = 0, length = 0;
    for (text::CharacterCursor c(s); !c.atEnd(); c.advance()) {
        auto ch = c.current();
        if (ch == "-") {
            // A dash has to close a group of exactly the right length. A fifth dash is refused
            // here, so piece never passes 4 and kLengths is not read beyond its end.
            if (piece >= 4 || length != kLengths[piece]) return false;
            ++piece;
            length = 0;
            continue;
        }
        if (!isHexCharacter(ch)) return false;
        ++length;
        if (length > kLengths[std::min<std::size_t>(piece, 4)]) return false;
    }
    // The last group has no dash after it, so its length is checked here; an empty text also fails
    // here, with piece still at 0.
    return piece == 4 && length == kLengths[4];
}

std::optional<std::string> fileIdentifier(std::string_view path, Provider provider) {
    std::string_view stem = lastPathComponent(path);
    // Only the last extension is removed: "a.b.jsonl" becomes "a.b".
    if (auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
    std::string_view candidate;
    switch (provider) {
        case Provider::claude: candidate = stem; break;
        // 32 digits and four dashes make 36 characters, so whatever the file name puts in front of
        // the identifier is ignored.
        case Provider::codex: candidate = text::characterSuffix(stem, 36); break;
        case Provider::gemini: return std::nullopt;
    }
    if (!looksLikeUUID(candidate)) return std::nullopt;
    return std::string(candidate);
}

// The order of preference differs by provider: Claude takes the file name first and the scanned
// value second, Codex the reverse, and Gemini has only the scanned value.
std::optional<std::string> sessionIdentifier(const std::optional<std::string>& scanned, std::string_view path,
                                             Provider provider) {
    const bool hasScanned = scanned && !scanned->empty();
    switch (provider) {
        case Provider::claude:
            if (auto id = fileIdentifier(path, provider)) return id;
            return hasScanned ? scanned : std::nullopt;
        case Provider::codex:
            // A meta line that names an empty session is trusted over the file name.
            if (scanned) return hasScanned ? scanned : std::nullopt;
            return fileIdentifier(path, provider);
        case Provider::gemini: return hasScanned ? scanned : std::nullopt;
    }
    return std::nullopt;
}

std::optional<SessionRecord> record(std::string_view fromTranscriptAt, std::span<const std::string> head,
                                    std::span<const std::string> tail, Provider provider, Date modifiedAt,
                                    std::int64_t /*byteSize*/, std::optional<std::string> projectPathHint) {
    if (provider == Provider::gemini &&
        (GeminiTranscript::isSubagentTranscript(head) || isNestedGeminiChat(fromTranscriptAt)))
        return std::nullopt;

    Scan scan;
    auto feed = [&](std::span<const std::string> lines) {
        for (const std::string& line : lines) {
            if (line.empty() || line.front() != '{') continue;
            switch (provider) {
                case Provider::claude: absorbClaudeLine(line, scan); break;
                case Provider::codex: absorbCodexLine(line, scan); break;
                case Provider::gemini: absorbGeminiLine(line, scan); break;
            }
        }
    };
    // Head has to go in before tail: the Scan keeps the first distinct prompts it meets and the
    // time of the very first, and the title and start date depend on these.
    feed(head);
    feed(tail);

    std::vector<std::string> prompts = scan.headPrompts;
    prompts.insert(prompts.end(), scan.tailPrompts.begin(), scan.tailPrompts.end());
    if (prompts.empty()) return std::nullopt;
    auto id = sessionIdentifier(scan.sessionID, fromTranscriptAt, provider);
    if (!id) return std::nullopt;

    // The check for empty prompts above guarantees that front() exists when there is no summary
    // title.
    std::string title = condense(scan.summaryTitle ? *scan.summaryTitle : prompts.front(), titleLimit);
    // Session metadata wins over line times, and the file's modification time is used only when
    // neither is available.
    Date last = modifiedAt;
    if (scan.metaUpdatedAt)
        last = dateFromSeconds(*scan.metaUpdatedAt);
    else if (auto seen = lastActivity(head, tail))
        last = dateFromSeconds(*seen);
    // Without a metadata start or a timed first prompt, the conversation is taken to start at its
    // last activity.
    Date start = last;
    if (scan.metaStartedAt)
        start = dateFromSeconds(*scan.metaStartedAt);
    else if (scan.firstPromptAt)
        start = dateFromSeconds(*scan.firstPromptAt);

    std::string joined;
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        if (i > 0) joined.append(" \u00B7 ");
        joined.append(prompts[i]);
    }

    // std::min keeps the start from falling after the last activity when the two come from
    // different sources. The message count is raised to at least the number of prompts kept, and
    // the path hint counts only when the lines named no project.
    return SessionRecord{
        .id = std::move(*id),
        .provider = provider,
        .projectPath = scan.projectPath ? *scan.projectPath : projectPathHint.value_or(""),
        .title = std::move(title),
        .firstPromptAt = std::min(start, last),
        .lastActivityAt = last,
        .messageCount = std::max(static_cast<std::int64_t>(prompts.size()), scan.messages),
        .approximateTokens = scan.tokens,
        .filePath = std::string(fromTranscriptAt),
        .preview = condense(joined, previewLimit),
    };
}

}  // namespace orvane::SessionHistory
