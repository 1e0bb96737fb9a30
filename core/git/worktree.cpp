/*
 * Works out what adding or removing a git worktree involves, running no git command and copying no
 * file itself. plan() chains the steps of a creation: the branch name comes first because the path
 * is built from it, and the ports come before the environment overrides that report them. For a
 * removal, parseWorktreeList() gives the entries, removalVerdict() judges one of them together
 * with facts from the caller, and mayDeleteBranch() later compares the branch tip kept in that
 * verdict with the current one.
 */
#include "core/git/worktree.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "core/foundation/text.hpp"

namespace orvane {

std::string_view rawValue(RemovalConcern concern) {
    switch (concern) {
        case RemovalConcern::mainWorktree: return "mainWorktree";
        case RemovalConcern::bareRepository: return "bareRepository";
        case RemovalConcern::locked: return "locked";
        case RemovalConcern::uncommittedChanges: return "uncommittedChanges";
        case RemovalConcern::detachedHead: return "detachedHead";
        case RemovalConcern::unmergedBranch: return "unmergedBranch";
        case RemovalConcern::ignoredFiles: return "ignoredFiles";
    }
    return "unmergedBranch";
}

namespace Worktree {

namespace {

// Changes ASCII letters only, so the bytes of longer UTF-8 sequences pass through unharmed and the
// locale plays no part.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::optional<std::string> nonEmpty(std::string_view s) {
    if (s.empty()) return std::nullopt;
    return std::string(s);
}

// Compared with the lowered name of an entry, so each name here must be in lower case: "pods" is
// what matches "Pods".
const std::unordered_set<std::string_view>& excludedNames() {
    static const std::unordered_set<std::string_view> names{
        ".git", "node_modules", "vendor", ".next", "pods", "dist", "build", "out", "target", ".nuxt", ".svelte-kit",
        ".turbo", ".cache", ".parcel-cache", ".venv", "venv", "__pycache__", ".mypy_cache", ".pytest_cache",
        ".gradle", ".idea", ".ds_store", "coverage"};
    return names;
}

// Compared with the name as it stands, so case counts here, unlike in excludedNames().
const std::unordered_set<std::string_view>& alwaysCopied() {
    static const std::unordered_set<std::string_view> names{
        ".npmrc", ".yarnrc", ".yarnrc.yml", ".netrc", ".tool-versions", ".python-version", ".node-version",
        ".ruby-version", ".secrets", "certs", ".certs", ".certificates"};
    return names;
}

// Endings that keep an ".env." file from being copied, as in ".env.example".
constexpr std::array<std::string_view, 5> templateSuffixes{".example", ".sample", ".template", ".dist", ".defaults"};
// In order of preference: with both pnpm-lock.yaml and package-lock.json present, setupCommands()
// takes the first.
constexpr std::array<std::string_view, 5> lockfiles{"pnpm-lock.yaml", "yarn.lock", "bun.lockb", "bun.lock",
                                                    "package-lock.json"};

// The name of an entry: trailing "/" gone, then its last component.
std::string_view entryName(std::string_view candidate) {
    while (!candidate.empty() && candidate.back() == '/') candidate.remove_suffix(1);
    // "apps/web/" gives "web"; a candidate made of slashes alone gives an empty name, which
    // filesToCopy() skips.
    const auto slash = candidate.rfind('/');
    return slash == std::string_view::npos ? candidate : candidate.substr(slash + 1);
}

bool isTrimmed(char c) { return c == '-' || c == '.' || c == '_'; }

// Strips separators from both ends and then a closing ".lock", which git refuses in a branch name.
// It repeats because one cut can bare the next: "fix.lock.lock-" goes through "fix.lock.lock" and
// "fix.lock" to "fix". Nothing may be left, so callers put in the fallback name.
void cleanLeaf(std::string& leaf) {
    std::size_t start = 0;
    while (start < leaf.size() && isTrimmed(leaf[start])) ++start;
    leaf.erase(0, start);
    const auto trimEnd = [&] {
        while (!leaf.empty() && isTrimmed(leaf.back())) leaf.pop_back();
    };
    trimEnd();
    while (endsWith(lower(leaf), ".lock")) {
        leaf.resize(leaf.size() - 5);
        trimEnd();
    }
}

// Case, diacritics and width folded away: compatibility decomposition,
// combining marks dropped, then case folding.
std::string foldedText(std::string_view text) {
    // ASCII text has no marks or compatibility forms, so lowering it is the whole folding and ICU
    // is not needed.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return lower(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // When ICU fails the text goes on undecomposed: a precomposed "É" then keeps its accent but is
    // still case folded.
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(source, status) : source;
    if (U_FAILURE(status)) decomposed = source;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        // Reads and steps by whole code points, since one outside the basic plane takes two UTF-16
        // units.
        const UChar32 c = decomposed.char32At(i);
        // Decomposition has turned "É" into "E" and a combining accent; without the accent, case
        // folding leaves a plain "e".
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    kept.foldCase();
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace

// Reads the blocks of git's porcelain worktree list. A "worktree" line opens an entry and the
// lines after it fill it in; a blank line, the next "worktree" line or the end of the text closes
// it.
std::vector<WorktreeEntry> parseWorktreeList(std::string_view text) {
    std::vector<WorktreeEntry> result;
    std::optional<WorktreeEntry> open;
    const auto close = [&] {
        if (open && !open->path.empty()) {
            // Git lists the main worktree first, so only the first entry kept can be main. When
            // that one is bare, no later entry takes its place, as the result is no longer empty.
            open->isMain = result.empty() && !open->isBare;
            result.push_back(std::move(*open));
        }
        open.reset();
    };
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // After the last line the position moves past the size, which ends the loop. CR LF counts
        // as one break; taken as two it would show a blank line after each line and close the
        // entry early.
        if (end == text.size()) pos = text.size() + 1;
        else pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);

        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            close();
            continue;
        }
        // Only the first space separates, so a path or a reason with spaces in it stays whole.
        const auto space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        if (key == "worktree") {
            close();
            open = WorktreeEntry{};
            open->path = std::string(value);
            continue;
        }
        // An attribute with no open entry belongs to nothing, such as one after a blank line.
        if (!open) continue;
        if (key == "HEAD") {
            open->head = nonEmpty(value);
        } else if (key == "branch") {
            std::string_view name = value;
            // Only the prefix of local branches goes, so "refs/heads/feat/x" becomes "feat/x" with
            // its own slash kept.
            if (name.starts_with("refs/heads/")) name.remove_prefix(11);
            open->branch = nonEmpty(name);
        } else if (key == "bare") {
            open->isBare = true;
        } else if (key == "detached") {
            open->isDetached = true;
        } else if (key == "locked") {
            open->isLocked = true;
            // "locked" without a reason sets the flag and leaves the reason none.
            open->lockReason = nonEmpty(value);
        } else if (key == "prunable") {
            open->isPrunable = true;
            open->prunableReason = nonEmpty(value);
        }
    }
    close();
    return result;
}

