#include "app/store/state_file_store.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace orvane {

namespace {

std::string utcStamp(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

}  // namespace

StateFileStore::StateFileStore(std::filesystem::path folder, Clock now)
    : file_(std::move(folder) / fileName), now_(std::move(now)) {}

StateFileStore::Load StateFileStore::load() {
    Load out;
    auto read = readFileBounded(file_, readCap);
    if (read.status == BoundedRead::Status::missing) return out;
    if (read.status == BoundedRead::Status::ok) {
        if (auto saved = StateFile::decode(read.bytes)) {
            out.status = Load::Status::loaded;
            out.state = StateFile::load(std::move(*saved));
            return out;
        }
    }
    // Something is there (a damaged file, one too large, a folder or FIFO in
    // its place, one without read permission): keep it for the user.
    out.status = Load::Status::unreadable;
    setAside_ = true;
    return out;
}

std::optional<FileFailure> StateFileStore::save(const SavedState& state) {
    auto bytes = StateFile::encode(state);
    if (!bytes) return FileFailure{"encode", EINVAL};
    if (auto failure = ensurePrivateFolder(file_.parent_path())) return failure;
    if (setAside_) {
        auto aside = file_;
        aside += ".unreadable-" + utcStamp(now_());
        if (std::rename(file_.c_str(), aside.c_str()) != 0) {
            const int error = errno;
            // Gone meanwhile: nothing left to keep.
            if (error != ENOENT) return FileFailure{"rename", error};
        }
        setAside_ = false;
    }
    return replaceFileAtomically(file_, *bytes);
}

}  // namespace orvane
