/*
 * Times two pieces of the remote-control code with Google Benchmark: encoding a full snapshot, and
 * parsing then routing one HTTP request. Each benchmark builds its input once before its loop, so
 * only the library calls and the release of their results are timed. The two share no state and
 * can run in any order.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/remote/remote_protocol.hpp"
#include "core/remote/remote_wire.hpp"

namespace {

using namespace orvane;

// What a phone polls for: 30 sessions with their settings and questions.
void BM_RemoteSnapshotEncode(benchmark::State& state) {
    RemoteSnapshot snapshot;
    snapshot.revision = 1234;
    snapshot.generatedAt = dateFromSeconds(1709280309);
    for (int i = 0; i < 30; ++i) {
        RemoteSession s;
        // Starting at 10 keeps the suffix at two digits for all 30 sessions (10 to 39), so each id
        // stays 36 characters long.
        s.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E" + std::to_string(10 + i);
        s.title = "Refactor the parser of module " + std::to_string(i) + " / tests";
        s.project = "project-" + std::to_string(i % 5);
        s.projectID = "B621E1F8-C36C-495A-93FC-0C247A3E6E" + std::to_string(10 + i % 5);
        s.projectTint = i % 8;
        s.kind = RemoteSession::Kind::claude;
        // Sessions 0, 3, 6 and so on wait: 10 of the 30.
        s.status = i % 3 == 0 ? RemoteSession::Status::waiting : RemoteSession::Status::working;
        s.model = "claude-opus-4-1";
        s.effort = "high";
        s.permissionMode = "default";
        s.models = {"claude-opus-4-1", "claude-sonnet-4-5", "claude-haiku-4-5"};
        s.efforts = {"low", "medium", "high"};
        s.permissionModes = {"default", "acceptEdits", "plan", "bypassPermissions"};
        s.contextPercent = 42.5;
        s.lastActivity = dateFromSeconds(1709280000 + i);
        s.question = "Bash: npm test -- --watch=false";
        s.questionID = "12-9f86d081884c7d65";
        snapshot.sessions.push_back(s);
    }
    snapshot.quotas = {{"five_hour", "5-hour", 74.6, dateFromSeconds(1709290000)}, {"seven_day", "Weekly", 12, {}}};
    for (auto _ : state) benchmark::DoNotOptimize(RemoteWire::encode(snapshot));
}
BENCHMARK(BM_RemoteSnapshotEncode);

// A command request of 16 KB, parsed and routed as the server does.
void BM_RemoteParseAndRoute(benchmark::State& state) {
    // The fixed JSON around the text takes 78 bytes, so the body comes to 16342, just under 16 KB.
    const std::string body = R"({"action":"prompt","session":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":")" +
                             std::string(16 * 1024 - 120, 'a') + "\"}";
    const std::string token(43, 'T');
    // Content-Length is taken from the body itself, so the two stay in step when the text changes.
    const std::string bytes = "POST /api/command HTTP/1.1\r\nHost: 192.168.1.5:8787\r\nAuthorization: Bearer " + token +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
    for (auto _ : state) {
        auto request = RemoteProtocol::parseHTTPRequest(bytes);
        // The parse result is dereferenced unchecked, so the request built above must stay one the
        // parser accepts.
        auto response = RemoteProtocol::route(request->method, request->path, request->body,
                                              RemoteProtocol::bearerToken(request->headers), token, "");
        benchmark::DoNotOptimize(response);
    }
    // Throughput counts the headers as well as the body.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RemoteParseAndRoute);

}  // namespace
