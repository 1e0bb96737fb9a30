// An engine that records both byte streams and keeps the base behaviour.
#pragma once

#include <string>
#include <string_view>

#include "app/platform/terminal/terminal_engine.hpp"

namespace orvane::testing {

class RecordingEngine : public TerminalEngine {
public:
    std::string received;
    std::string sent;

protected:
    void dataReceived(std::string_view slice) override {
        received.append(slice);
        TerminalEngine::dataReceived(slice);
    }
    void send(std::string_view data) override {
        sent.append(data);
        TerminalEngine::send(data);
    }
};

}  // namespace orvane::testing
