/*
 * Builds a server's identity and address from its pid and port alone.
 */
#include "core/servers/local_server.hpp"

namespace orvane {

std::string LocalServer::id() const { return std::to_string(pid) + ":" + std::to_string(port); }

std::string LocalServer::url() const { return "http://localhost:" + std::to_string(port); }

}  // namespace orvane
