// Writes the state file off the main thread through a serial writer: a
// state handed in while a write runs waits, and a newer one replaces it, so
// the last state handed in is always the last one written. flush() blocks
// until everything handed in is on disk, which quitting waits for.
#pragma once

#include <functional>
#include <optional>

#include "app/platform/files.hpp"
#include "app/platform/serial_writer.hpp"
#include "core/shell/state_file.hpp"

namespace orvane {

class StateSaver : public SerialWriter {
    Q_OBJECT
public:
    // `write` runs on the saver's own thread, one call at a time.
    using Write = std::function<std::optional<FileFailure>(const SavedState&)>;
    explicit StateSaver(Write write, QObject* parent = nullptr);

    // Hands a state over to be written; returns at once.
    void save(SavedState state);

private:
    Write write_;
};

}  // namespace orvane
