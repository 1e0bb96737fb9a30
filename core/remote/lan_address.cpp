/*
 * Picks an IPv4 address from the interface list, forms a substitute host name, and tests whether a
 * peer is local. Address text is first turned into bytes in network order, so ranges are tested on
 * numbers. isLocalPeer uses localIPv4 for both plain and mapped IPv4.
 */
#include "core/remote/lan_address.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane::RemoteNetwork {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool isVirtual(std::string_view name) {
    return startsWith(name, "docker") || startsWith(name, "br-") || startsWith(name, "veth") ||
           startsWith(name, "virbr");
}

// The mask keeps the second byte's upper four bits: 20 & 0xF0 is 16 and matches, 32 does not.
bool isPrivateIPv4(const std::array<std::uint8_t, 4>& a) {
    return a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168);
}

bool localIPv4(const std::array<std::uint8_t, 4>& a) {
    return a[0] == 127 || isPrivateIPv4(a) || (a[0] == 169 && a[1] == 254);
}

std::optional<std::array<std::uint8_t, 4>> parseIPv4(std::string_view text) {
    std::array<std::uint8_t, 4> out{};
    const std::string s(text);
    if (::inet_pton(AF_INET, s.c_str(), out.data()) != 1) return std::nullopt;
    return out;
}

}  // namespace

std::string chooseAddress(std::span<const Interface> interfaces) {
    std::string first;
    for (const Interface& i : interfaces) {
        if (!i.up || i.loopback || !i.ipv4 || startsWith(i.address, "169.254.")) continue;
        const auto parsed = parseIPv4(i.address);
        if (!parsed) continue;
        // This wins even over an earlier first. A default-route address that is not private may
        // still become first below.
        if (i.defaultRoute && isPrivateIPv4(*parsed)) return i.address;
        if (first.empty() && !isVirtual(i.name)) first = i.address;
    }
    return first;
}

// "desk" becomes "desk.local"; "localhost" returns early and gets no suffix.
std::string hostNameFallback(std::string_view hostName) {
    if (hostName.empty()) return "localhost";
    std::string name(hostName);
    if (name.find('.') == std::string::npos) name += ".local";
    return name;
}

bool isLocalPeer(std::string_view address) {
    if (const auto v4 = parseIPv4(address)) return localIPv4(*v4);
    std::array<std::uint8_t, 16> a{};
    const std::string s(address);
    if (::inet_pton(AF_INET6, s.c_str(), a.data()) != 1) return false;
    static constexpr std::array<std::uint8_t, 16> loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (a == loopback) return true;
    // Mapped IPv4 fails the ranges below, so its last four bytes are judged as IPv4.
    const bool mapped = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && a[4] == 0 && a[5] == 0 && a[6] == 0 &&
                        a[7] == 0 && a[8] == 0 && a[9] == 0 && a[10] == 0xFF && a[11] == 0xFF;
    if (mapped) return localIPv4({a[12], a[13], a[14], a[15]});
    // The masks accept fe80 to febf, and fc or fd as first byte.
    return (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) || (a[0] & 0xFE) == 0xFC;
}

}  // namespace orvane::RemoteNetwork
