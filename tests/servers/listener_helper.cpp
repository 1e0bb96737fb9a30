// A listener the server monitor's tests start and end by pid:
//   listener_helper http|http6|silent|stubborn
// binds a free loopback port (IPv6 loopback only for http6), prints it on a
// line and serves until killed. http, http6 and stubborn answer every request
// with a 404; silent accepts and never writes; stubborn ignores SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "http";
    if (mode == "stubborn") ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const bool v6 = mode == "http6";
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 1;
    socklen_t length = 0;
    sockaddr_storage address{};
    if (v6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) return 1;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    std::printf("%d\n", port);
    std::fflush(stdout);

    std::vector<int> held;  // the silent listener's connections, kept open
    for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) continue;
        if (mode == "silent") {
            held.push_back(client);
            continue;
        }
        char buffer[4096];
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) (void)::read(client, buffer, sizeof buffer);
        static const char answer[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::write(client, answer, sizeof answer - 1);
        ::close(client);
    }
}
