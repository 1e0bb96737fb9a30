// The state file on disk: state.json in the data folder, read once at
// start-up and replaced whole at every save. A file that exists but cannot be
// read or decoded is set aside under a dated name before the first save, so
// that saving never erases what the user had.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/platform/files.hpp"
#include "core/shell/state_file.hpp"

namespace orvane {

class StateFileStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // A state far beyond any real one; a bigger file is set aside unread.
    static constexpr std::size_t readCap = std::size_t{64} << 20;
    static constexpr std::string_view fileName = "state.json";

    // The file in `folder` (the data folder); `now` dates the name of a
    // set-aside file.
    explicit StateFileStore(std::filesystem::path folder, Clock now = std::chrono::system_clock::now);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    struct Load {
        enum class Status { absent, loaded, unreadable };
        Status status = Status::absent;
        // Empty unless loaded.
        LoadedState state;
    };
    // Missing, unreadable and undecodable files all give an empty state.
    [[nodiscard]] Load load();

    // Encodes and replaces the file (folder 0700, file 0600, atomically).
    // The first save after an unreadable load first renames that file to
    // "state.json.unreadable-<UTC yyyyMMdd-HHmmss>"; while that rename fails
    // nothing is written. A state that does not encode writes nothing
    // (step "encode").
    [[nodiscard]] std::optional<FileFailure> save(const SavedState& state);

private:
    std::filesystem::path file_;
    Clock now_;
    bool setAside_ = false;
};

}  // namespace orvane
