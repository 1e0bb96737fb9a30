// The phone remote's small HTTP/1.1 dialect: the bytes of one connection
// become a parsed request, its bearer token is checked in constant time, its
// target resolves to an endpoint, and the answer is either finished here (an
// error, the page) or carries a RemoteRequest that the server completes from
// the store. One request and one answer per connection; every answer closes
// it. Pure but for pairingToken, which draws random bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/remote/remote_wire.hpp"

namespace orvane {

struct RemoteResponse {
    int status = 200;
    std::map<std::string, std::string> headers;  // names as written
    std::string body;
    std::optional<RemoteRequest> request;  // set while the server still has to answer

    // Part of every answer.
    [[nodiscard]] static const std::map<std::string, std::string>& hardeningHeaders();
    static constexpr std::string_view htmlType = "text/html; charset=utf-8";
    static constexpr std::string_view jsonType = "application/json; charset=utf-8";

    [[nodiscard]] static RemoteResponse make(int status, std::string_view contentType, std::string body,
                                             const std::map<std::string, std::string>& headers,
                                             std::optional<RemoteRequest> request);
    [[nodiscard]] static RemoteResponse page(std::string_view html);
    [[nodiscard]] static RemoteResponse json(std::string body, int status = 200,
                                             std::optional<std::int64_t> revision = std::nullopt,
                                             std::optional<RemoteRequest> request = std::nullopt);
    [[nodiscard]] static RemoteResponse noContent(std::int64_t revision);
    // {"error":"<code>"} with the given status.
    [[nodiscard]] static RemoteResponse failure(int status, std::string_view code,
                                                const std::map<std::string, std::string>& extra = {});
    [[nodiscard]] static RemoteResponse methodNotAllowed(std::string_view allow);

    // The first header whose name equals `name` ignoring case.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
    // Status line, headers in code-point order with Content-Length and
    // Connection: close, an empty line, the body.
    [[nodiscard]] std::string httpBytes() const;
    [[nodiscard]] static std::string_view reasonPhrase(int status);

    bool operator==(const RemoteResponse&) const = default;
};

namespace RemoteProtocol {

inline constexpr std::size_t maxBodyBytes = 65'536;
inline constexpr std::size_t tokenByteCount = 32;
inline constexpr double eventsTimeout = 25.0;
inline constexpr std::string_view revisionHeader = "X-Orvane-Revision";

struct ParsedRequest {
    std::string method;  // upper case
    std::string path;    // the target as sent
    std::map<std::string, std::string> headers;  // names in lower case; a repeated name keeps its last value
    std::string body;

    bool operator==(const ParsedRequest&) const = default;
};

// Nothing while the bytes hold no whole request yet, or when they are
// malformed: the two are not told apart, and a malformed request is never
// answered.
[[nodiscard]] std::optional<ParsedRequest> parseHTTPRequest(std::string_view data);

[[nodiscard]] std::optional<std::string> bearerToken(const std::map<std::string, std::string>& headers);
[[nodiscard]] bool authorized(std::string_view token, std::string_view expected);
// Runs as long as the longer text whatever the texts hold; false when
// either is empty.
[[nodiscard]] bool constantTimeEquals(std::string_view a, std::string_view b);

struct Endpoint {
    enum class Kind { page, snapshot, command, events, feed, unknownAPI };
    Kind kind = Kind::page;
    std::int64_t since = 0;
    std::string session;
    bool raw = false;

    bool operator==(const Endpoint&) const = default;
};
// Whether a token is needed, and the endpoint; nothing for a target that is
// not found.
[[nodiscard]] std::optional<std::pair<bool, Endpoint>> resolve(std::string_view target);
[[nodiscard]] std::optional<std::string> queryValue(std::string_view name, std::string_view query);
[[nodiscard]] std::optional<std::int64_t> declaredContentLength(const std::map<std::string, std::string>& headers);

// 404, 401, 404, 413, 405, 400 in that order, else success: the page, or an
// answer whose `request` the server completes. `body` is nothing for an
// empty body; `token` the bearer token, if any; `expectedToken` the
// server's; `pageHTML` the page served at "/".
[[nodiscard]] RemoteResponse route(std::string_view method, std::string_view target,
                                   std::optional<std::string_view> body, const std::optional<std::string>& token,
                                   std::string_view expectedToken, std::string_view pageHTML);

// 43 characters of URL-safe Base64 from 32 random bytes (getrandom(2));
// nothing when the system has no randomness to give.
[[nodiscard]] std::optional<std::string> pairingToken();
// The same from given bytes.
[[nodiscard]] std::string tokenFromBytes(std::string_view bytes);
// "http://<host>:<port>/#t=<token>", an IPv6 host in brackets.
[[nodiscard]] std::string pairingURL(std::string_view host, int port, std::string_view token);

}  // namespace RemoteProtocol

}  // namespace orvane
