/*
 * Checks which interface address goes into the link, which host name stands in for it, and which
 * peer addresses count as local. Interfaces are passed as plain values, so the outcome does not
 * depend on the network of the machine running the tests.
 */
#include "core/remote/lan_address.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::RemoteNetwork {
namespace {

// Builds a running, non-loopback IPv4 interface. The flags are positional: up, loopback, IPv4,
// default route.
Interface up(std::string name, std::string address, bool route = false) {
    return {std::move(name), std::move(address), true, false, true, route};
}

TEST(RemoteNetwork, TheLinkNamesTheDefaultRoutesPrivateAddress) {
    Interface lo{"lo", "127.0.0.1", true, true, true, false};
    Interface down = up("eth1", "192.168.9.9");
    down.up = false;
    Interface v6{"eth0", "fe80::1", true, false, false, true};
    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        std::string chosen;
    };
    // A private address on the default route wins wherever it stands in the list; otherwise the
    // first private one does. Names such as docker0, veth1, br-1a2b and virbr0 are passed over
    // although their addresses are private. An empty string means that nothing suits.
    const Case cases[] = {
        {"default route wins", {up("docker0", "172.17.0.1"), up("eth0", "10.0.0.8"), up("wlan0", "192.168.1.5", true)},
         "192.168.1.5"},
        {"first real one", {lo, up("docker0", "172.17.0.1"), up("veth1", "10.1.1.1"), up("eth0", "10.0.0.8")},
         "10.0.0.8"},
        {"public default route is not private", {up("eth0", "10.0.0.8"), up("ppp0", "8.8.4.4", true)}, "10.0.0.8"},
        {"never link-local", {up("eth0", "169.254.3.4", true), up("eth1", "169.254.9.9")}, ""},
        {"down, loopback and IPv6 skipped", {down, lo, v6}, ""},
        {"virtual only", {up("br-1a2b", "172.18.0.1"), up("virbr0", "192.168.122.1")}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseAddress(c.interfaces), c.chosen) << c.name;

    EXPECT_EQ(hostNameFallback(""), "localhost");
    // A bare name gets the mDNS suffix .local, while a name that already has a dot is kept.
    EXPECT_EQ(hostNameFallback("desk"), "desk.local");
    EXPECT_EQ(hostNameFallback("desk.example.org"), "desk.example.org");
}

TEST(RemoteNetwork, OnlyLocalPeersAreLetIn) {
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true},     {"10.2.3.4", true},        {"172.16.0.1", true},     {"172.31.255.255", true},
        {"172.32.0.1", false},   {"192.168.0.9", true},     {"192.169.0.9", false},   {"169.254.1.1", true},
        {"8.8.8.8", false},      {"::1", true},             {"fe80::1", true},        {"febf::1", true},
        {"fec0::1", false},      {"fd12:3456::1", true},    {"fc00::1", true},        {"2001:db8::1", false},
        {"::ffff:192.168.1.2", true}, {"::ffff:8.8.8.8", false}, {"", false},      {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isLocalPeer(c.address), c.local) << c.address;
}

}  // namespace
}  // namespace orvane::RemoteNetwork
