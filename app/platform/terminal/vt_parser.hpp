// The DEC/ANSI escape sequence parser: the classic state machine (ground,
// escape, control sequence, device control and the other strings) with
// UTF-8 decoded in the ground state. It keeps all of its state between
// calls, so the bytes may be cut anywhere and give the same result. Every
// buffer is bounded: extra parameters are dropped, over-long strings are
// dropped whole. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::terminal {

// The parameters of a control sequence. A parameter after ':' is a
// sub-parameter of the one before it (38:2::10:20:30).
struct VtParams {
    static constexpr int kMax = 32;
    static constexpr int kMaxValue = 65535;
    int count = 0;
    // -1: left out.
    std::int32_t values[kMax];
    bool sub[kMax];

    // The value at `i`, or `fallback` when it is missing or left out.
    [[nodiscard]] int at(int i, int fallback) const {
        return i < count && values[i] >= 0 ? values[i] : fallback;
    }
    // As `at`, and 0 also gives the fallback (counts and positions).
    [[nodiscard]] int count1(int i) const {
        const int v = at(i, 1);
        return v == 0 ? 1 : v;
    }
};

struct VtSequence {
    // A private marker: '?', '>', '<', '=' or 0.
    char marker = 0;
    char intermediates[2] = {0, 0};
    int intermediateCount = 0;
    VtParams params;

    [[nodiscard]] char intermediate() const { return intermediateCount > 0 ? intermediates[0] : 0; }
};

class VtHandler {
public:
    virtual ~VtHandler() = default;
    // Printable ASCII, 0x20 to 0x7E, in runs.
    virtual void printAscii(const char* bytes, std::size_t count) = 0;
    // One decoded character above ASCII (U+FFFD for a bad byte).
    virtual void print(char32_t ch) = 0;
    // Characters above ASCII decoded in one go: one call for the run, with
    // the run's UTF-8 as it came (each character in its shortest form).
    virtual void printRun(const char32_t* chars, std::size_t count, std::string_view utf8) {
        (void)utf8;
        for (std::size_t i = 0; i < count; ++i) print(chars[i]);
    }
    // A C0 control.
    virtual void execute(unsigned char control) = 0;
    // CR and LF together, the usual line end.
    virtual void newLine() {
        execute('\r');
        execute('\n');
    }
    virtual void escDispatch(const VtSequence& seq, unsigned char final) = 0;
    virtual void csiDispatch(const VtSequence& seq, unsigned char final) = 0;
    virtual void oscDispatch(std::string_view payload) = 0;
    virtual void dcsDispatch(const VtSequence& seq, unsigned char final, std::string_view payload) = 0;
};

// The parser, over the handler it reports to: the screen instantiates it
// with its own type, so that the parser's calls go straight to the
// screen's functions (one a sequence or a run of text) and not through a
// virtual table; others use the VtHandler interface (VtParser). The code is
// in vt_parser_impl.hpp, for the two files that instantiate it.
template <class Handler>
class BasicVtParser {
public:
    // An OSC string longer than this is dropped whole.
    static constexpr std::size_t kStringLimit = 64 * 1024;
    // A DCS string longer than this is dropped whole (no reply the
    // terminal gives needs more).
    static constexpr std::size_t kDcsLimit = 1024;

    explicit BasicVtParser(Handler& handler) : handler_(handler) {}

    void feed(std::string_view bytes);
    void reset();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        IgnoreString,  // SOS, PM and APC
    };

    const char* ground(const char* p, const char* end);
    void utf8Byte(unsigned char b);
    void flushUtf8();
    void step(unsigned char b);
    void clearSequence();
    void collect(unsigned char b);
    template <bool Fresh>
    const char* csiParams(const char* p, const char* end);
    const char* shortCsi(const char* p, const char* end);
    void pushParam(bool sub);
    void param(unsigned char b);
    void startString(State state);
    void stringByte(unsigned char b, std::size_t limit);
    void endString();

    Handler& handler_;
    State state_ = State::Ground;
    VtSequence seq_;
    bool paramStarted_ = false;
    bool paramOverflow_ = false;
    bool tooManyIntermediates_ = false;
    std::string string_;
    bool stringDropped_ = false;
    unsigned char dcsFinal_ = 0;
    // The UTF-8 character being decoded: bytes still to come, the value so
    // far and the range the next byte must fall in.
    int utf8Need_ = 0;
    char32_t utf8Value_ = 0;
    unsigned char utf8Low_ = 0x80;
    unsigned char utf8High_ = 0xBF;
};

using VtParser = BasicVtParser<VtHandler>;
extern template class BasicVtParser<VtHandler>;

}  // namespace orvane::terminal
