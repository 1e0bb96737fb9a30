/*
 * Turns the bytes of one connection into a parsed request, decides what that request may reach,
 * and writes the answer back to bytes. parseHTTPRequest yields method, target, headers and body,
 * and bearerToken reads the token from the headers. route ties these together through resolve,
 * authorized and the wire decoder, and returns a RemoteResponse whose httpBytes is what goes out.
 * Nothing is remembered between calls, so a caller may parse again from the start as more bytes
 * arrive.
 */
#include "core/remote/remote_protocol.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/foundation/decimal.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// White space of the dialect: the space separators and the tab.
bool isSpaceOrTab(char32_t c) { return c != '\n' && c != '\r' && text::isBlank(c); }

std::string_view trimSpace(std::string_view s) { return text::trimScalars(s, isSpaceOrTab); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && text::asciiLower(a) == text::asciiLower(b);
}


int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once, left to right: "%2541" becomes "%41" and stays so. A cut-off or non-hex escape
// fails the whole text, as does a result that is not valid UTF-8.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int high = hexDigit(s[i + 1]);
        const int low = hexDigit(s[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!text::isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

// --- Responses ---------------------------------------------------------------

const std::map<std::string, std::string>& RemoteResponse::hardeningHeaders() {
    // Built once on first use; make copies it into each response. The policy allows the page its
    // inline script and style but no other origin, and no-store keeps answers out of caches.
    static const std::map<std::string, std::string> headers = {
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; img-src 'self' "
         "data:; connect-src 'self'; font-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"X-Frame-Options", "DENY"},
    };
    return headers;
}

// Later writes win: the fixed headers, then Content-Type, then the caller's `headers`, which can
// replace either. The map compares names with case, so a different spelling would add a second
// line instead.
RemoteResponse RemoteResponse::make(int status, std::string_view contentType, std::string body,
                                    const std::map<std::string, std::string>& headers,
                                    std::optional<RemoteRequest> request) {
    RemoteResponse r;
    r.status = status;
    r.headers = hardeningHeaders();
    r.headers["Content-Type"] = std::string(contentType);
    for (const auto& [name, value] : headers) r.headers[name] = value;
    r.body = std::move(body);
    r.request = std::move(request);
    return r;
}

// The body is already complete here, yet `request` is set to the page case, so a set request alone
// does not mean the answer is still open.
RemoteResponse RemoteResponse::page(std::string_view html) {
    RemoteRequest request;
    request.kind = RemoteRequest::Case::page;
    return make(200, htmlType, std::string(html), {}, request);
}

RemoteResponse RemoteResponse::json(std::string body, int status, std::optional<std::int64_t> revision,
                                    std::optional<RemoteRequest> request) {
    std::map<std::string, std::string> headers;
    if (revision) headers[std::string(RemoteProtocol::revisionHeader)] = std::to_string(*revision);
    return make(status, jsonType, std::move(body), headers, std::move(request));
}

RemoteResponse RemoteResponse::noContent(std::int64_t revision) {
    return make(204, jsonType, {}, {{std::string(RemoteProtocol::revisionHeader), std::to_string(revision)}},
                std::nullopt);
}

// The code goes into the JSON text without escaping, so it must hold no quote, backslash or
// control character.
RemoteResponse RemoteResponse::failure(int status, std::string_view code,
                                       const std::map<std::string, std::string>& extra) {
    return make(status, jsonType, "{\"error\":\"" + std::string(code) + "\"}", extra, std::nullopt);
}

RemoteResponse RemoteResponse::methodNotAllowed(std::string_view allow) {
    return failure(405, "method_not_allowed", {{"Allow", std::string(allow)}});
}

std::optional<std::string> RemoteResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return std::nullopt;
}

std::string_view RemoteResponse::reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        default: return "Error";
    }
}