// The first test that applies decides, so the order is the rule. What blocks a removal comes
// before what a user may confirm, and uncommitted changes come before the prunable case, so a
// prunable entry with changes still asks.
RemovalVerdict removalIsSafe(const WorktreeEntry& entry, bool hasUncommittedChanges, bool isMerged) {
    if (entry.isMain) return RemovalVerdict::block(RemovalConcern::mainWorktree);
    if (entry.isBare) return RemovalVerdict::block(RemovalConcern::bareRepository);
    if (entry.isLocked) return RemovalVerdict::block(RemovalConcern::locked);
    if (hasUncommittedChanges) return RemovalVerdict::confirm(RemovalConcern::uncommittedChanges);
    if (entry.isPrunable) return RemovalVerdict::safe();
    // Comes before the merged test, so an entry without a branch asks even when isMerged is true.
    if (entry.isDetached || !entry.branch) return RemovalVerdict::confirm(RemovalConcern::detachedHead);
    if (isMerged) return RemovalVerdict::safe();
    return RemovalVerdict::confirm(RemovalConcern::unmergedBranch);
}

// Adds to the decision of removalIsSafe() what would be lost. Ignored files turn a removal that
// needed no question into one that does; where another concern already asks, that concern stays
// and the files are only listed with it.
RemovalVerdict removalVerdict(const WorktreeEntry& entry, const RemovalFacts& facts) {
    RemovalVerdict verdict = removalIsSafe(entry, facts.hasUncommittedChanges, facts.isMerged);
    if (verdict.kind == RemovalVerdict::Kind::blocked) return verdict;
    if (verdict.kind == RemovalVerdict::Kind::safe && !facts.ignoredOnlyHere.empty()) {
        verdict = RemovalVerdict::confirm(RemovalConcern::ignoredFiles);
    }
    if (verdict.kind == RemovalVerdict::Kind::needsConfirmation) {
        // Filled in for whichever concern asks, so a question about uncommitted changes also tells
        // of unmerged commits.
        if (!facts.isMerged && entry.branch) {
            verdict.commitsLost = facts.commitsNotInBase;
            verdict.branchTip = facts.branchTip;
        }
        verdict.ignoredFiles = facts.ignoredOnlyHere;
    }
    return verdict;
}

