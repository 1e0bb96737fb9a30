/*
 * Gathers candidates for a transcript's title one line at a time and picks one of them on request.
 * absorbTitle filters out lines that cannot help, runs the provider's reader on the rest with a
 * fresh Scan, and moves what it found into the caller's TitleScan. resolved chooses among the
 * candidates, and toJson and fromJson let the state continue in a later scan.
 */
#include "core/activity/history/title_scan.hpp"

#include "core/activity/history/history_readers.hpp"
#include "core/activity/history/session_scan.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {
namespace {

// Lines accepted here bypass the probe limit in absorbTitle, so a title written late in a long
// file is still found. The Claude test needs "type" as the very first key with no blanks, while
// the Gemini test accepts the key anywhere in the head.
bool isTitleLine(std::string_view line, Provider provider) {
    switch (provider) {
        case Provider::claude: return text::startsWith(line, "{\"type\":\"ai-title\"");
        case Provider::gemini: return text::contains(lineHead(line), "\"summary\":");
        case Provider::codex: return false;
    }
    return false;
}

// Whether the reader can take anything for the title from a line that is
// not a title line: only a prompt can be, and the readers (and the
// sub-agent prompt) test for one in the head before anything else.
bool mayHoldPrompt(std::string_view line, Provider provider) {
    switch (provider) {
        case Provider::claude: return claudePromptHead(lineHead(line));
        case Provider::codex: return codexPromptHead(lineHead(line));
        case Provider::gemini: return true;  // its metadata lines may name a summary anywhere
    }
    return true;
}

}  // namespace

std::optional<std::string> claudeSidechainPrompt(std::string_view line) {
    const auto head = lineHead(line);
    // Both tests read only the head of the line, and a line that fails either one is never parsed.
    if (!text::contains(head, "\"isSidechain\":true") || !claudePromptHead(head)) return std::nullopt;
    auto o = lineParser().parseObjectLine(line);
    if (!o) return std::nullopt;
    // A tool result or a meta entry can pass the head test, so the parsed object is checked before
    // its text counts as a prompt.
    if (json::member(*o, "toolUseResult") || json::isTrue(*o, "isMeta")) return std::nullopt;
    auto text = claudePromptText(*o);
    if (!text) return std::nullopt;
    return cleanPrompt(*text);
}

void absorbTitle(std::string_view line, Provider provider, TitleScan& title) {
    if (line.empty() || line.front() != '{') return;
    if (!isTitleLine(line, provider)) {
        // Once a first prompt is known or the limit is reached, only title lines are still read.
        // The probe is counted before mayHoldPrompt runs, so lines it rejects use up the limit
        // too.
        if (title.firstPrompt || title.probes >= titleProbeLimit) return;
        title.probes = saturatingAdd(title.probes, 1);
        if (!mayHoldPrompt(line, provider)) return;
    }
    Scan scan;
    switch (provider) {
        case Provider::claude: absorbClaudeLine(line, scan); break;
        case Provider::codex: absorbCodexLine(line, scan); break;
        case Provider::gemini: absorbGeminiLine(line, scan); break;
    }
    // A later summary replaces an earlier one, whereas the two prompt candidates keep the first
    // value found.
    if (scan.summaryTitle) title.summary = std::move(scan.summaryTitle);
    if (!title.firstPrompt && !scan.headPrompts.empty()) title.firstPrompt = scan.headPrompts.front();
    if (provider == Provider::claude && !title.sidechainPrompt) title.sidechainPrompt = claudeSidechainPrompt(line);
}

std::optional<std::string> TitleScan::resolved() const {
    // The choice is made once: if the preferred candidate is set but condenses to nothing, there
    // is no title, and the next candidate is not tried.
    const auto& candidate = summary ? summary : firstPrompt ? firstPrompt : sidechainPrompt;
    if (!candidate) return std::nullopt;
    auto out = condense(*candidate, titleLimit);
    if (out.empty()) return std::nullopt;
    return out;
}

nlohmann::json TitleScan::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    if (summary) out["summary"] = *summary;
    if (firstPrompt) out["firstPrompt"] = *firstPrompt;
    if (sidechainPrompt) out["sidechainPrompt"] = *sidechainPrompt;
    out["probes"] = probes;
    return out;
}

std::optional<TitleScan> TitleScan::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto probes = json::integer(*o, "probes");
    if (!probes) return std::nullopt;
    TitleScan out;
    if (!json::readOptional(*o, "summary", out.summary, json::asString) ||
        !json::readOptional(*o, "firstPrompt", out.firstPrompt, json::asString) ||
        !json::readOptional(*o, "sidechainPrompt", out.sidechainPrompt, json::asString))
        return std::nullopt;
    // Carrying the count over makes the probe limit apply to the file as a whole and not to each
    // scan of appended lines.
    out.probes = *probes;
    return out;
}

}  // namespace orvane::SessionHistory
