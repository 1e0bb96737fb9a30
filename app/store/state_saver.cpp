/*
 * Packs each state with a copy of the write function into one job for SerialWriter.
 */
#include "app/store/state_saver.hpp"

namespace orvane {

StateSaver::StateSaver(Write write, QObject* parent) : SerialWriter(parent), write_(std::move(write)) {}

void StateSaver::save(SavedState state) {
    hand([write = write_, state = std::move(state)] { return write(state); });
}

}  // namespace orvane
