/*
 * Turns a line of a Claude transcript into feed entries in a FeedState. readClaudeLine drops
 * unwanted lines by a text search, decodes the rest and hands the content to the reader for its
 * role; a line that does not decode goes to readClaudeRawLine, which works on the raw text. A tool
 * call is entered under its own id, the same id that a failed result on a later line passes to
 * markFailed.
 */
#include "core/activity/feed/claude_feed_reader.hpp"

#include <vector>

#include "core/activity/trace/claude_trace_reader.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TranscriptFeed {
namespace {

constexpr std::size_t kCommandLimit = 96;

bool startsWithCharacter(std::string_view text, std::string_view character) {
    return text::characterAt(text, 0) == character;
}

// Nothing means that the content is absent or not an array; an empty array gives an empty list.
std::optional<std::vector<json::Object>> contentBlocks(const std::optional<json::Element>& content) {
    if (!content) return std::nullopt;
    auto array = json::asArray(*content);
    if (!array) return std::nullopt;
    return json::onlyObjects(*array);
}

// A block without a type matches no name, since an empty optional never equals a value.
bool isBlock(const json::Object& block, std::string_view type) { return json::string(block, "type") == type; }

void readAssistant(const std::optional<json::Element>& content, std::optional<std::string_view> uuid,
                   std::optional<Date> at, FeedState& state) {
    if (!content) return;
    if (auto s = json::asString(*content)) {
        if (auto text = clip(*s)) append(Entry{nextID(uuid, 0, state), Role::assistant, std::move(*text), {}, {}, at}, state);
        return;
    }
    auto blocks = contentBlocks(content);
    if (!blocks) return;
    // The position goes into nextID, so two texts of one message get different parts: text,
    // tool_use, text gives 0 and 2.
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const json::Object& block = (*blocks)[i];
        auto type = json::string(block, "type");
        if (type == "text") {
            if (auto text = clip(json::string(block, "text").value_or("")))
                append(Entry{nextID(uuid, i, state), Role::assistant, std::move(*text), {}, {}, at}, state);
        } else if (type == "tool_use") {
            auto id = json::string(block, "id");
            auto name = json::string(block, "name");
            // Without an id no result could be matched to the call, and without a name there is
            // nothing to show.
            if (!id || !name) continue;
            append(Entry{std::string(*id), Role::tool, {}, std::string(*name),
                         ToolTrace::inputTarget(json::object(block, "input"), ToolTrace::claudeTargetKeys), at},
                   state);
        }
    }
}

// True when the text made an entry.
bool readUserText(std::string_view text, std::optional<std::string_view> uuid, std::size_t part,
                  std::optional<Date> at, FeedState& state) {
    const std::string_view t = dropLeadingWhitespace(text);
    // Has to come before the check for "<" below, because a command also starts with a tag and
    // would be turned away there.
    if (auto command = claudeCommandText(t)) {
        append(Entry{nextID(uuid, part, state), Role::notice, std::move(*command), {}, {}, at}, state);
        return true;
    }
    // Tags, bracketed system texts and the caveat before local commands are
    // no prompts.
    if (t.empty() || startsWithCharacter(t, "<") || startsWithCharacter(t, "[") || text::startsWith(t, "Caveat:"))
        return false;
    auto clipped = clip(t);
    // Reporting false lets readUser try the next text block.
    if (!clipped) return false;
    append(Entry{nextID(uuid, part, state), Role::user, std::move(*clipped), {}, {}, at}, state);
    return true;
}

void readUser(const std::optional<json::Element>& content, std::optional<std::string_view> uuid,
              std::optional<Date> at, FeedState& state) {
    if (!content) return;
    if (auto s = json::asString(*content)) {
        readUserText(*s, uuid, 0, at, state);
        return;
    }
    auto blocks = contentBlocks(content);
    if (!blocks) return;
    bool holdsResults = false;
    for (const json::Object& block : *blocks) holdsResults = holdsResults || isBlock(block, "tool_result");
    // One tool_result makes the whole line a line of results: text blocks beside it do not become
    // prompts.
    if (holdsResults) {
        for (const json::Object& block : *blocks) {
            if (!isBlock(block, "tool_result")) continue;
            auto callId = json::string(block, "tool_use_id");
            // Only failures are passed on; a result without a true is_error changes nothing in the
            // feed.
            if (callId && json::isTrue(block, "is_error"))
                markFailed(*callId, claudeResultText(json::member(block, "content")), state);
        }
        return;
    }
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const json::Object& block = (*blocks)[i];
        if (!isBlock(block, "text")) continue;
        // The first text that makes an entry ends the line. If block 0 starts with "<" and block 1
        // is a prompt, the entry gets part 1 and a third text is not read.
        if (readUserText(json::string(block, "text").value_or(""), uuid, i, at, state)) return;
    }
}

}  // namespace

