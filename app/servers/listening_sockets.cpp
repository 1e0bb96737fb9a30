/*
 * Lists listening TCP sockets as sorted text keys, so that two readings can be compared directly.
 * One netlink socket serves two dumps in turn, IPv4 and then IPv6; dumpListeners sends the request
 * and reads replies until the kernel marks the end.
 */
#include "app/servers/listening_sockets.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/platform/unique_fd.hpp"

namespace orvane {

namespace {

// Appends the listeners of one address family; false when the dump failed.
bool dumpListeners(int fd, unsigned char family, std::vector<std::string>& keys) {
    // Netlink expects the header directly followed by its request, and nlmsg_len covers both.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // The field is a mask with one bit per TCP state, so this asks for listeners alone.
    message.request.idiag_states = 1U << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;
    alignas(nlmsghdr) char buffer[16384];
    // A dump can span several datagrams, each with several messages; only NLMSG_DONE proves the
    // list complete.
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        auto left = static_cast<unsigned int>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) return true;
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            char address[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(socket->idiag_family == AF_INET6 ? AF_INET6 : AF_INET, socket->id.idiag_src, address, sizeof address);
            keys.push_back(std::to_string(socket->idiag_family) + " " + address + ":" +
                           std::to_string(ntohs(socket->id.idiag_sport)) + " " + std::to_string(socket->idiag_inode));
        }
    }
}

}  // namespace

std::optional<std::vector<std::string>> listeningTcpSockets() {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.valid()) return std::nullopt;
    std::vector<std::string> keys;
    if (!dumpListeners(fd.get(), AF_INET, keys)) return std::nullopt;
    // A kernel without IPv6 has no such listeners to miss.
    std::vector<std::string> v6;
    // Collected apart, so a dump that fails halfway adds no partial IPv6 list.
    if (dumpListeners(fd.get(), AF_INET6, v6)) keys.insert(keys.end(), v6.begin(), v6.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace orvane
