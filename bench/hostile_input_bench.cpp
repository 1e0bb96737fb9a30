// Every reader of agent activity over 2 MB of the shapes that make a careless
// reader quadratic or worse: many tiny sentences or lines, one endless line,
// deep brackets, runs of quotes, backslashes, escapes, invalid bytes, one
// endless character, and the readers' own markers repeated. Each shape comes
// raw (split at line feeds for the line readers) and inside the agents' own
// JSON lines: one line holding all of it, and many lines holding pieces.
// Every case must stay well under a second.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/feed/transcript_feed.hpp"
#include "core/activity/history/title_scan.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/activity/limits/terminal_limits.hpp"
#include "core/activity/limits/transcript_limits.hpp"
#include "core/activity/terminal/ansi.hpp"
#include "core/activity/terminal/claude_model_switch.hpp"
#include "core/activity/terminal/terminal_composer.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"
#include "core/activity/trace/tool_trace.hpp"
#include "core/activity/transcripts/claude_transcript.hpp"
#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/activity/usage/claude_quota.hpp"
#include "core/activity/usage/codex_picker.hpp"
#include "core/activity/usage/codex_quota.hpp"
#include "core/activity/usage/cost_line_parsers.hpp"
#include "core/activity/weekly/shipped_scan.hpp"

namespace {

using namespace orvane;

// 2,097,152 bytes, the least size of a raw input and the target for the total of the manyLines
// form.
constexpr std::size_t kSize = 2u << 20;

// Appends whole units until kSize is reached, so the result can exceed it by less than one unit,
// which the reserve allows for. "a. " is added 699,051 times and gives 2,097,153 bytes. The unit
// must not be empty, or the loop would never end.
std::string repeated(std::string_view unit) {
    std::string out;
    out.reserve(kSize + unit.size());
    while (out.size() < kSize) out += unit;
    return out;
}

// A name and the text to repeat. The name becomes the part of the benchmark's name after the
// reader, so it has to be unique among the shapes.
struct Shape {
    const char* name;
    std::string unit;  // repeated up to 2 MB
};

// A static inside the function is built at the first call. registerAll needs the table during
// start-up, and this way it can't come too early. The table never changes afterwards, so an index
// into it stays good until the cases run.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"Sentences", "a. "},
        {"Separators", "a: b; c! d? e\n"},
        {"ShortLines", "a\n"},
        {"OneWord", "x"},
        {"Blanks", " \t"},
        {"Braces", "{"},
        {"Brackets", "[\"a\","},
        {"Quotes", "\""},
        {"Backslashes", "\\"},
        {"EscapeStarts", "\x1B["},
        {"OpenOSC", "\x1B]0;t"},
        {"InvalidBytes", "\xFF\xFE"},
        {"OneCharacter", "\xCC\x81"},  // combining marks after nothing: one endless character
        {"Digits", "1234567890"},
        {"LimitMarkers", "You've hit your usage limit \xC2\xB7 resets "},
        {"ModelMarkers", "Set model to "},
        {"JsonMarkers", "\"type\":\"assistant\",\"usage\":{\"input_tokens\":1,\"timestamp\":\""},
        {"CarriageReturns", "\r"},
    };
    return all;
}

// JSON string content: the shape's bytes escaped, so the line stays one line.
std::string escaped(std::string_view text) {
    // Starts with a quarter more room than the text. Some shapes need far more and make the string
    // grow: quotes double to 4 MB, and each escape character becomes six bytes.
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        // These cases cover the control characters that the shapes use. A new shape with another
        // one needs its own case, as JSON doesn't allow raw control characters in a string.
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\x1B': out += "\\u001b"; break;
            // Other bytes pass unchanged, so the InvalidBytes shape is still invalid UTF-8 inside
            // the JSON line.
            default: out.push_back(c);
        }
    }
    return out;
}

// The line of each agent that carries the most free text.
std::string agentLine(std::string_view provider, std::string_view text) {
    // The templates below paste the text between quotes, so it has to be escaped first.
    const std::string t = escaped(text);
    if (provider == "claude")
        return R"({"type":"assistant","timestamp":"2025-06-01T10:00:00Z","cwd":"/p","message":{"id":"msg_1","model":"m","content":[{"type":"text","text":")" +
               t + R"("}],"usage":{"input_tokens":1,"output_tokens":1}}})";
    if (provider == "codex")
        return R"({"timestamp":"2025-06-01T10:00:00Z","type":"event_msg","payload":{"type":"agent_message","phase":"commentary","message":")" +
               t + R"("}})";
    // Any provider other than the two above gets this form.
    return R"({"id":"g","timestamp":"2025-06-01T10:00:00Z","type":"gemini","model":"g","content":")" + t +
           R"(","tokens":{"input":1,"output":1}})";
}

