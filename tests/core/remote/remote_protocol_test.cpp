/*
 * Checks the HTTP layer of the remote server on strings and values, without a socket. A request
 * passes through parseHTTPRequest, the token is taken from its headers, and route picks an
 * endpoint or an error, which httpBytes turns into the answer's bytes. The order of the checks in
 * route is part of the contract, because it decides what a caller without a token can learn. Token
 * creation and the pairing link are covered at the end.
 */
#include "core/remote/remote_protocol.hpp"

#include <gtest/gtest.h>

#include <set>

namespace orvane {
namespace {

using RemoteProtocol::parseHTTPRequest;

TEST(RemoteProtocol, ParsesWholeRequestsOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    };
    // The 14 bytes subtracted are "GET /" (5) and " HTTP/1.1" (9), which brings the line to
    // exactly the permitted length.
    const std::string line8192 = "GET /" + std::string(8192 - 14, 'a') + " HTTP/1.1";
    ASSERT_EQ(line8192.size(), 8192u);
    std::string headers64, headers65;
    for (int i = 0; i < 64; ++i) headers64 += "x-" + std::to_string(i) + ": v\r\n";
    // One header line above the limit of 64.
    headers65 = headers64 + "x-last: v\r\n";
    // Incomplete and invalid requests give the same result, no value. Repeated lengths are
    // accepted if they agree; different ones, or a length next to Transfer-Encoding, are refused
    // because the end of the body would be ambiguous. The line of 8193 bytes comes from replacing
    // "GET /" with "GET /a". The NUL case passes its length of 21, since the literal would
    // otherwise end at the NUL.
    const Case cases[] = {
        {"no version, bare line feeds", "GET /\n\n", true},
        {"CR LF", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"LF CR LF", "GET / HTTP/1.1\nHost: x\n\r\n", true},
        {"no end yet", "GET / HTTP/1.1\r\nHost: x\r\n", false},
        {"empty", "", false},
        {"four parts", "GET / HTTP/1.1 extra\r\n\r\n", false},
        {"no colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", false},
        {"space in name", "GET / HTTP/1.1\r\nHo st: x\r\n\r\n", false},
        {"digit in method", "G3T / HTTP/1.1\r\n\r\n", false},
        {"NUL in target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), false},
        {"request line of 8192", line8192 + "\r\n\r\n", true},
        {"request line of 8193", "GET /a" + line8192.substr(5) + "\r\n\r\n", false},
        {"64 header lines", "GET / HTTP/1.1\r\n" + headers64 + "\r\n", true},
        {"65 header lines", "GET / HTTP/1.1\r\n" + headers65 + "\r\n", false},
        {"short body", "POST /api/command HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", false},
        {"whole body", "POST /api/command HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", true},
        {"plus sign", "POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nabcde", true},
        {"negative", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false},
        {"equal twice", "POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\na", true},
        {"different twice", "POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\nab", false},
        {"length and coding", "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\na", false},
        {"not UTF-8", "GET / HTTP/1.1\r\nX: \xff\r\n\r\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHTTPRequest(c.bytes).has_value(), c.parses) << c.name;

    // Runs of blanks separate the parts, the method is upper-cased, header names are lower-cased
    // and values trimmed. Of two equal names the later value wins. The path keeps its query and
    // fragment, which are taken apart when the target is resolved.
    const auto r = parseHTTPRequest("get  /api/snapshot?x=1#y   HTTP/9\r\nX-A:  one \r\nx-a: two\r\n\r\nrest");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "GET");
    EXPECT_EQ(r->path, "/api/snapshot?x=1#y");
    EXPECT_EQ(r->headers.at("x-a"), "two");
    EXPECT_EQ(r->body, "rest");  // without a length every byte after the block
    // With a declared length of 2 the surplus "cd" is cut off.
    EXPECT_EQ(parseHTTPRequest("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nabcd")->body, "ab");
}

TEST(RemoteProtocol, BearerTokensAndTheirComparison) {
    struct Case {
        std::string header;
        std::optional<std::string> token;
    };
    // The scheme is matched without regard to case and blanks around the token are dropped. A
    // header with nothing after the scheme has no token, rather than an empty one.
    const Case cases[] = {
        {"Bearer abc", "abc"}, {"bearer  abc ", "abc"}, {"  Bearer abc", "abc"},
        {"Basic abc", std::nullopt}, {"Bearer", std::nullopt}, {"Bearer   ", std::nullopt},
    };
    // The key is lower case, the form in which parseHTTPRequest stores header names.
    for (const Case& c : cases) EXPECT_EQ(RemoteProtocol::bearerToken({{"authorization", c.header}}), c.token) << c.header;
    EXPECT_EQ(RemoteProtocol::bearerToken({}), std::nullopt);

    EXPECT_TRUE(RemoteProtocol::constantTimeEquals("secret", "secret"));
    EXPECT_FALSE(RemoteProtocol::constantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(RemoteProtocol::constantTimeEquals("ab", "abab"));  // cyclic walk, lengths differ
    // Two empty strings count as unequal on purpose: a server whose token is empty must not accept
    // a caller who sends an empty one.
    EXPECT_FALSE(RemoteProtocol::constantTimeEquals("", ""));
    EXPECT_FALSE(RemoteProtocol::authorized("x", ""));
}

TEST(RemoteProtocol, RoutesInTheirOrder) {
    const std::string token = "T0K";
    const auto bearer = std::optional<std::string>(token);
    struct Case {
        const char* method;
        std::string target;
        std::optional<std::string> body;
        std::optional<std::string> token;
        int status;
        // Set just for the accepted requests; the error answers carry no request.
        std::optional<RemoteRequest::Case> request;
    };
    using R = RemoteRequest::Case;
    // The limit of 64 KiB is inclusive: 65536 bytes pass and one more gives 413.
    const std::string big(65'537, 'x'), limit(65'536, 'x');
    // A malformed path such as "/api//snapshot" gets 404 before the token is looked at. Below
    // /api/ the token comes next, so "/api/snapshot/" is 401 without it and 404 with it. Body size
    // is judged later still: the oversized body gives 401 without a token and 404 on an unknown
    // endpoint. Escapes in the path are decoded, so %73 reads as s and reaches the snapshot.
    const Case cases[] = {
        {"GET", "/", std::nullopt, std::nullopt, 200, R::page},
        {"get", "/index.html", std::nullopt, std::nullopt, 200, R::page},
        {"HEAD", "/", std::nullopt, std::nullopt, 405, std::nullopt},
        {"GET", "/api/snapshot", std::nullopt, bearer, 200, R::snapshot},
        {"GET", "/api/%73napshot", std::nullopt, bearer, 200, R::snapshot},
        {"GET", "/api/snapshot?x=1#y", std::nullopt, bearer, 200, R::snapshot},
        {"GET", "/api/snapshot", std::nullopt, std::nullopt, 401, std::nullopt},
        {"GET", "/api/snapshot", std::nullopt, std::string("wrong"), 401, std::nullopt},
        {"GET", "/api/../api/snapshot", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/api//snapshot", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/%2e%2e/x", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/a\\b", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/%zz", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/other", std::nullopt, std::nullopt, 404, std::nullopt},
        {"GET", "/api/snapshot/", std::nullopt, std::nullopt, 401, std::nullopt},
        {"GET", "/api/snapshot/", std::nullopt, bearer, 404, std::nullopt},
        {"GET", "/api/feed?session=", std::nullopt, bearer, 404, std::nullopt},
        {"GET", "/api/feed?session=" + std::string(65, 'a'), std::nullopt, bearer, 404, std::nullopt},
        {"GET", "/api/feed?session=a%2Db", std::nullopt, bearer, 404, std::nullopt},
        {"GET", "/api/feed?session=S1&raw=1", std::nullopt, bearer, 200, R::feed},
        {"GET", "/api/events", std::nullopt, bearer, 200, R::events},
        {"GET", "/", big, std::nullopt, 413, std::nullopt},
        {"GET", "/", limit, std::nullopt, 200, R::page},
        {"GET", "/api/nope", big, bearer, 404, std::nullopt},
        {"GET", "/api/snapshot", big, std::nullopt, 401, std::nullopt},
        {"PUT", "/api/command", std::nullopt, bearer, 405, std::nullopt},
        {"POST", "/api/snapshot", std::nullopt, bearer, 405, std::nullopt},
        {"POST", "/api/command", std::nullopt, bearer, 400, std::nullopt},
        {"POST", "/api/command", std::string("not json"), bearer, 400, std::nullopt},
        {"POST", "/api/command", std::string("[]"), bearer, 400, std::nullopt},
        {"POST", "/api/command", std::string(R"({"action":"interrupt","session":"S"})"), bearer, 200, R::command},
    };
    for (const Case& c : cases) {
        const RemoteResponse r = RemoteProtocol::route(c.method, c.target, c.body, c.token, token, "<html>");
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        // Compares the kind as an optional, so an error that still carried a request would fail
        // too.
        EXPECT_EQ(r.request ? std::optional(r.request->kind) : std::nullopt, c.request) << c.method << " " << c.target;
    }
    // Nobody gets in while the server has no token.
    EXPECT_EQ(RemoteProtocol::route("GET", "/api/snapshot", std::nullopt, std::string(), "", "").status, 401);

    const auto unauthorized = RemoteProtocol::route("GET", "/api/events", std::nullopt, std::nullopt, token, "");
    // A 401 has to name the expected scheme in its challenge.
    EXPECT_EQ(unauthorized.header("www-authenticate"), std::optional<std::string>("Bearer realm=\"Orvane\""));
    EXPECT_EQ(unauthorized.body, R"({"error":"unauthorized"})");
    // A 405 tells the caller which method the endpoint takes, POST for commands and GET for the
    // page.
    EXPECT_EQ(RemoteProtocol::route("PUT", "/api/command", std::nullopt, bearer, token, "").header("Allow"),
              std::optional<std::string>("POST"));
    EXPECT_EQ(RemoteProtocol::route("HEAD", "/", std::nullopt, std::nullopt, token, "").header("Allow"),
              std::optional<std::string>("GET"));
}

TEST(RemoteProtocol, QueriesOfTheEndpoints) {
    struct Case {
        std::string target;
        RemoteProtocol::Endpoint endpoint;
    };
    using K = RemoteProtocol::Endpoint::Kind;
    // A since value that is no number or is negative falls back to 0, and "+12" reads as 12. When
    // since is repeated the first one counts, and a bare "a" before it does no harm. The raw flag
    // needs exactly "1"; "true" leaves it off.
    const Case cases[] = {
        {"/api/events", {K::events, 0, "", false}},
        {"/api/events?since=x", {K::events, 0, "", false}},
        {"/api/events?since=-4", {K::events, 0, "", false}},
        {"/api/events?a&since=+12&since=3", {K::events, 12, "", false}},
        {"/api/feed?session=S1&raw=true", {K::feed, 0, "S1", false}},
        {"/api/feed?raw=1&session=S1", {K::feed, 0, "S1", true}},
    };
    for (const Case& c : cases) {
        const auto resolved = RemoteProtocol::resolve(c.target);
        ASSERT_TRUE(resolved) << c.target;
        EXPECT_TRUE(resolved->first);
        EXPECT_EQ(resolved->second, c.endpoint) << c.target;
    }
    // The first a has no equals sign and gives an empty value, which differs from an absent key;
    // the later a=2 is ignored.
    EXPECT_EQ(RemoteProtocol::queryValue("a", "b=1&&a&a=2"), std::optional<std::string>(""));
    EXPECT_EQ(RemoteProtocol::queryValue("c", "a=%20+"), std::nullopt);
    // Query values are returned as written: neither %20 nor the plus sign is decoded.
    EXPECT_EQ(RemoteProtocol::queryValue("a", "a=%20+"), std::optional<std::string>("%20+"));
    EXPECT_EQ(RemoteProtocol::declaredContentLength({{"Content-Length", "+7"}}), std::optional<std::int64_t>(7));
    // Here a negative length just reads as undeclared; it is parseHTTPRequest that turns down the
    // whole request.
    EXPECT_EQ(RemoteProtocol::declaredContentLength({{"content-length", "-1"}}), std::nullopt);
}

TEST(RemoteProtocol, AnswersByteForByte) {
    // Headers are written in alphabetical order, which makes the bytes predictable enough to
    // compare whole. The 7 passed in returns as the revision header.
    EXPECT_EQ(RemoteResponse::noContent(7).httpBytes(),
              "HTTP/1.1 204 No Content\r\n"
              "Cache-Control: no-store\r\n"
              "Connection: close\r\n"
              "Content-Length: 0\r\n"
              "Content-Security-Policy: default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' "
              "'unsafe-inline'; img-src 'self' data:; connect-src 'self'; font-src 'self'; object-src 'none'; "
              "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
              "Content-Type: application/json; charset=utf-8\r\n"
              "Referrer-Policy: no-referrer\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "X-Frame-Options: DENY\r\n"
              "X-Orvane-Revision: 7\r\n"
              "\r\n");
    const std::string bytes = RemoteResponse::methodNotAllowed("GET").httpBytes();
    // rfind with position 0 can match only at the start, so this is a prefix test. Allow must sort
    // ahead of Cache-Control.
    EXPECT_EQ(bytes.rfind("HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nCache-Control", 0), 0u) << bytes;
    EXPECT_EQ(RemoteResponse::reasonPhrase(500), "Error");
    const std::string json = RemoteResponse::json("{\"ok\":true}").httpBytes();
    EXPECT_NE(json.find("Content-Length: 11\r\n"), std::string::npos);
    // The last 15 bytes are the blank line with the line end before it (4) and the body (11), so
    // nothing may follow the body.
    EXPECT_EQ(json.substr(json.size() - 15), "\r\n\r\n{\"ok\":true}");
}

TEST(RemoteProtocol, TokensAndLinks) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const auto token = RemoteProtocol::pairingToken();
        ASSERT_TRUE(token);
        // 43 characters are what 32 bytes take in Base64 without padding: 256 bits at 6 per
        // character, rounded up.
        EXPECT_EQ(token->size(), 43u);
        // These characters have a meaning of their own in links, so the URL alphabet without
        // padding is required.
        EXPECT_EQ(token->find_first_of("+/="), std::string::npos);
        seen.insert(*token);
    }
    EXPECT_EQ(seen.size(), 20u);
    // The three bytes split into the 6-bit values 62, 63, 62, 63, which hits both characters that
    // differ from plain Base64.
    EXPECT_EQ(RemoteProtocol::tokenFromBytes(std::string("\xfb\xff\xbf", 3)), "-_-_");
    // Two bytes would normally end in one "=", which is left off.
    EXPECT_EQ(RemoteProtocol::tokenFromBytes("ab"), "YWI");

    // The token sits in the fragment, which browsers do not send with the request.
    EXPECT_EQ(RemoteProtocol::pairingURL("192.168.1.5", 8787, "t"), "http://192.168.1.5:8787/#t=t");
    EXPECT_EQ(RemoteProtocol::pairingURL("fe80::1", 8791, "t"), "http://[fe80::1]:8791/#t=t");
    // An address already in brackets must not be wrapped again, while the bare fe80::1 above needs
    // them to set its colons apart from the port.
    EXPECT_EQ(RemoteProtocol::pairingURL("[::1]", 8787, "t"), "http://[::1]:8787/#t=t");
    EXPECT_EQ(RemoteProtocol::pairingURL("desk.local", 8787, "t"), "http://desk.local:8787/#t=t");
}

}  // namespace
}  // namespace orvane
