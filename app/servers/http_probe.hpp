// Does something speak HTTP on a loopback port? A small HTTP/1.1 client of
// our own: no proxy, no redirect, no body read; any answer that starts with
// "HTTP/" counts, whatever its status. IPv4 loopback first, then IPv6
// loopback (where Node dev servers often listen only), within one budget.
#pragma once

#include <chrono>
#include <cstdint>

#include <string_view>

namespace orvane {

// Its own name, so that a server's log tells the check apart from a visitor.
inline constexpr std::string_view probeUserAgent = "Orvane-server-probe";

// Blocking: call it off the GUI thread. Each address gets at most
// `perAddress`, both together at most `budget`.
[[nodiscard]] bool probeHttp(std::int64_t port, std::chrono::milliseconds perAddress = std::chrono::milliseconds{800},
                             std::chrono::milliseconds budget = std::chrono::milliseconds{1200});

}  // namespace orvane
