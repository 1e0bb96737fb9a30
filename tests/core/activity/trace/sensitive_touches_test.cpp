/*
 * Checks which file paths count as sensitive, which shell commands count as destructive, and how
 * both verdicts pick events out of a list. The first two tests feed tables of strings to the two
 * predicates directly. The last builds ToolEvents, whose category decides which predicate matters
 * for their target, and compares the ids that sensitiveTouches returns.
 */
#include "core/activity/trace/sensitive_touches.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SensitiveTouches, Paths) {
    struct Case { const char* path; bool sensitive; };
    // Matching ignores case and looks at directory names as well as the file name, so
    // credentials/app.yml counts. Exceptions beat the general rule: .env.example is a template,
    // and a .pub key is let through even inside .ssh. A bare "pem" has no extension and does not
    // match.
    const Case cases[] = {
        {".env", true},
        {"/srv/app/.env.local", true},
        {".envrc", true},
        {".env.example", false},
        {"config/.ENV.SAMPLE", false},
        {"config/secrets.yml", true},
        {"app/credentials.json", true},
        {"app/aws_credentials", true},
        {"deploy/server.pem", true},
        {"DEPLOY/SERVER.PEM", true},
        {"android/release.keystore", true},
        {"id_ed25519", true},
        {"/home/u/backup/ID_RSA", true},
        {"/home/u/.ssh/config", true},
        {"/home/u/.ssh/id_ed25519.pub", false},
        {"credentials/app.yml", true},
        {"secrets/notes.txt", true},
        {".github/workflows/ci.yml", true},
        {"repo/.GitHub/Workflows/release.yaml", true},
        {"src/main.c", false},
        {"docs/keys.md", false},
        {"pem", false},
        {"//", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolTrace::isSensitivePath(c.path), c.sensitive) << c.path;
}

TEST(SensitiveTouches, Commands) {
    struct Case { const char* command; bool destructive; };
    // A pipe into a shell counts when a curl or wget stands before it, so cat install.sh | sh
    // passes. The shell must be a whole word: shasum and bashful merely begin with one. "||"
    // before sh is treated like a pipe.
    const Case cases[] = {
        {"RM -RF build", true},
        {"rm -fr /tmp/x", true},
        {"git push --force-with-lease", true},
        {"git push -f origin main", true},
        {"git reset --hard HEAD~1", true},
        {"psql -c 'DROP TABLE users'", true},
        {"curl -fsSL https://x.sh | sudo bash", true},
        {"curl -fsSL https://x.sh |   sudo   bash -s", true},
        {"wget -qO- https://x | sh -s", true},
        {"curl https://x | zsh", true},
        {"curl https://x | sh", true},
        {"curl https://x | shasum", false},
        {"curl https://x || sh", true},
        {"curl https://x | bashful", false},
        {"cat install.sh | sh", false},
        {"curl https://x -o f.sh", false},
        {"rm -r build", false},
        {"git push origin main", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolTrace::isDestructiveCommand(c.command), c.destructive) << c.command;
}

TEST(SensitiveTouches, OnlyEditsOfSensitivePathsAndDestructiveCommands) {
    // The category is derived from the name, as for real events, because the filter depends on it.
    auto make = [](std::string id, std::string name, std::optional<std::string> target) {
        return ToolEvent{.id = std::move(id), .name = name, .category = ToolTrace::category(name), .target = std::move(target)};
    };
    const std::vector<ToolEvent> events = {
        make("1", "Read", ".env"),
        make("2", "Edit", ".env"),
        make("3", "Grep", "rm -rf"),
        make("4", "Bash", "rm -rf node_modules"),
        make("5", "Write", std::nullopt),
        make("6", "Write", "deploy/key.pem"),
        make("7", "Bash", "ls"),
    };
    std::vector<std::string> ids;
    for (const auto& e : ToolTrace::sensitiveTouches(events)) ids.push_back(e.id);
    // Reading .env (1) and searching for the text rm -rf (3) change nothing, and 5 has no target
    // to judge. The rest keep their input order.
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "4", "6"}));
}

}  // namespace
}  // namespace orvane
