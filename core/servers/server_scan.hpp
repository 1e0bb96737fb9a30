// The platform-free half of the dev-server monitor: lsof's and ps's output
// turned into server records, the framework a server runs, the agents' own
// background helpers, and the project a server's folder belongs to. No
// state; malformed lines are skipped, nothing fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/servers/local_server.hpp"

namespace orvane::ServerScan {

// Lower-case prefixes of process names whose listeners are never reported:
// system and desktop services, not the user's servers.
inline constexpr std::array<std::string_view, 24> ignoredProcessPrefixes = {
    "rapportd",    "sharingd",   "controlce",    "airplay",         "identitys",  "universala",
    "remotepair",  "assistantd", "bluetoothd",   "spotify",         "dropbox",    "onedrive",
    "figma",       "raycast",    "adobe",        "creative",        "google drive", "backup and sync",
    "logioption",  "ollama",     "mdnsrespon",   "launchd",         "sshd",       "systemd"};

struct FrameworkPattern {
    std::string_view needle;  // lower case
    std::string_view label;
};
// The first row whose needle occurs in the lower-cased command wins: specific
// needles stand before the ones they contain, frameworks before runtimes.
inline constexpr std::array<FrameworkPattern, 50> frameworkPatterns = {{
    {"claude-mem", "claude-mem"}, {"next dev", "Next.js"},      {"next-server", "Next.js"},
    {"next start", "Next.js"},    {"vitest", "Vitest"},         {"vite", "Vite"},
    {"nuxt", "Nuxt"},             {"astro", "Astro"},           {"remix", "Remix"},
    {"svelte-kit", "SvelteKit"},  {"sveltekit", "SvelteKit"},   {"storybook", "Storybook"},
    {"docusaurus", "Docusaurus"}, {"gatsby", "Gatsby"},         {"react-scripts", "React"},
    {"ng serve", "Angular"},      {"@angular", "Angular"},      {"expo", "Expo"},
    {"webpack", "webpack"},       {"vercel dev", "Vercel"},     {"wrangler", "Wrangler"},
    {"live-server", "live-server"}, {"http-server", "http-server"}, {"puma", "Rails"},
    {"rails", "Rails"},           {"manage.py", "Django"},      {"django", "Django"},
    {"fastapi", "FastAPI"},       {"uvicorn", "Uvicorn"},       {"gunicorn", "Gunicorn"},
    {"flask", "Flask"},           {"streamlit", "Streamlit"},   {"jupyter", "Jupyter"},
    {"http.server", "Python"},    {"artisan serve", "Laravel"}, {"artisan", "Laravel"},
    {"php -s", "PHP"},            {"hugo", "Hugo"},             {"jekyll", "Jekyll"},
    {"com.docker", "Docker"},     {"docker", "Docker"},         {"caddy", "Caddy"},
    {"nginx", "nginx"},           {"deno", "Deno"},             {"bun", "Bun"},
    {"node", "Node.js"},          {"python", "Python"},         {"ruby", "Ruby"},
    {"java", "Java"},             {"dotnet", ".NET"},
}};

// Output of `lsof -nP -iTCP -sTCP:LISTEN -Fpcn`: one record per process and
// loopback or wildcard port of 1024 and up (IPv4 and IPv6 on one port count
// once), command and folder absent, in ascending port order (stable).
[[nodiscard]] std::vector<LocalServer> parseListeners(std::string_view output);
// Output of `lsof -a -p <pids> -d cwd -Fpn`: pid to working folder.
[[nodiscard]] std::unordered_map<std::int32_t, std::string> parseCwds(std::string_view output);
// Output of `ps -o pid= -o command= -p <pids>`: pid to command line.
[[nodiscard]] std::unordered_map<std::int32_t, std::string> parseCommands(std::string_view output);

// The label a server is shown under: the first framework pattern found in the
// lower-cased command (the process name when there is none), else the
// process name as it is.
[[nodiscard]] std::string framework(const std::optional<std::string>& command, std::string_view processName);
// The agents' own helpers (claude-mem, Claude plugins), kept apart from the
// user's servers.
[[nodiscard]] bool isBackgroundTool(const std::optional<std::string>& command);
// The project path that owns the folder: equal to it or a parent of it as
// plain text; the deepest wins, the earlier between equally long ones.
[[nodiscard]] std::optional<std::string> matchProject(const std::optional<std::string>& cwd,
                                                      std::span<const std::string> projectPaths);

}  // namespace orvane::ServerScan
