/*
 * Checks the launcher's decisions from the state of the tools and the user's picks to the request
 * that starts a session. FakeTools supplies install and sign-in answers through the same callbacks
 * the launcher functions query, so no real tool is run. The tests go from the offered kinds and
 * sign-ins, through the install suggestion and default project, to validation and the final
 * request. Validation and request are checked on the same table, because a state with a message
 * must not produce a request.
 */
#include "core/workspace/launcher.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvane::Launcher {
namespace {

// The tools as the manager would publish them: which agents are installed
// and the sign-in state of each tool looked at so far.
struct FakeTools {
    // A kind without an entry counts as not installed, the same as one set to false.
    std::map<SessionKind, bool> installed;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, AuthState, std::less<>> auth;

    // The callbacks keep a pointer to this object and read its maps when called, so it has to
    // outlive their use. toolState is not set here; the install test adds it itself.
    Tools tools() const {
        Tools t;
        t.isInstalled = [this](SessionKind k) {
            // Kinds that are not agents have nothing to install, so shell and service are offered
            // even with empty maps.
            if (!isAgent(k)) return true;
            const auto it = installed.find(k);
            return it != installed.end() && it->second;
        };
        t.isConnected = [this](SessionKind k) {
            const AgentTool* tool = AgentTool::forKind(k);
            // A kind with no tool behind it has no sign-in and counts as connected.
            if (tool == nullptr) return true;
            const auto it = auth.find(tool->id);
            return it != auth.end() && it->second == AuthState::connected;
        };
        // Keeps a tool not yet looked at (no value) apart from one whose check is still running
        // (checking).
        t.authState = [this](std::string_view id) -> std::optional<AuthState> {
            const auto it = auth.find(id);
            return it == auth.end() ? std::nullopt : std::optional(it->second);
        };
        return t;
    }
};

std::vector<std::string_view> ids(const std::vector<AgentTool>& tools) {
    std::vector<std::string_view> out;
    for (const auto& t : tools) out.push_back(t.id);
    return out;
}

using K = SessionKind;

TEST(Launcher, KindsAndSignInsFollowInstallAndSignInStates) {
    struct Case {
        const char* name;
        FakeTools tools;
        std::vector<SessionKind> kinds;
        std::vector<std::string_view> connectable;
    };
    // An installed agent is offered as a kind once connected and as a sign-in once known to be
    // notConnected; while its state is checking or unknown it is neither. With claude connected
    // and codex not, the kinds are claude, shell and service, and codex is the one sign-in. An
    // agent that isn't installed appears in neither list, whatever its sign-in state.
    const Case cases[] = {
        {"nothing installed", {}, {K::shell, K::service}, {}},
        {"all signed in",
         {{{K::claude, true}, {K::codex, true}, {K::gemini, true}},
          {{"claude", AuthState::connected}, {"codex", AuthState::connected}, {"gemini", AuthState::connected}}},
         {K::claude, K::codex, K::gemini, K::shell, K::service},
         {}},
        {"codex installed, not signed in",
         {{{K::claude, true}, {K::codex, true}}, {{"claude", AuthState::connected}, {"codex", AuthState::notConnected}}},
         {K::claude, K::shell, K::service},
         {"codex"}},
        {"still checking: neither card nor chip",
         {{{K::claude, true}}, {{"claude", AuthState::checking}}},
         {K::shell, K::service},
         {}},
        {"not looked at yet", {{{K::gemini, true}}, {}}, {K::shell, K::service}, {}},
        {"signed in but not installed",
         {{{K::codex, false}}, {{"codex", AuthState::connected}, {"gemini", AuthState::notConnected}}},
         {K::shell, K::service},
         {}},
    };
    for (const Case& c : cases) {
        const Tools t = c.tools.tools();
        EXPECT_EQ(availableKinds(t), c.kinds) << c.name;
        EXPECT_EQ(ids(connectableTools(t)), c.connectable) << c.name;
        // The default is the first kind offered, which is shell when no agent is ready.
        EXPECT_EQ(defaultKind(t), c.kinds.front()) << c.name;
    }
}

// Only a probe that found no agent tool at all suggests installing one.
TEST(Launcher, InstallSuggestionOnlyWhenEveryToolIsMissing) {
    using C = ToolState::Case;
    struct Case {
        const char* name;
        std::map<std::string, C, std::less<>> states;
        bool suggests;
    };
    // One tool in any state but missing is enough to hold the suggestion back, and so is one with
    // no state yet: the last row knows only about claude and suggests nothing.
    const Case cases[] = {
        {"all missing", {{"claude", C::missing}, {"codex", C::missing}, {"gemini", C::missing}}, true},
        {"one installed", {{"claude", C::missing}, {"codex", C::installed}, {"gemini", C::missing}}, false},
        {"one installing", {{"claude", C::installing}, {"codex", C::missing}, {"gemini", C::missing}}, false},
        {"still checking", {{"claude", C::missing}, {"codex", C::checking}, {"gemini", C::missing}}, false},
        {"not looked at yet", {{"claude", C::missing}}, false},
    };
    for (const auto& c : cases) {
        Tools t = FakeTools{}.tools();
        // An id the row leaves out answers with no value, as a tool not yet probed would.
        t.toolState = [&c](std::string_view id) -> std::optional<ToolState> {
            const auto it = c.states.find(id);
            if (it == c.states.end()) return std::nullopt;
            return ToolState{it->second, std::nullopt};
        };
        const auto suggestion = installSuggestion(t);
        EXPECT_EQ(suggestion.has_value(), c.suggests) << c.name;
        if (suggestion) {
            EXPECT_EQ(*suggestion, "npm install -g @anthropic-ai/claude-code") << c.name;
        }
    }
    EXPECT_EQ(installSuggestion(FakeTools{}.tools()), std::nullopt) << "no tools service";
}

TEST(Launcher, DefaultProjectPrefersTheSelectionThenTheSessionsThenTheFirst) {
    const Project a{Uuid::random(), "a", "/a"};
    const Project b{Uuid::random(), "b", "/b"};
    const Project c{Uuid::random(), "c", "/c"};
    const std::vector<Project> projects{a, b, c};
    const Uuid gone = Uuid::random();
    struct Case {
        const char* name;
        std::optional<Uuid> selected;
        std::optional<Uuid> sessions;
        std::optional<Uuid> expected;
    };
    // Each id is tried in turn and skipped when absent or not in the list. With both set to gone,
    // neither is found and the first project, a, is used.
    const Case cases[] = {
        {"selected project", b.id, c.id, b.id},
        {"selected session's project", std::nullopt, c.id, c.id},
        {"first project", std::nullopt, std::nullopt, a.id},
        {"a selected id naming no project is passed over", gone, c.id, c.id},
        {"both gone", gone, gone, a.id},
    };
    for (const Case& cs : cases) EXPECT_EQ(defaultProject(projects, cs.selected, cs.sessions), cs.expected) << cs.name;
    // With no projects there is nothing to fall back on, even when ids are given.
    EXPECT_EQ(defaultProject({}, a.id, a.id), std::nullopt);
}

TEST(Launcher, ValidationAndTheRequestSent) {
    const Project web{Uuid::random(), "Web", "/web"};
    const std::vector<Project> one{web};
    struct Case {
        const char* name;
        std::vector<Project> projects;
        State state;
        std::optional<std::string_view> message;
        std::optional<Request> request;
    };
    // The state holds project, kind, command and title. An empty project list is reported before a
    // missing pick, and a removed project counts as not picked. Only a service needs a command,
    // and only an empty one is refused: two blanks pass and are sent untrimmed, as titles are. For
    // other kinds the request has no command, even if one was typed earlier.
    const Case cases[] = {
        {"no project at all", {}, {std::nullopt, K::claude, "", ""}, "launcher.addFirst", std::nullopt},
        {"none picked", one, {std::nullopt, K::claude, "", ""}, "launcher.chooseFirst", std::nullopt},
        {"picked project was removed", one, {Uuid::random(), K::shell, "", ""}, "launcher.chooseFirst", std::nullopt},
        {"service without a command", one, {web.id, K::service, "", "api"}, "launcher.fillCommand", std::nullopt},
        {"service with blanks: passed as typed", one, {web.id, K::service, "  ", ""}, std::nullopt,
         Request{K::service, web.id, "  ", ""}},
        {"service command as typed", one, {web.id, K::service, "npm run dev ", " dev "}, std::nullopt,
         Request{K::service, web.id, "npm run dev ", " dev "}},
        {"an agent passes no command, kept from a service pick", one, {web.id, K::claude, "npm run dev", ""},
         std::nullopt, Request{K::claude, web.id, std::nullopt, ""}},
        {"shell with an untrimmed title", one, {web.id, K::shell, "", "  logs "}, std::nullopt,
         Request{K::shell, web.id, std::nullopt, "  logs "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validationMessage(c.state, c.projects), c.message) << c.name;
        // Launching must be possible exactly when there is no message, so a new rule in one
        // function has to show in the other.
        EXPECT_EQ(canLaunch(c.state, c.projects), !c.message.has_value()) << c.name;
        EXPECT_EQ(launchRequest(c.state, c.projects), c.request) << c.name;
    }
}

TEST(Launcher, ConnectStartsTheToolsLoginInThePickedProject) {
    const Project web{Uuid::random(), "Web", "/web"};
    const std::vector<Project> projects{web};
    const AgentTool& codex = *AgentTool::withId("codex");
    const AgentTool& claude = *AgentTool::withId("claude");
    // Codex signs in through a command of its own, while Claude's request has none and just opens
    // a session of its kind. The title is passed on unchanged.
    EXPECT_EQ(connectRequest(codex, web.id, projects, "Connect Codex"),
              (Request{K::codex, web.id, std::string("codex login"), "Connect Codex"}));
    EXPECT_EQ(connectRequest(claude, web.id, projects, "Connect Claude Code"),
              (Request{K::claude, web.id, std::nullopt, "Connect Claude Code"}));
    EXPECT_EQ(connectRequest(codex, std::nullopt, projects, "x"), std::nullopt);
    EXPECT_EQ(connectRequest(codex, Uuid::random(), projects, "x"), std::nullopt);
    // A copy, so clearing its kind leaves the looked-up tool as it was. Without a kind there is no
    // session to request.
    AgentTool kindless = codex;
    kindless.sessionKind.reset();
    EXPECT_EQ(connectRequest(kindless, web.id, projects, "x"), std::nullopt);
}

}  // namespace
}  // namespace orvane::Launcher
