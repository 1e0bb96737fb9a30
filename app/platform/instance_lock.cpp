/*
 * Takes an exclusive lock on a file in the data folder and returns it as an object whose
 * descriptor keeps the lock.
 */
#include "app/platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform/files.hpp"

namespace orvane {

InstanceLock InstanceLock::acquire(const std::filesystem::path& dataFolder) {
    if (const auto failed = ensurePrivateFolder(dataFolder)) return {Outcome::failed, UniqueFd(), failed->error};
    const std::filesystem::path file = dataFolder / kFileName;
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd.valid()) return {Outcome::failed, UniqueFd(), errno};
    int result = 0;
    do {
        // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of waiting; only an interrupted
        // call is repeated.
        result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        return {error == EWOULDBLOCK ? Outcome::heldElsewhere : Outcome::failed, UniqueFd(), error};
    }
    // Closing this descriptor would drop the lock, so it moves into the result.
    return {Outcome::held, std::move(fd), 0};
}

}  // namespace orvane
