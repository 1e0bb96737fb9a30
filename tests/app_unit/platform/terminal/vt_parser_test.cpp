/*
 * Feeds byte strings to a VtParser and compares the events it reports with a written list, or with
 * the events of the same bytes read one at a time. A recording handler turns each callback into a
 * line of text and joins printed characters until something else happens, so how the parser groups
 * its text does not matter. parse() builds a new parser for each run, feeds it the pieces in order
 * and flushes the last text. On that rest the checks of split reads, block edges, UTF-8 decoding
 * and the limits on parameters and strings.
 */
#include "app/platform/terminal/vt_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/text.hpp"
#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

// Writes down what the parser reports, one line per event.
struct Recorder : VtHandler {
    std::vector<std::string> events;
    // Printed text not yet turned into an event. It must be flushed before another event is added,
    // or the order would be lost.
    std::string text;

    // Adds nothing when no text is waiting, so two controls in a row do not get an empty text
    // event between them.
    void flushText() {
        if (!text.empty()) events.push_back("text " + text);
        text.clear();
    }
    static std::string describe(const VtSequence& seq) {
        std::string out;
        if (seq.marker != 0) out += seq.marker;
        for (int i = 0; i < seq.params.count; ++i) {
            // The flag belongs to the parameter after the separator: it is set where a colon came
            // before that value.
            if (i > 0) out += seq.params.sub[i] ? ":" : ";";
            // A negative value marks a parameter that was left out. It prints as nothing, so
            // 38:2::10 keeps its two colons and differs from one with a 0 there.
            if (seq.params.values[i] >= 0) out += std::to_string(seq.params.values[i]);
        }
        for (int i = 0; i < seq.intermediateCount; ++i) out += seq.intermediates[i];
        return out;
    }
    // Takes a pointer and a length, and joins the same buffer as print(), so a run handed over
    // whole and one handed over character by character give equal events.
    void printAscii(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    void print(char32_t ch) override { text::appendUtf8(text, ch); }
    void execute(unsigned char control) override {
        flushText();
        events.push_back("exec " + std::to_string(control));
    }
    void escDispatch(const VtSequence& seq, unsigned char final) override {
        flushText();
        events.push_back("esc " + describe(seq) + static_cast<char>(final));
    }
    void csiDispatch(const VtSequence& seq, unsigned char final) override {
        flushText();
        events.push_back("csi " + describe(seq) + static_cast<char>(final));
    }
    void oscDispatch(std::string_view payload) override {
        flushText();
        events.push_back("osc " + std::string(payload));
    }
    void dcsDispatch(const VtSequence& seq, unsigned char final, std::string_view payload) override {
        flushText();
        events.push_back("dcs " + describe(seq) + static_cast<char>(final) + " " + std::string(payload));
    }
};

std::vector<std::string> parse(const std::vector<std::string>& pieces) {
    // Declared before the parser, which reports into it, so that it also outlives it.
    Recorder r;
    VtParser parser(r);
    for (const auto& p : pieces) parser.feed(p);
    // Text at the end of the input has no later event to flush it, and would be missing from the
    // result without this.
    r.flushText();
    return r.events;
}

TEST(VtParser, SequencesGiveTheSameEventsHoweverTheyAreCut) {
    using Events = std::vector<std::string>;
    struct Case {
        const char* name;
        // Held as a string because some inputs are put together from long runs.
        std::string bytes;
        Events expected;
    };
    // A control inside a sequence is reported first: ESC [ 1 CR ; 31 m gives exec 13, then csi
    // 1;31m. ST is ESC and a backslash; the ESC already ends an OSC or DCS, so the backslash
    // follows as an escape of its own. Among the invalid bytes, E2 80 is the start of a character
    // and becomes one U+FFFD, while ED A0 80 can never be one and becomes three.
    const Case cases[] = {
        {"text and controls", "ab\r\ncd", {"text ab", "exec 13", "exec 10", "text cd"}},
        {"parameters, sub-parameters and left-out ones", "\x1b[38:2::10:20:30;;5m",
         {"csi 38:2::10:20:30;;5m"}},
        {"private marker and intermediate", "\x1b[?2026$p\x1b[ q", {"csi ?2026$p", "csi  q"}},
        {"a C0 control inside a sequence acts and the sequence goes on", "\x1b[1\r;31m",
         {"exec 13", "csi 1;31m"}},
        {"ESC inside a sequence starts a new one", "\x1b[5\x1b[2b", {"csi 2b"}},
        {"CAN cancels a sequence", "\x1b[31\x18x", {"text x"}},
        {"a huge number is clamped", "\x1b[99999999999B", {"csi 65535B"}},
        {"escape with intermediate", "\x1b(0\x1b#8", {"esc (0", "esc #8"}},
        {"OSC ended by BEL and by ST", "\x1b]2;t\xc3\xa9\x07\x1b]7;f\x1b\\x",
         {"osc 2;t\xc3\xa9", "osc 7;f", "esc \\", "text x"}},
        {"DCS with its payload", "\x1bP$qm\x1b\\", {"dcs $q m", "esc \\"}},
        {"SOS, PM and APC are skipped", "\x1bXa\x1b\\\x1b^b\x1b\\\x1b_c\x1b\\d",
         {"esc \\", "esc \\", "esc \\", "text d"}},
        {"text above ASCII ends an escape", "\x1b\xc3\xa9[b", {"text \xc3\xa9[b"}},
        {"UTF-8 across reads", "\xe2\x80\x94\xc2\xb7\xe2\x9c\x93", {"text \xe2\x80\x94\xc2\xb7\xe2\x9c\x93"}},
        // One U+FFFD for each byte that cannot start or continue a character;
        // a cut-off character is one.
        {"invalid bytes", "a\xff" "b\x80\x80" "c\xe2\x80" "d\xc0\xaf" "e\xed\xa0\x80",
         {"text a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd" "d\xef\xbf\xbd\xef\xbf\xbd"
          "e\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}},
        {"a control cuts a character short", "\xe2\x80\n", {"text \xef\xbf\xbd", "exec 10"}},
        // Runs longer than the blocks text is scanned in, each ended by
        // a byte that is not printable ASCII at some place in a block.
        {"long runs around DEL, a control and text above ASCII",
         std::string(20, 'a') + "\x7f" + std::string(12, 'b') + "\x1f" + std::string(17, 'c') + "\xc3\xa9" +
             std::string(18, 'd') + "\x1b[1;2m" + std::string(16, 'e'),
         {"text " + std::string(20, 'a') + std::string(12, 'b'), "exec 31",
          "text " + std::string(17, 'c') + "\xc3\xa9" + std::string(18, 'd'), "csi 1;2m", "text " + std::string(16, 'e')}},
        // Short ones take a quicker reader than the rest; both give the same.
        {"cursor moves and erases of up to two parameters, and ones just past them",
         "\x1b[H\x1b[12;5H\x1b[K\x1b[999;1f\x1b[;5H\x1b[5;H\x1b[1;2;3H\x1b[1000H\x1b[7:1H\x1b[?25l",
         {"csi H", "csi 12;5H", "csi K", "csi 999;1f", "csi ;5H", "csi 5;H", "csi 1;2;3H", "csi 1000H", "csi 7:1H",
          "csi ?25l"}},
        {"DEL inside a sequence is ignored; leading zeros", "\x1b[3\x7f" "1;0004m", {"csi 31;4m"}},
    };
    for (const auto& c : cases) {
        for (const auto& split : testing::splitsOf(c.bytes)) {
            // The list is the same for all splits, so text cut between two reads must not appear
            // as two events.
            EXPECT_EQ(parse(split.pieces), c.expected) << c.name << ", " << split.name;
        }
    }
}

// Every byte value, at every place of the blocks text is scanned in, ends
// a run of text exactly where a byte-at-a-time read ends it.
TEST(VtParser, EveryByteEndsARunWhereByteByByteReadingEndsIt) {
    for (int value = 0; value < 256; ++value) {
        // Places at the start, just before, on and just after multiples of 16, where a scan in
        // blocks is most likely to miss a byte or count it twice.
        for (std::size_t at : {0, 1, 15, 16, 17, 31, 32, 33, 47, 63, 70}) {
            std::string bytes(80, 'x');
            bytes[at] = static_cast<char>(value);
            std::vector<std::string> oneByOne;
            // Builds one-byte strings by count and character, which keeps a zero byte that a C
            // string would lose.
            for (char c : bytes) oneByOne.emplace_back(1, c);
            ASSERT_EQ(parse({bytes}), parse(oneByOne)) << "byte " << value << " at " << at;
        }
    }
}

// Text taken a run at a time decodes as text taken a byte at a time: each
// form at the edges of what is valid, amid whole characters so that it is
// read in the middle of a long chunk and at its end.
TEST(VtParser, RunsOfCharactersDecodeAsBytesOneByOne) {
    struct Form {
        const char* bytes;
        bool valid;
    };
    // The forms come in pairs around the limits: E0 A0 80 is the lowest three-byte character and
    // E0 9F BF is overlong; ED 9F BF is the last before the surrogates and ED A0 80 the first of
    // them; F4 8F BF BF is U+10FFFF and F4 90 80 80 lies above it.
    const Form forms[] = {
        {"\xc2\x80", true},          {"\xdf\xbf", true},          {"\xc1\xbf", false},         {"\xe0\xa0\x80", true},
        {"\xe0\x9f\xbf", false},     {"\xed\x9f\xbf", true},      {"\xed\xa0\x80", false},     {"\xef\xbf\xbf", true},
        {"\xf0\x90\x80\x80", true},  {"\xf0\x8f\xbf\xbf", false}, {"\xf4\x8f\xbf\xbf", true},  {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false}, {"\xe4\xb8", false},         {"\xe4\xb8\x41", false},     {"\x80", false},
        {"\xf0\x9f\x98", false},     {"\xe4\xb8\xad\xcc\x81", true},
    };
    for (const auto& form : forms) {
        // One surrounding is wide characters and an emoji, the other plain ASCII, so a cut-off
        // form is followed by a lead byte in one case and by a letter in the other.
        for (const std::string& around : {std::string("\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80"), std::string("ab")}) {
            const std::string bytes = around + form.bytes + around;
            std::vector<std::string> oneByOne;
            for (char b : bytes) oneByOne.emplace_back(1, b);
            const auto whole = parse({bytes});
            EXPECT_EQ(whole, parse(oneByOne)) << ::testing::PrintToString(bytes);
            // Only a valid form comes out as the bytes that went in; for the others, agreeing with
            // the byte-by-byte read is what counts.
            if (form.valid) {
                EXPECT_EQ(whole, std::vector<std::string>{"text " + bytes});
            }
            // The form last in the chunk.
            EXPECT_EQ(parse({around + form.bytes}), parse({around, form.bytes}));
        }
    }
}

TEST(VtParser, ParametersPastTheLimitAreDroppedAndTheSequenceStillEnds) {
    std::string many = "\x1b[";
    // A colon follows each third number, 1;2;3:4;5;6:7, so sub-parameters run past the limit as
    // well.
    for (int i = 1; i <= 200; ++i) many += std::to_string(i) + (i % 3 == 0 ? ":" : ";");
    many += "mafter";
    struct Counting : Recorder {
        // Stays at -1 if the sequence is never reported, which no real count could be.
        int count = -1;
        void csiDispatch(const VtSequence& seq, unsigned char final) override {
            count = seq.params.count;
            Recorder::csiDispatch(seq, final);
        }
    } counting;
    VtParser parser(counting);
    parser.feed(many);
    counting.flushText();
    // The list must be filled to the limit exactly: the early parameters are kept and just the
    // surplus is dropped.
    EXPECT_EQ(counting.count, VtParams::kMax);
    // One event for the sequence and one for the text. A third would mean that surplus parameters
    // had leaked out as text or as another sequence.
    ASSERT_EQ(counting.events.size(), 2u);
    EXPECT_EQ(counting.events[1], "text after");
}

TEST(VtParser, OverlongStringsAreDroppedWhole) {
    Recorder r;
    VtParser parser(r);
    parser.feed("\x1b]2;");
    // The payload is one byte over the limit even without the "2;" sent before it.
    parser.feed(std::string(VtParser::kStringLimit + 1, 'x'));
    parser.feed("\x07shown\x1bP$q");
    parser.feed(std::string(VtParser::kDcsLimit + 1, 'm'));
    parser.feed("\x1b\\");
    r.flushText();
    // Neither string is reported, not even shortened. Their terminators still work: "shown" prints
    // right after the BEL, and the backslash of the closing ST arrives as an escape.
    EXPECT_EQ(r.events, (std::vector<std::string>{"text shown", "esc \\"}));
}

}  // namespace
}  // namespace orvane::terminal