// An unmerged branch may go only while its tip is the one the confirmed verdict recorded. A commit
// added after the question was asked changes the tip and gives false, as does a missing verdict or
// current tip.
bool mayDeleteBranch(bool isMerged, const std::optional<std::string>& currentTip,
                     const std::optional<RemovalVerdict>& confirmed) {
    if (isMerged) return true;
    return confirmed && currentTip && confirmed->branchTip == currentTip;
}

// Turns free text into the last part of a branch name: "Fix: the Login page!" becomes
// "fix-the-login-page" when the limit leaves room for it.
std::string branchLeaf(std::string_view task, std::size_t maxLeafLength) {
    const std::string folded = foldedText(task);
    // A limit of zero is read as one, so the loop can still take a character.
    const std::size_t limit = std::max<std::size_t>(maxLeafLength, 1);
    std::string leaf;
    bool separator = false;
    for (std::size_t pos = 0; pos < folded.size() && leaf.size() < limit;) {
        const std::size_t next = text::nextCharacter(folded, pos);
        const std::string_view character(folded.data() + pos, next - pos);
        pos = next;
        // A character of several bytes that folding left alone, such as a Chinese one, becomes a
        // zero here and so counts as a separator.
        const char c = character.size() == 1 ? character[0] : '\0';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            leaf += c;
            separator = false;
        } else if (separator) {
            continue;
        } else {
            // A run of separators keeps only its first: "a. b" gives "a.b". This also keeps ".."
            // out, which git refuses in a branch name.
            leaf += (c == '.' || c == '-') ? c : '-';
            separator = true;
        }
    }
    // Cleaning comes after the cut to the limit, so the leaf may end up shorter; the fallback name
    // is not measured against the limit.
    cleanLeaf(leaf);
    if (leaf.empty()) leaf = fallbackBranchLeaf;
    return leaf;
}

// Tries the plain leaf, then the endings "-2", "-3" and so on until a name is free. With a limit
// of 10, a taken "login-page" is cut to 8 characters and becomes "login-pa-2". The prefix does not
// count towards the limit.
std::string branchName(std::string_view task, const std::set<std::string>& existing, std::string_view prefix,
                       std::size_t maxLeafLength) {
    const std::string leaf = branchLeaf(task, maxLeafLength);
    std::string candidate = std::string(prefix) + leaf;
    for (int n = 2; existing.contains(candidate); ++n) {
        const std::string suffix = "-" + std::to_string(n);
        // The suffix takes its room from the leaf, but one character stays, so a very small limit
        // can be exceeded.
        const std::size_t room =
            maxLeafLength > suffix.size() ? std::max<std::size_t>(maxLeafLength - suffix.size(), 1) : 1;
        std::string cut = leaf.substr(0, room);  // the leaf is ASCII: characters are bytes
        // The cut may end on a separator, which would stand next to the suffix's dash as in
        // "fix--2".
        cleanLeaf(cut);
        if (cut.empty()) cut = fallbackBranchLeaf;
        candidate = std::string(prefix) + cut + suffix;
    }
    return candidate;
}

