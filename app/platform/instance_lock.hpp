// The data folder's lock: one Orvane at a time uses a data folder, whatever
// the session bus does (none at all, or a first instance too frozen to
// answer). An exclusive flock on a file there, held by an open descriptor
// for the life of the process; the kernel lets it go when the process ends,
// however it ends.
#pragma once

#include <filesystem>

#include "app/platform/unique_fd.hpp"

namespace orvane {

class InstanceLock {
public:
    static constexpr const char* kFileName = "instance.lock";

    enum class Outcome {
        held,          // this process holds the lock
        heldElsewhere, // another process holds it
        failed,        // the folder or file could not be made or locked (errno in error())
    };

    // Makes the folder (0700) and the file (0600) as needed and takes the
    // lock without waiting.
    [[nodiscard]] static InstanceLock acquire(const std::filesystem::path& dataFolder);

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    [[nodiscard]] int error() const { return error_; }

private:
    InstanceLock(Outcome outcome, UniqueFd fd, int error) : outcome_(outcome), fd_(std::move(fd)), error_(error) {}
    Outcome outcome_;
    UniqueFd fd_;
    int error_ = 0;
};

}  // namespace orvane
