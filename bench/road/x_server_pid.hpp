// The X server's process, for counting its wake-ups beside a program's: the
// peer of a connection to the display's local socket. None for a display
// that is not local.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orvane::bench {

inline std::optional<pid_t> xServerPid() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':') return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", std::atoi(display + 1));
    std::optional<pid_t> pid;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) pid = peer.pid;
    }
    ::close(fd);
    return pid;
}

}  // namespace orvane::bench