namespace {
// Stops at one character, so the root "/" stays a path.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() >= 2 && path.back() == '/') path.remove_suffix(1);
    return path;
}
std::string joined(std::string_view a, std::string_view b) {
    std::string out(a);
    if (!endsWith(out, "/")) out += '/';
    out += b;
    return out;
}
}  // namespace

// Joins base, repository name and branch leaf as plain text, without looking at the disk. The
// repository "/src/app/", the branch "task/fix-login" and the container "/wt" give
// "/wt/app/fix-login".
std::string worktreePath(std::string_view repositoryPath, std::string_view branch,
                         const std::optional<std::string>& container) {
    const std::string_view repo = withoutTrailingSlashes(repositoryPath);
    const auto slash = repo.rfind('/');
    std::string_view name = slash == std::string_view::npos ? repo : repo.substr(slash + 1);
    // Only the root or an empty path ends up without a name.
    if (name.empty()) name = "repo";
    std::string base;
    if (container) {
        base = std::string(withoutTrailingSlashes(*container));
    } else {
        std::string_view parent = ".";
        // A path without a slash has "." as its parent. For "/app" the slash is at 0 and the cut
        // would be empty, so the root is named outright.
        if (slash != std::string_view::npos) parent = slash == 0 ? std::string_view("/") : repo.substr(0, slash);
        base = joined(parent, containerDirectoryName);
    }
    const auto branchSlash = branch.rfind('/');
    // Only the part after the last slash is used, so a branch prefix adds no directory level.
    const std::string_view leaf = branchSlash == std::string_view::npos ? branch : branch.substr(branchSlash + 1);
    return joined(joined(base, name), leaf);
}

// Gives one entry for each place asked for, none where the search runs past the last port, so that
// an index still matches the same index in base.
std::vector<std::optional<int>> allocatePorts(const std::vector<int>& base, const std::unordered_set<int>& taken,
                                              int count) {
    std::vector<std::optional<int>> ports;
    if (count < 1) return ports;
    // Ports given out by this call, so equal bases do not collide: bases 3000 and 3000 with 3001
    // taken give 3000 and 3002.
    std::unordered_set<int> used;
    const auto isUsed = [&](int port) { return taken.contains(port) || used.contains(port); };
    for (int i = 0; i < count; ++i) {
        // Places past the end of base start from its last port, or from the default when base is
        // empty.
        int port = static_cast<std::size_t>(i) < base.size() ? base[static_cast<std::size_t>(i)]
                   : !base.empty()                            ? base.back()
                                                              : defaultBasePort;
        // Unix systems commonly reserve the ports below 1024 for privileged processes, so a lower
        // base starts there.
        port = std::max(port, 1024);
        while (port <= 65535 && isUsed(port)) ++port;
        if (port > 65535) {
            ports.emplace_back();
            continue;
        }
        ports.emplace_back(port);
        used.insert(port);
    }
    return ports;
}

// Names only the ports that moved: originals 3000 and 5173 with ports 3000 and 5174 give
// PORT_2=5174 and no PORT. A place without a port is left out too.
std::map<std::string, std::string> envOverrides(const std::vector<std::optional<int>>& ports,
                                                const std::vector<int>& original) {
    std::map<std::string, std::string> overrides;
    const std::size_t n = std::min(ports.size(), original.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!ports[i] || *ports[i] == original[i]) continue;
        overrides[i == 0 ? std::string("PORT") : "PORT_" + std::to_string(i + 1)] = std::to_string(*ports[i]);
    }
    return overrides;
}