// Splits at line feeds only; carriage returns stay in the line. "a\nb" gives "a" and "b", "a\n"
// gives "a" and an empty line, and empty text gives one empty line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    // The <= lets the loop run once more when the text ends in a line feed, which yields the empty
    // last line.
    for (std::size_t at = 0; at <= text.size();) {
        // find returns npos when no line feed is left; min turns that into the end of the text,
        // and the next at lies past it and ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The three forms of a shape for one agent's line readers.
struct Inputs {
    // The text before any split or escape; rawLines and oneLine are made from it.
    std::string raw;
    // The lines own their text, so they don't depend on raw staying alive.
    std::vector<std::string> rawLines, oneLine, manyLines;
};

// Builds all three forms, although a case reads just one of them. That costs memory and set-up
// time but no measured time, as the call comes before the timed loop.
Inputs inputsFor(const Shape& shape, std::string_view provider) {
    Inputs in;
    in.raw = repeated(shape.unit);
    in.rawLines = splitLines(in.raw);
    // Escaping and the JSON around the text come on top, so this one line is longer than 2 MB.
    in.oneLine = {agentLine(provider, in.raw)};
    std::string piece;
    while (piece.size() < 300) piece += shape.unit;
    // Counts each finished line and one byte for its line feed, as in a file. The size includes
    // the JSON and the escapes, so a shape that grows when escaped gets fewer lines. All the lines
    // are alike.
    for (std::size_t total = 0; total < kSize;) {
        in.manyLines.push_back(agentLine(provider, piece));
        total += in.manyLines.back().size() + 1;
    }
    return in;
}

using LinesReader = std::function<void(std::span<const std::string>)>;
using TextReader = std::function<void(std::string_view)>;

const TimeZone& zone() {
    // Built on first use, as calendar below calls this function while it builds its own static.
    static const TimeZone z = TimeZone::utc();
    return z;
}
const Calendar& calendar() {
    static const Calendar c(zone());
    return c;
}
// A fixed moment, 15 June 2025, two weeks after the timestamps in the agent lines. Readers that
// compare dates get the same answer whenever the bench runs.
const Date kNow = dateFromSeconds(1'750'000'000);

// Lists the readers that apply to one agent, each wrapped to take a span of lines and to keep its
// result from being optimized away. The lambdas capture their settings by value, because they run
// long after this function has returned. A new reader added here gets a case for each shape and
// form.
std::vector<std::pair<std::string, LinesReader>> lineReaders(std::string_view provider) {
    std::vector<std::pair<std::string, LinesReader>> out;
    const auto feed = provider == "claude"  ? TranscriptFeed::Provider::claude
                      : provider == "codex" ? TranscriptFeed::Provider::codex
                                            : TranscriptFeed::Provider::gemini;
    const auto trace = provider == "claude"  ? ToolTrace::Provider::claude
                       : provider == "codex" ? ToolTrace::Provider::codex
                                             : ToolTrace::Provider::gemini;
    const auto history = provider == "claude"  ? SessionHistory::Provider::claude
                         : provider == "codex" ? SessionHistory::Provider::codex
                                               : SessionHistory::Provider::gemini;
    // Only two values are used here, so gemini runs with the codex one.
    const auto limits = provider == "claude" ? RateLimitBlock::Provider::claude : RateLimitBlock::Provider::codex;
    // An owned copy for the lambdas that need the provider as text.
    const std::string kind(provider);
    // Each agent has its own transcript parser, but all three are registered as "Transcript"; the
    // provider in front of the name tells them apart.
    if (provider == "claude")
        out.emplace_back("Transcript", [](auto lines) { benchmark::DoNotOptimize(ClaudeTranscript::parse(lines)); });
    if (provider == "codex")
        out.emplace_back("Transcript", [](auto lines) { benchmark::DoNotOptimize(CodexTranscript::parse(lines)); });
    if (provider == "gemini")
        out.emplace_back("Transcript", [](auto lines) { benchmark::DoNotOptimize(GeminiTranscript::parse(lines)); });
    out.emplace_back("Feed", [feed](auto lines) { benchmark::DoNotOptimize(TranscriptFeed::entries(lines, feed, 50)); });
    out.emplace_back("Trace", [trace](auto lines) { benchmark::DoNotOptimize(ToolTrace::events(lines, trace)); });
    out.emplace_back("Limits", [limits](auto lines) {
        benchmark::DoNotOptimize(RateLimitSignals::detectInTranscriptLines(lines, limits, kNow, calendar(), zone()));
    });
    // The same lines are passed as both ends of the transcript, so the reader gets the input
    // twice.
    out.emplace_back("HistoryRecord", [history](auto lines) {
        benchmark::DoNotOptimize(
            SessionHistory::record("/t/0f8e6c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b.jsonl", lines, lines, history, kNow, 0, {}));
    });
    out.emplace_back("CostLines", [kind](auto lines) {
        // This reader takes views, which point into the lines. Building them is part of the
        // measured time.
        std::vector<std::string_view> views(lines.begin(), lines.end());
        benchmark::DoNotOptimize(CostService::parseLines(views, kind, std::nullopt, zone()));
    });
    out.emplace_back("Weekly", [kind](auto lines) { benchmark::DoNotOptimize(ShippedScan::aggregate(lines, kind)); });
    if (provider == "codex") {
        out.emplace_back("Quota", [](auto lines) { benchmark::DoNotOptimize(CodexQuota::parseRollout(lines)); });
        // Takes one line at a time, so the loop over the lines belongs to the reader.
        out.emplace_back("TabTitle", [](auto lines) {
            for (const auto& line : lines) benchmark::DoNotOptimize(TabTitle::fromCodexAgentMessageLine(line));
        });
    }
    if (provider == "claude") {
        out.emplace_back("TabTitle", [](auto lines) {
            for (const auto& line : lines) benchmark::DoNotOptimize(TabTitle::fromClaudeUserLine(line));
        });
        out.emplace_back("Composer", [](auto lines) { benchmark::DoNotOptimize(TerminalComposer::draft(lines)); });
    }
    return out;
}

// Lists the readers that take one block of text. They get the raw shape only, so they have no
// forms and are registered once for each shape.
std::vector<std::pair<std::string, TextReader>> textReaders() {
    return {
        {"AnsiStrip", [](std::string_view t) { benchmark::DoNotOptimize(ANSI::strip(t)); }},
        {"OutputScanner",
         [](std::string_view t) {
             // A new scanner for each pass, kept across the pieces of one text. Pieces of 65,536
             // bytes can cut a sequence in two: the OpenOSC unit has five bytes, so the first
             // piece ends one byte into a unit.
             TerminalOutputScanner scanner;
             for (std::size_t at = 0; at < t.size(); at += 65536) benchmark::DoNotOptimize(scanner.scan(t.substr(at, 65536)));
         }},
        {"TerminalLimits",
         [](std::string_view t) {
             benchmark::DoNotOptimize(RateLimitSignals::detectInTerminalText(t, kNow, calendar(), zone()));
         }},
        {"ModelSwitch", [](std::string_view t) { benchmark::DoNotOptimize(ClaudeModelSwitch::detectInTerminalText(t)); }},
        {"TitleClean", [](std::string_view t) { benchmark::DoNotOptimize(TabTitle::clean(t)); }},
        {"ClaudeOSCTitle", [](std::string_view t) { benchmark::DoNotOptimize(TabTitle::fromClaudeOSC(t)); }},
        {"GeminiLegacy", [](std::string_view t) { benchmark::DoNotOptimize(GeminiTranscript::parseLegacyDocument(t)); }},
        {"ClaudeQuota", [](std::string_view t) { benchmark::DoNotOptimize(ClaudeQuota::parse(t)); }},
        {"CodexPicker", [](std::string_view t) { benchmark::DoNotOptimize(CodexPicker::parse(t)); }},
    };
}

// Inputs are built inside each case, before its timed loop, so that the
// program holds one case's inputs at a time.
void registerAll() {
    // One shape gives 84 cases: 9 text readers, and 25 line readers (9 for claude, 9 for codex, 7
    // for gemini) in three forms.
    const std::size_t count = shapes().size();
    for (std::size_t s = 0; s < count; ++s) {
        const Shape& shape = shapes()[s];
        for (auto& [name, reader] : textReaders()) {
            benchmark::RegisterBenchmark(("Hostile/" + name + "/" + shape.name).c_str(),
                                         [s, reader](benchmark::State& state) {
                                             const std::string raw = repeated(shapes()[s].unit);
                                             for (auto _ : state) reader(raw);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
        // The views point at string literals, which last as long as the program, so the cases can
        // keep them.
        for (const std::string_view provider : {"claude", "codex", "gemini"}) {
            for (auto& [name, reader] : lineReaders(provider)) {
                const std::string base = "Hostile/" + std::string(provider) + name + "/" + shape.name;
                // The form number picks both the name's ending and the input below, so the order
                // of kForms must match that choice.
                for (const int form : {0, 1, 2}) {
                    static constexpr const char* kForms[] = {"/raw", "/oneLine", "/manyLines"};
                    benchmark::RegisterBenchmark((base + kForms[form]).c_str(),
                                                 [s, provider, form, reader](benchmark::State& state) {
                                                     const Inputs in = inputsFor(shapes()[s], provider);
                                                     // The three are vectors of the same type, so this
                                                     // binds to the chosen one without copying it.
                                                     const auto& lines = form == 0   ? in.rawLines
                                                                         : form == 1 ? in.oneLine
                                                                                     : in.manyLines;
                                                     for (auto _ : state) reader(lines);
                                                 })
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(2);
                }
            }
        }
    }
}

// Registered at start-up: the cases are built from tables, not one macro each.
[[maybe_unused]] const bool registered = (registerAll(), true);

}  // namespace
