// What a terminal engine reports to its one observer. A variant rather than
// a set of callbacks: an observer visits every alternative, so a new kind of
// event does not compile until each observer handles it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {
namespace terminal_event {

// A chunk the program wrote, after the screen took it. `printable` tells
// whether the chunk held text outside escape sequences. The bytes live for
// the call only.
struct OutputReceived {
    std::string_view bytes;
    bool printable = false;
};

// A bell outside any sequence, reported just before the chunk that holds it.
struct BellRang {};

struct TitleChanged {
    std::string title;
};

// The working folder as the program announced it (usually a file:// URL).
struct FolderChanged {
    std::string folder;
};

// Input on its way to the program: typing, keys, pastes and mouse reports,
// never the terminal's own replies. The bytes live for the call only.
struct InputSent {
    std::string_view bytes;
};

// Reported once; nothing when the exit status is unknown.
struct ProcessEnded {
    std::optional<int> exitCode;
};

}  // namespace terminal_event

using TerminalEvent =
    std::variant<terminal_event::OutputReceived, terminal_event::BellRang, terminal_event::TitleChanged,
                 terminal_event::FolderChanged, terminal_event::InputSent, terminal_event::ProcessEnded>;

// The observer may destroy the engine while it runs.
using TerminalObserver = std::function<void(const TerminalEvent&)>;

}  // namespace orvane