// Chooses by name and returns names, not the paths given: "a/.env" and ".env" come back as a
// single ".env".
std::vector<std::string> filesToCopy(const std::vector<std::string>& candidates,
                                     const std::unordered_map<std::string, long long>& sizes, long long maxBytes) {
    std::vector<std::string> result;
    for (const std::string& candidate : candidates) {
        const std::string_view name = entryName(candidate);
        if (name.empty()) continue;
        const std::string lowered = lower(name);
        if (excludedNames().contains(lowered)) continue;
        bool eligible = name == ".env" || alwaysCopied().contains(name);
        // ".env.local" passes, while ".env.local.EXAMPLE" does not, since the ending is tested in
        // lower case.
        if (!eligible && name.starts_with(".env.")) {
            eligible = std::none_of(templateSuffixes.begin(), templateSuffixes.end(),
                                    [&](std::string_view s) { return endsWith(lowered, s); });
        }
        if (!eligible) continue;
        // The size is looked up by bare name, then by the candidate as given. A file of unknown
        // size is kept, and so is one of exactly maxBytes.
        if (!sizes.empty()) {
            auto size = sizes.find(std::string(name));
            if (size == sizes.end()) size = sizes.find(candidate);
            if (size != sizes.end() && size->second > maxBytes) continue;
        }
        if (std::find(result.begin(), result.end(), name) == result.end()) result.emplace_back(name);
    }
    return result;
}

std::vector<std::string> setupCommands(const std::vector<std::string>& topLevelEntries) {
    // Holds views into topLevelEntries, which must stay unchanged while the set is in use.
    std::unordered_set<std::string_view> names;
    names.reserve(topLevelEntries.size());
    for (const std::string& entry : topLevelEntries) names.insert(entryName(entry));
    ProjectFiles files;
    files.packageJSON = names.contains("package.json");
    for (std::string_view lock : lockfiles)
        if (names.contains(lock)) {
            files.lockfile = std::string(lock);
            break;
        }
    files.podfile = names.contains("Podfile");
    files.cargoToml = names.contains("Cargo.toml");
    files.goMod = names.contains("go.mod");
    files.requirementsTxt = names.contains("requirements.txt");
    files.pyprojectToml = names.contains("pyproject.toml");
    files.uvLock = names.contains("uv.lock");
    files.gemfile = names.contains("Gemfile");
    return setupCommands(files);
}

// Each kind of project adds at most one command, in a fixed order, so a mixed repository gets
// several.
std::vector<std::string> setupCommands(const ProjectFiles& files) {
    std::vector<std::string> commands;
    if (files.packageJSON) {
        // The lock file picks the package manager but counts only beside a package.json. "npm ci"
        // refuses a lock file out of step with package.json, hence the plain install as its second
        // try.
        const std::string lock = files.lockfile.value_or("");
        if (lock == "pnpm-lock.yaml") commands.emplace_back("pnpm install");
        else if (lock == "yarn.lock") commands.emplace_back("yarn install");
        else if (lock == "bun.lockb" || lock == "bun.lock") commands.emplace_back("bun install");
        else if (lock == "package-lock.json") commands.emplace_back("npm ci || npm install");
        else commands.emplace_back("npm install");
    }
    if (files.podfile) commands.emplace_back("pod install");
    if (files.cargoToml) commands.emplace_back("cargo fetch");
    if (files.goMod) commands.emplace_back("go mod download");
    // One Python command at most: uv.lock wins over pyproject.toml, which wins over
    // requirements.txt.
    if (files.uvLock) commands.emplace_back("uv sync");
    else if (files.pyprojectToml) commands.emplace_back("python3 -m pip install -e .");
    else if (files.requirementsTxt) commands.emplace_back("python3 -m pip install -r requirements.txt");
    if (files.gemfile) commands.emplace_back("bundle install");
    return commands;
}

WorktreePlan plan(const PlanInput& input) {
    WorktreePlan result;
    result.branch = branchName(input.task, input.existingBranches);
    // Asks for one port per base port, so without base ports there are no ports and no overrides.
    result.ports = allocatePorts(input.basePorts, input.takenPorts, static_cast<int>(input.basePorts.size()));
    // Uses the final branch name, so a task whose name was taken gets the numbered directory as
    // well.
    result.path = worktreePath(input.repositoryPath, result.branch, input.container);
    result.filesToCopy = filesToCopy(input.topLevelEntries, input.entrySizes, input.maxCopyBytes);
    result.envOverrides = envOverrides(result.ports, input.basePorts);
    result.setupCommands = setupCommands(input.topLevelEntries);
    result.baseBranch = input.baseBranch;
    return result;
}

}  // namespace Worktree

}  // namespace orvane
