// Where the phone remote listens and whom it lets in: the address the pairing
// link names, chosen from the machine's interfaces, and the peers of the
// local network.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::RemoteNetwork {

struct Interface {
    std::string name;     // "eth0", "wlp2s0", "docker0"
    std::string address;  // numeric text, "192.168.1.5" or "fe80::1"
    bool up = false;
    bool loopback = false;
    bool ipv4 = false;
    bool defaultRoute = false;  // holds the default route

    bool operator==(const Interface&) const = default;
};

// The private IPv4 address of the interface that holds the default route,
// else the first IPv4 address of an interface that is up, not loopback and
// not virtual (docker*, br-*, veth*, virbr*); never a link-local 169.254.
// address. Empty when none is usable.
[[nodiscard]] std::string chooseAddress(std::span<const Interface> interfaces);

// The link's host when no address is usable: the host name, "localhost"
// when it is empty, with ".local" when it holds no dot.
[[nodiscard]] std::string hostNameFallback(std::string_view hostName);

// Loopback, or a local range: 10/8, 172.16/12, 192.168/16, 169.254/16,
// fe80::/10, fc00::/7 (IPv4 also as ::ffff:a.b.c.d). Anything else,
// including text that is no address, is not.
[[nodiscard]] bool isLocalPeer(std::string_view address);

}  // namespace orvane::RemoteNetwork
