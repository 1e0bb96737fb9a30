/*
 * Decides whether a local port answers in HTTP by connecting, sending one small request and
 * comparing the first bytes of the reply. probeHttp gives each loopback address its own deadline,
 * and probeAddress passes that deadline through connecting, sending and receiving. The socket is
 * non-blocking, so the waiting happens in waitFor, and a slow server cannot hold the caller past
 * the limit.
 */
#include "app/servers/http_probe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/platform/unique_fd.hpp"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever; a passed deadline
// gives 0, a check without waiting.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// Waits for `events` on `fd` until the deadline; false on a timeout or an error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        // A hang-up or error also counts as ready: the caller's next socket call then finds out
        // what happened.
        if (ready > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool probeAddress(const sockaddr* address, socklen_t length, int family, std::int64_t port,
                  Clock::time_point deadline) {
    UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return false;
    // A non-blocking connect usually reports EINPROGRESS. Becoming writable only means that the
    // attempt ended; SO_ERROR tells whether it succeeded.
    if (::connect(fd.get(), address, length) != 0) {
        if (errno != EINPROGRESS) return false;
        if (!waitFor(fd.get(), POLLOUT, deadline)) return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
    }
    const std::string request = "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                                "\r\nUser-Agent: " + std::string(probeUserAgent) +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        // One call may take only part of the request, so sent marks where to go on. MSG_NOSIGNAL
        // turns a closed connection into an error instead of a SIGPIPE that could end the process.
        const ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd.get(), POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    // Only the first five bytes matter.
    static constexpr std::string_view expected = "HTTP/";
    char answer[5];
    std::size_t received = 0;
    while (received < expected.size()) {
        // The answer may arrive in pieces, such as "HT" and then "TP/", so each call asks only for
        // the bytes still lacking.
        const ssize_t n = ::recv(fd.get(), answer + received, expected.size() - received, 0);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd.get(), POLLIN, deadline)) return false;
        } else {
            return false;  // closed before an answer, or an error
        }
    }
    return std::string_view(answer, received) == expected;
}

}  // namespace

bool probeHttp(std::int64_t port, std::chrono::milliseconds perAddress, std::chrono::milliseconds budget) {
    // Checked before the cast to 16 bits, where 65616 would wrap round to port 80.
    if (port < 1 || port > 65535) return false;
    const auto end = Clock::now() + budget;
    const auto networkPort = htons(static_cast<std::uint16_t>(port));

    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = networkPort;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With the default limits, an IPv4 attempt that uses its full 800 ms leaves IPv6 about 400 of
    // the 1200; one refused at once leaves it a full 800.
    if (probeAddress(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, AF_INET, port,
                     std::min(end, Clock::now() + perAddress)))
        return true;

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = networkPort;
    v6.sin6_addr = in6addr_loopback;
    if (Clock::now() >= end) return false;
    return probeAddress(reinterpret_cast<const sockaddr*>(&v6), sizeof v6, AF_INET6, port,
                        std::min(end, Clock::now() + perAddress));
}

}  // namespace orvane
