// A loopback stand-in of the desktop for the phone page's browser test: it
// answers through the real dialect (parse, route, answers' bytes) with a
// canned snapshot and feeds, records the commands it is sent, and obeys a few
// switches of the test under /harness/.
//   page_harness TOKEN   prints the port it listens on, then serves until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/remote/remote_protocol.hpp"
#include "core/remote/remote_web_ui.hpp"
#include "core/remote/remote_wire.hpp"

using namespace orvane;

namespace {

// Answers one HTTP request per connection, each on its own detached thread: `serve` reads and
// parses it, lets the real router judge it, then fills in the canned data and closes the socket.
// The threads share the state below under `mutex`, and `changed` wakes event requests that are
// waiting for a new revision. Commands move that state forward, while `/harness/` paths flip the
// switches or read back what was recorded.
std::mutex mutex;
std::condition_variable changed;
std::string token;
std::int64_t revision = 1;
bool answered = false;     // the waiting session was answered
// Nothing clears this once set, so a test that needs accepted requests again has to start a new
// process.
bool unauthorized = false; // every API request gets 401
bool down = false;         // every API request is dropped unanswered
// Encoded commands in arrival order; `control` splices them unquoted into a JSON array, so each
// element has to be a complete JSON value.
std::vector<std::string> commands;

// The caller must hold `mutex`, since this reads `revision` and `answered`.
RemoteSnapshot snapshotLocked() {
    RemoteSnapshot s;
    s.revision = revision;
    s.generatedAt = now();
    RemoteSession claude;
    claude.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    claude.title = "Fix the parser";
    claude.project = "parser";
    claude.projectID = "P1";
    claude.projectTint = 0;
    claude.kind = RemoteSession::Kind::claude;
    claude.status = answered ? RemoteSession::Status::working : RemoteSession::Status::waiting;
    claude.needsAttention = !answered;
    claude.model = "claude-opus-4-1";
    claude.models = {"claude-opus-4-1", "claude-sonnet-4-5"};
    claude.efforts = {"low", "medium", "high"};
    claude.effort = "medium";
    claude.contextPercent = 42;
    claude.lastActivity = now();
    // The question exists only while the session waits. Its id must equal the one the command case
    // in `serve` compares, or no answer would ever settle it.
    if (!answered) {
        claude.question = "Edit: src/parser.c";
        claude.questionID = "7-1f2e3d";
    }
    RemoteSession shell;
    shell.id = "B621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Markup in the title: a page that inserted it as HTML would show a bold x instead of the
    // literal tags.
    shell.title = "<b>x</b>";
    shell.project = "site";
    shell.projectID = "P2";
    shell.projectTint = 2;
    shell.kind = RemoteSession::Kind::shell;
    shell.status = RemoteSession::Status::idle;
    shell.lastActivity = dateFromSeconds(secondsSince1970(now()) - 600);
    s.sessions = {claude, shell};
    s.quotas = {{"five_hour", "5-hour", 80, std::nullopt}, {"seven_day", "Weekly", 93, dateFromSeconds(1709290000)}};
    return s;
}

// `send` may take only part of the bytes, so this loops from where it stopped. MSG_NOSIGNAL turns
// a vanished peer into an error return; without it SIGPIPE would end the whole harness. On failure
// the rest is dropped silently.
void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string control(const std::string& path) {
    std::lock_guard lock(mutex);
    if (path == "/harness/commands") {
        std::string out = "[";
        // The comma goes before every element but the first: no commands give `[]`, two give
        // `[a,b]`.
        for (std::size_t i = 0; i < commands.size(); ++i) out += (i ? "," : "") + commands[i];
        return out + "]";
    }
    if (path == "/harness/unauthorized") unauthorized = true;
    if (path == "/harness/down") down = true;
    if (path == "/harness/up") down = false;
    // Wakes waiting event requests so that going down drops them at once instead of after their
    // timeout.
    changed.notify_all();
    return "{}";
}

// Owns `fd` and closes it on every way out.
void serve(int fd) {
    std::string received;
    char buffer[65536];
    std::optional<RemoteProtocol::ParsedRequest> request;
    // A request may arrive in several pieces, so the whole text received so far is parsed again
    // after each read. A peer that closes before the request is complete gets no answer.
    while (!request) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        received.append(buffer, static_cast<std::size_t>(n));
        request = RemoteProtocol::parseHTTPRequest(received);
    }
    // Handled before the `down` and token checks; otherwise `/harness/up` could not bring a downed
    // harness back.
    if (request->path.rfind("/harness/", 0) == 0) {
        sendAll(fd, RemoteResponse::json(control(request->path)).httpBytes());
        ::close(fd);
        return;
    }
    std::string expected;
    {
        std::lock_guard lock(mutex);
        const bool api = request->path.rfind("/api", 0) == 0;
        if (api && down) {
            ::close(fd);
            return;
        }
        // Swapping the expected token makes the real router refuse the page's valid one, so the
        // 401 comes from the production path.
        expected = unauthorized && api ? std::string("revoked") : token;
    }
    const std::optional<std::string_view> body =
        request->body.empty() ? std::nullopt : std::optional<std::string_view>(request->body);
    RemoteResponse response = RemoteProtocol::route(request->method, request->path, body,
                                                    RemoteProtocol::bearerToken(request->headers), expected,
                                                    RemoteWebUI::html());
    // The router leaves a request here when the answer needs data; otherwise its response goes out
    // as it is. `r` refers into `response`, so each case must finish reading `r` before assigning
    // `response`.
    if (response.request) {
        std::unique_lock lock(mutex);
        const RemoteRequest& r = *response.request;
        switch (r.kind) {
            case RemoteRequest::Case::page: break;
            case RemoteRequest::Case::snapshot:
                response = RemoteResponse::json(*RemoteWire::encode(snapshotLocked()), 200, revision);
                break;
            case RemoteRequest::Case::events:
                // The wait releases `mutex`, so commands can proceed meanwhile. With `since` 1 and
                // revision 1 it sleeps until a command makes the revision 2, then sends a
                // snapshot; after two seconds without change it sends no content. A differing
                // `since` returns immediately.
                changed.wait_for(lock, std::chrono::seconds(2), [&] { return revision != r.since || down; });
                // The switch may have been thrown during the wait, after the earlier check passed.
                if (down) {
                    ::close(fd);
                    return;
                }
                response = revision != r.since
                               ? RemoteResponse::json(*RemoteWire::encode(snapshotLocked()), 200, revision)
                               : RemoteResponse::noContent(revision);
                break;
            case RemoteRequest::Case::feed: {
                RemoteFeed feed;
                feed.session = r.session;
                feed.revision = revision;
                if (r.raw) {
                    feed.screen = {"$ make", "cc -o parser parser.c"};
                } else {
                    feed.entries = {{"1", RemoteFeedEntry::Role::user, "fix the parser", {}, {}, {}},
                                    {"2", RemoteFeedEntry::Role::tool, "", "Edit", "src/parser.c", {}}};
                }
                response = RemoteResponse::json(*RemoteWire::encode(feed));
                break;
            }
            case RemoteRequest::Case::command: {
                // Recorded before the pause, so the test can already read the command while its
                // reply is pending. Unlocking keeps other requests running during the sleep.
                commands.push_back(RemoteWire::encode(*r.command));
                lock.unlock();
                // Slow enough for the test to see the buttons disabled.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                lock.lock();
                const RemoteCommand& c = *r.command;
                // Only an approve or deny carrying the waiting question's id settles it; other
                // commands still raise the revision and get the same ok.
                if ((c.kind() == RemoteCommand::Case::approve || c.kind() == RemoteCommand::Case::deny) &&
                    c.questionID() == std::optional<std::string>("7-1f2e3d")) {
                    answered = true;
                }
                ++revision;
                changed.notify_all();
                response = RemoteResponse::json("{\"ok\":true}");
                break;
            }
        }
    }
    // The lock is gone by now, so a slow reader cannot stall other threads.
    sendAll(fd, response.httpBytes());
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_harness TOKEN\n");
        return 2;
    }
    token = argv[1];
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; `getsockname` then writes the chosen port back into
    // `address`.
    address.sin_port = 0;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 32) != 0) {
        std::perror("page_harness");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%d\n", ntohs(address.sin_port));
    // Stdout to a pipe is block buffered, so without the flush a parent would wait for the port
    // indefinitely. The socket already listens, so the parent may connect at once.
    std::fflush(stdout);
    while (true) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A thread per connection keeps a waiting event request or a delayed command from blocking
        // the accept loop.
        std::thread(serve, fd).detach();
    }
}