void readClaudeLine(std::string_view line, FeedState& state, json::Parser& parser) {
    const LineWindows windows = lineWindows(line);
    // A search before the costly decoding. It knows only the spelling without spaces, and a match
    // may come from a nested object, so the decoded type is checked again at the end.
    if (!windowsContain(windows, "\"type\":\"assistant\"") && !windowsContain(windows, "\"type\":\"user\"")) return;
    if (windowsContain(windows, "\"isSidechain\":true") || windowsContain(windows, "\"isMeta\":true")) return;

    auto top = decodeLine(line, parser);
    // The raw reader does not look for sidechain or meta lines itself; it relies on the search
    // above having dropped them.
    if (!top) {
        readClaudeRawLine(line, state);
        return;
    }
    // Decided again on the decoded fields, which also catches a spelling the search misses, such
    // as a space after the colon.
    if (json::isTrue(*top, "isSidechain") || json::isTrue(*top, "isMeta")) return;
    auto message = json::object(*top, "message");
    if (!message) return;

    const std::optional<Date> at = date(json::member(*top, "timestamp"));
    const std::optional<std::string_view> uuid = json::string(*top, "uuid");
    const std::optional<json::Element> content = json::member(*message, "content");

    // Comes before the type check, or a summary stored as a user line would be read as a prompt.
    if (json::isTrue(*top, "isCompactSummary")) {
        if (auto text = clip(claudeSummaryText(content).value_or("")))
            append(Entry{nextID(uuid, 0, state), Role::notice, std::move(*text), {}, {}, at}, state);
        return;
    }
    auto type = json::string(*top, "type");
    if (type == "assistant") readAssistant(content, uuid, at, state);
    else if (type == "user") readUser(content, uuid, at, state);
}

void readClaudeRawLine(std::string_view line, FeedState& state) {
    const std::string_view head = ToolTrace::headWindow(line);
    const std::optional<Date> at = lineDate(line);

    if (text::contains(head, "\"type\":\"tool_use\"")) {
        auto call = ToolTrace::rawClaudeToolUse(head);
        if (!call) return;
        append(Entry{std::move(call->id), Role::tool, {}, std::move(call->name), std::move(call->target), at}, state);
        return;
    }
    if (!text::contains(head, "\"tool_result\"")) return;
    const std::string_view tail = ToolTrace::tailWindow(line);
    constexpr std::string_view kErrorMarker = "\"is_error\":true";
    // The flag may stand before or after a long output, so both ends of the line are searched; the
    // id below is looked up the same way, head first.
    if (!text::contains(head, kErrorMarker) && !text::contains(tail, kErrorMarker)) return;
    auto callId = rawStringField("tool_use_id", head, ToolTrace::rawIdentifierLimit);
    if (!callId) callId = rawStringField("tool_use_id", tail, ToolTrace::rawIdentifierLimit);
    // The output was not decoded, so the call is marked without an error text.
    if (callId) markFailed(*callId, std::nullopt, state);
}

// Gives the command's name and, if there are any, its arguments after a space: /model with opus
// becomes "/model opus". The limit applies to each of the two, so the joined text can be longer
// than either.
std::optional<std::string> claudeCommandText(std::string_view text) {
    constexpr std::string_view kOpen = "<command-name>";
    constexpr std::string_view kClose = "</command-name>";
    constexpr std::string_view kArgsOpen = "<command-args>";
    constexpr std::string_view kArgsClose = "</command-args>";
    if (!text::startsWith(text, kOpen)) return std::nullopt;
    const std::string_view rest = text.substr(kOpen.size());
    const std::size_t close = rest.find(kClose);
    if (close == std::string_view::npos) return std::nullopt;
    std::string name = snippet(rest.substr(0, close), kCommandLimit);
    if (name.empty()) return std::nullopt;

    const std::size_t argsOpen = rest.find(kArgsOpen);
    if (argsOpen == std::string_view::npos) return name;
    const std::size_t argsStart = argsOpen + kArgsOpen.size();
    const std::size_t argsClose = rest.find(kArgsClose);
    // A closing tag ahead of the opening one would make the unsigned length below wrap round, so
    // the name is returned alone.
    if (argsClose == std::string_view::npos || argsClose < argsStart) return name;
    const std::string args = snippet(rest.substr(argsStart, argsClose - argsStart), kCommandLimit);
    if (args.empty()) return name;
    return name + " " + args;
}

std::optional<std::string> claudeResultText(const std::optional<json::Element>& content) {
    if (!content) return std::nullopt;
    if (auto s = json::asString(*content)) return clip(*s);
    auto blocks = contentBlocks(content);
    if (!blocks) return std::nullopt;
    // Takes the first block whose text survives clip, whatever its type, so empty blocks are
    // passed over.
    for (const json::Object& block : *blocks) {
        if (auto text = clip(json::string(block, "text").value_or(""))) return text;
    }
    return std::nullopt;
}

std::optional<std::string_view> claudeSummaryText(const std::optional<json::Element>& content) {
    if (!content) return std::nullopt;
    if (auto s = json::asString(*content)) return s;
    auto blocks = contentBlocks(content);
    if (!blocks) return std::nullopt;
    for (const json::Object& block : *blocks) {
        // Stops at the first text block, even if its text is missing or empty; the caller clips
        // the result.
        if (isBlock(block, "text")) return json::string(block, "text");
    }
    return std::nullopt;
}

}  // namespace orvane::TranscriptFeed