// Works on a copy of the headers and sets Content-Length and Connection last, so the length
// matches the body's bytes whatever was stored under that name.
std::string RemoteResponse::httpBytes() const {
    std::map<std::string, std::string> all = headers;  // ordered by code point
    all["Content-Length"] = std::to_string(body.size());
    all["Connection"] = "close";
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) + "\r\n";
    for (const auto& [name, value] : all) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// --- Requests ----------------------------------------------------------------

namespace RemoteProtocol {

// Works in stages: find the blank line, split the block into lines, read the request line, read
// the headers, then cut the body by its length. Nothing is returned until the declared body has
// arrived in full.
std::optional<ParsedRequest> parseHTTPRequest(std::string_view data) {
    if (data.empty()) return std::nullopt;

    // The end of the header block: an LF after LF, or after CR LF.
    std::size_t blockEnd = 0;
    std::size_t bodyStart = 0;
    bool found = false;
    // For "GET / HTTP/1.1\r\n\r\n" the match is at i = 17: blockEnd is 15, leaving the line's own
    // CR to be stripped below, and bodyStart is 18. The first match wins, so blank lines inside
    // the body play no part.
    for (std::size_t i = 1; i < data.size(); ++i) {
        if (data[i] != '\n') continue;
        if (data[i - 1] == '\n') {
            blockEnd = i - 1;
        } else if (data[i - 1] == '\r' && i >= 2 && data[i - 2] == '\n') {
            blockEnd = i - 2;
        } else {
            continue;
        }
        bodyStart = i + 1;
        found = true;
        break;
    }
    if (!found) return std::nullopt;

    std::vector<std::string_view> lines;
    std::string_view block = data.substr(0, blockEnd);
    while (true) {
        const std::size_t lf = block.find('\n');
        std::string_view line = block.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!text::isValidUtf8(line)) return std::nullopt;
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        block.remove_prefix(lf + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return std::nullopt;
    // The request line may have at most 8192 bytes, with up to 64 header lines after it.
    if (lines.front().empty() || lines.front().size() > 8192 || lines.size() > 65) return std::nullopt;

    std::vector<std::string_view> parts;
    for (std::string_view rest = lines.front(); !rest.empty();) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = rest.find(' ');
        parts.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    // The version may be left out and is not examined when present.
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    ParsedRequest request;
    for (const char c : parts[0]) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    }
    request.method = text::toUpper(parts[0]);
    if (parts[1].find('\0') != std::string_view::npos) return std::nullopt;
    request.path = std::string(parts[1]);

    std::vector<std::string> contentLengths;
    // Names are trimmed and lowered, so the lookups below can use lower-case keys. One line
    // without a colon, or with a space inside its name, fails the whole request.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string name = text::toLower(trimSpace(line.substr(0, colon)));
        if (name.empty() || name.find(' ') != std::string::npos || name.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        std::string value(trimSpace(line.substr(colon + 1)));
        if (name == "content-length") contentLengths.push_back(value);
        request.headers[name] = std::move(value);
    }
    // Repeated lengths must agree as text: "5" and "5" pass, "5" and "05" do not. They were
    // collected apart because the map keeps only the last one.
    for (const std::string& length : contentLengths) {
        if (length != contentLengths.front()) return std::nullopt;
    }
    const bool hasLength = !contentLengths.empty();
    // A length next to a transfer encoding gives two rival ends for the body, so the pair is
    // refused.
    if (hasLength && request.headers.count("transfer-encoding") != 0) return std::nullopt;

    const std::string_view rest = data.substr(bodyStart);
    // Without a length, whatever follows the blank line so far is the body, and the request counts
    // as whole at once.
    if (!hasLength) {
        request.body = std::string(rest);
        return request;
    }
    const auto length = parseSignedDecimal(contentLengths.front());
    if (!length || *length < 0) return std::nullopt;
    // Fewer bytes than declared give nothing, and surplus bytes are left out of the body. The sign
    // is checked first because this cast would turn a negative number into a huge one.
    if (static_cast<std::uint64_t>(*length) > rest.size()) return std::nullopt;
    request.body = std::string(rest.substr(0, static_cast<std::size_t>(*length)));
    return request;
}

// Header names and the scheme are matched without regard to case, and a space must follow the
// scheme: "bearer  abc" gives "abc", while "Bearer" alone or another scheme gives none.
std::optional<std::string> bearerToken(const std::map<std::string, std::string>& headers) {
    std::optional<std::string> value;
    for (const auto& [name, v] : headers) {
        if (text::asciiLower(name) == "authorization") {
            value = v;
            break;
        }
    }
    if (!value) return std::nullopt;
    std::string_view s = *value;
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    s.remove_prefix(start);
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    if (text::asciiLower(s.substr(0, space)) != "bearer") return std::nullopt;
    const std::string_view token = trimSpace(s.substr(space + 1));
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

// ORs the differences of all byte pairs together instead of stopping at the first, so the time
// does not tell where the texts part. The modulo repeats the shorter text: "ab" against "abab"
// shows no byte difference and fails only through the length bit set at the start. Empty texts
// must leave first, since the modulo would divide by zero.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    const std::size_t n = std::max(a.size(), b.size());
    unsigned accumulator = a.size() != b.size() ? 1U : 0U;
    for (std::size_t i = 0; i < n; ++i) {
        accumulator |= static_cast<unsigned>(static_cast<unsigned char>(a[i % a.size()]) ^
                                             static_cast<unsigned char>(b[i % b.size()]));
    }
    return accumulator == 0;
}

bool authorized(std::string_view token, std::string_view expected) {
    if (expected.empty()) return false;
    return constantTimeEquals(token, expected);
}

// Returns the first match as sent, without percent-decoding. "raw" and "raw=" both give an empty
// text, unlike a missing name, which gives none. Only the first = splits, so "a=b=c" gives "b=c".
std::optional<std::string> queryValue(std::string_view name, std::string_view query) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            if (piece.substr(0, eq) == name) {
                return eq == std::string_view::npos ? std::string() : std::string(piece.substr(eq + 1));
            }
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// The bool is false for the page and true for /api and what lies below it. An unknown /api path
// still resolves, to a kind of its own, so that route can ask for the token before answering 404.
std::optional<std::pair<bool, Endpoint>> resolve(std::string_view target) {
    target = target.substr(0, target.find('#'));
    const std::size_t question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const auto path = percentDecoded(rawPath);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    // These tests run on the decoded path, so "/%2e%2e/x" is caught like "/../x".
    if (path->find("..") != std::string::npos || path->find('\\') != std::string::npos ||
        path->find('\0') != std::string::npos || path->find("//") != std::string::npos) {
        return std::nullopt;
    }

    Endpoint endpoint;
    if (*path == "/" || *path == "/index.html") {
        endpoint.kind = Endpoint::Kind::page;
        return std::pair{false, endpoint};
    }
    if (*path == "/api/snapshot") {
        endpoint.kind = Endpoint::Kind::snapshot;
    } else if (*path == "/api/command") {
        endpoint.kind = Endpoint::Kind::command;
    } else if (*path == "/api/events") {
        endpoint.kind = Endpoint::Kind::events;
        const auto since = queryValue("since", query);
        const auto number = since ? parseSignedDecimal(*since) : std::nullopt;
        // A missing or unreadable number counts as 0, and so does a negative one: since=-5 gives
        // 0.
        endpoint.since = number ? std::max<std::int64_t>(*number, 0) : 0;
    } else if (*path == "/api/feed") {
        const auto session = queryValue("session", query);
        // A missing or malformed session ends as an unknown endpoint, which route answers with 404
        // rather than 400.
        if (session && isSafeRemoteIdentifier(*session)) {
            endpoint.kind = Endpoint::Kind::feed;
            endpoint.session = *session;
            endpoint.raw = queryValue("raw", query) == std::optional<std::string>("1");
        } else {
            endpoint.kind = Endpoint::Kind::unknownAPI;
        }
    } else if (*path == "/api" || path->rfind("/api/", 0) == 0) {
        endpoint.kind = Endpoint::Kind::unknownAPI;
    } else {
        return std::nullopt;
    }
    return std::pair{true, endpoint};
}

// None means either no such header or a value that is not a count; the caller cannot tell the two
// apart.
std::optional<std::int64_t> declaredContentLength(const std::map<std::string, std::string>& headers) {
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "content-length")) continue;
        const auto number = parseSignedDecimal(value);
        if (!number || *number < 0) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// Without a valid token, a resolved /api target answers 401, known or not, before size, method or
// body is judged. Only a command's body is decoded; for other endpoints it is measured and
// otherwise ignored.
RemoteResponse route(std::string_view method, std::string_view target, std::optional<std::string_view> body,
                     const std::optional<std::string>& token, std::string_view expectedToken,
                     std::string_view pageHTML) {
    const std::string verb = text::toUpper(method);
    const auto resolved = resolve(target);
    if (!resolved) return RemoteResponse::failure(404, "not_found");
    const auto& [needsToken, endpoint] = *resolved;
    // A missing token becomes an empty text, which authorized refuses.
    if (needsToken && !authorized(token.value_or(std::string()), expectedToken)) {
        return RemoteResponse::failure(401, "unauthorized", {{"WWW-Authenticate", "Bearer realm=\"Orvane\""}});
    }
    if (endpoint.kind == Endpoint::Kind::unknownAPI) return RemoteResponse::failure(404, "not_found");
    if (body && body->size() > maxBodyBytes) return RemoteResponse::failure(413, "payload_too_large");

    const std::string_view accepted = endpoint.kind == Endpoint::Kind::command ? "POST" : "GET";
    if (verb != accepted) return RemoteResponse::methodNotAllowed(accepted);

    RemoteRequest request;
    switch (endpoint.kind) {
        case Endpoint::Kind::page: return RemoteResponse::page(pageHTML);
        case Endpoint::Kind::snapshot: request.kind = RemoteRequest::Case::snapshot; break;
        case Endpoint::Kind::events:
            request.kind = RemoteRequest::Case::events;
            request.since = endpoint.since;
            break;
        case Endpoint::Kind::feed:
            request.kind = RemoteRequest::Case::feed;
            request.session = endpoint.session;
            request.raw = endpoint.raw;
            break;
        case Endpoint::Kind::command: {
            if (!body || body->empty()) return RemoteResponse::failure(400, "bad_request");
            auto decoded = RemoteWire::decodeCommand(*body);
            if (!decoded.command) return RemoteResponse::failure(400, "bad_request");
            request.kind = RemoteRequest::Case::command;
            request.command = std::move(decoded.command);
            break;
        }
        case Endpoint::Kind::unknownAPI: break;
    }
    return RemoteResponse::json({}, 200, std::nullopt, request);
}

// Writes each three bytes as four 6-bit characters, without = padding. One byte left over gives
// two characters, two give three: 32 bytes are ten groups, 40 characters, plus 3 for the last two
// bytes. The single byte 0xFF gives "_w".
std::string tokenFromBytes(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        if (left == 2) out += kAlphabet[v >> 6 & 63];
    }
    return out;
}

std::optional<std::string> pairingToken() {
    std::string bytes(tokenByteCount, '\0');
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what is filled. Any other error gives no token instead of a partly zero one.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    return tokenFromBytes(bytes);
}

// Browsers do not send the part after # to the server, so the token stays out of the request line.
// A host such as ::1 is recognised by its colon and becomes [::1]; one already in brackets is
// kept.
std::string pairingURL(std::string_view host, int port, std::string_view token) {
    std::string h(host);
    if (h.find(':') != std::string::npos && h.rfind('[', 0) != 0) h = "[" + h + "]";
    return "http://" + h + ":" + std::to_string(port) + "/#t=" + std::string(token);
}

}  // namespace RemoteProtocol

}  // namespace orvane
