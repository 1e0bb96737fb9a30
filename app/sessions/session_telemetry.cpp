/*
 * Finds, claims and follows the transcript an agent writes, and turns its last lines into a
 * reading. A poll first goes back to an abandoned file that was written again, then binds if
 * nothing is bound, then reads the file if its stamp moved; an unchanged file leads to a search
 * for a successor. Sessions compete through one locked table of claimed paths and waiting
 * contenders. make enters an agent session in it, and release has to follow when the session
 * stops, since destroying the last copy withdraws the waiting entry but not the claimed paths.
 */
#include "app/sessions/session_telemetry.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "app/platform/files.hpp"
#include "app/platform/unique_fd.hpp"
#include "core/activity/transcripts/claude_transcript.hpp"
#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/foundation/text.hpp"
#include "core/sessions/transcript_binding.hpp"

namespace orvane {
namespace {

namespace TB = TranscriptBinding;

// A session that has not bound its transcript yet.
struct Waiting {
    SessionKind kind;
    std::string projectPath;
    TB::Contender contender;
};

Date dateOf(const timespec& t) { return dateFromSeconds(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9); }
Date dateOf(const statx_timestamp& t) { return dateFromSeconds(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9); }
Date after(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

bool isJsonl(std::string_view name) {
    // The extension exactly "jsonl", and a name before it.
    return name.size() > 6 && name.ends_with(".jsonl");
}

std::optional<Date> birthAt(int folder, const char* name) {
    struct statx info {};
    if (::statx(folder, name, 0, STATX_BTIME, &info) != 0) return std::nullopt;
    // statx succeeds even where the file system records no birth time; the mask tells whether
    // stx_btime was filled.
    if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    return dateOf(info.stx_btime);
}

// The `.jsonl` entries of a folder in listing order, not recursive; with
// their birth times when asked.
void listJsonl(const std::string& folder, bool births, std::vector<TB::Candidate>& out,
               bool (*keep)(std::string_view) = nullptr) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return;
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) return;
    // From here closedir closes the descriptor; before, the UniqueFd did so on the early return.
    // The number stays valid for birthAt while dir is open.
    const int dirFd = fd.release();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!isJsonl(name) || (keep != nullptr && !keep(name))) continue;
        TB::Candidate candidate{folder + "/" + std::string(name), std::nullopt};
        if (births) candidate.born = birthAt(dirFd, entry->d_name);
        out.push_back(std::move(candidate));
    }
    ::closedir(dir);
}

// The root stays as it is: "/a//" becomes "/a", but "/" keeps its one character.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// The lock guards the other three members and is not recursive: code that holds it must not call a
// method that takes it, nor drop the last copy of a telemetry.
struct TranscriptClaims::State {
    std::mutex lock;
    std::set<std::string> paths;
    std::map<std::uint64_t, Waiting> waiting;
    std::uint64_t lastContender = 0;
};

TranscriptClaims::TranscriptClaims() : state_(std::make_unique<State>()) {}
TranscriptClaims::~TranscriptClaims() = default;

std::set<std::string> TranscriptClaims::claimedPaths() const {
    std::lock_guard guard(state_->lock);
    return state_->paths;
}

// --- Construction and shared state -------------------------------------------

SessionTelemetry SessionTelemetry::make(SessionKind kind, const std::string& projectPath, Date startedAt,
                                        std::optional<std::string> resumeID, std::string home, TimeZone zone,
                                        std::optional<std::string> conversationID,
                                        std::shared_ptr<TranscriptClaims> claims) {
    SessionTelemetry telemetry;
    telemetry.claims = claims ? std::move(claims) : std::make_shared<TranscriptClaims>();
    telemetry.kind = kind;
    char resolved[PATH_MAX];
    // Paths are compared as text, so links are resolved first. A folder that does not resolve
    // keeps its given spelling, less trailing slashes.
    telemetry.projectPath =
        ::realpath(projectPath.c_str(), resolved) != nullptr ? std::string(resolved) : withoutTrailingSlash(projectPath);
    telemetry.startedAt = startedAt;
    telemetry.resumeID = std::move(resumeID);
    telemetry.home = withoutTrailingSlash(std::move(home));
    telemetry.zone = std::move(zone);
    telemetry.conversationID = std::move(conversationID);
    if (isAgent(kind)) {
        // A conversation id goes before a resume id, and the last value is true only with the
        // former. It marks a session that binds by id alone, which findSuccessor looks for.
        TB::Contender contender{startedAt, telemetry.conversationID ? telemetry.conversationID : telemetry.resumeID,
                                telemetry.conversationID.has_value()};
        TranscriptClaims::State& table = telemetry.table();
        std::lock_guard guard(table.lock);
        auto enlistment = std::make_shared<Enlistment>();
        enlistment->claims = telemetry.claims;
        // Counting from 1 leaves 0 for a telemetry without an enlistment, whose contender() then
        // erases nothing from the table.
        enlistment->id = ++table.lastContender;
        table.waiting.emplace(enlistment->id, Waiting{kind, telemetry.projectPath, std::move(contender)});
        telemetry.enlistment = std::move(enlistment);
    }
    return telemetry;
}

// After a claim or a release the entry is already gone and the erase does nothing. The guard
// unlocks at the end of this body, before the claims member is destroyed, so the mutex is still
// alive then.
SessionTelemetry::Enlistment::~Enlistment() {
    TranscriptClaims::State& table = claims->state();
    std::lock_guard guard(table.lock);
    table.waiting.erase(id);
}

// The copy keeps its path fields after giving the paths up in the table, and releaseBeyond
// compares against them.
void SessionTelemetry::release() const {
    std::lock_guard guard(table().lock);
    table().waiting.erase(contender());
    if (boundPath) table().paths.erase(*boundPath);
    if (abandonedPath) table().paths.erase(*abandonedPath);
}

// Say the stopped copy held A and the late poll followed A to B: A is now the abandoned path and
// is skipped, while B is erased. An unset optional equals no path, so if the session stopped
// unbound, whatever the poll bound is freed.
void SessionTelemetry::releaseBeyond(const SessionTelemetry& released) const {
    const auto heldBefore = [&](const std::string& path) {
        return released.boundPath == path || released.abandonedPath == path;
    };
    std::lock_guard guard(table().lock);
    table().waiting.erase(contender());
    if (boundPath && !heldBefore(*boundPath)) table().paths.erase(*boundPath);
    if (abandonedPath && !heldBefore(*abandonedPath)) table().paths.erase(*abandonedPath);
}

// --- Files -----------------------------------------------------------------------

FileStamp SessionTelemetry::fileStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {dateOf(info.st_mtim), static_cast<std::uint64_t>(info.st_size)};
}

std::optional<Date> SessionTelemetry::birthTime(const std::string& path) { return birthAt(AT_FDCWD, path.c_str()); }

std::vector<std::string> SessionTelemetry::readTail(const std::string& path, std::size_t maxBytes, FileStamp& stamp) {
    stamp = {};
    auto opened = openRegularFile(path);
    if (!opened) {
        // A file may exist and still not open. Its stamp is reported all the same, so poll does
        // not try it again until the date or size moves.
        stamp = fileStamp(path);
        return {};
    }
    const auto size = static_cast<std::uint64_t>(opened->info.st_size);
    stamp = {dateOf(opened->info.st_mtim), size};
    // With 1000 bytes and a maxBytes of 400 the read starts at 600; a shorter file is read from 0.
    // A start above 0 tells decodeTail that the text may begin inside a line.
    const std::uint64_t start = size > maxBytes ? size - maxBytes : 0;
    // Bounded by the size seen: a file that grows meanwhile is read next time.
    const std::string bytes = readFileAt(opened->fd.get(), static_cast<off_t>(start), static_cast<std::size_t>(size - start));
    return TB::splitLines(TB::decodeTail(bytes, start > 0));
}

std::vector<std::string> SessionTelemetry::readHead(const std::string& path, std::size_t maxBytes) {
    auto opened = openRegularFile(path);
    if (!opened) return {};
    return TB::splitLines(TB::decodeHead(readFileAt(opened->fd.get(), 0, maxBytes)));
}

// --- Where the transcripts lie -------------------------------------------------------

std::optional<std::string> SessionTelemetry::claudeProjectDirectory() {
    if (claudeFolder) return claudeFolder;
    const std::string projects = home + "/.claude/projects";
    const std::string name = TB::claudeFolderName(projectPath);
    if (!TB::needsCwdCheck(name)) {
        // Stored without a look at the disk, so the folder need not exist yet.
        claudeFolder = projects + "/" + name;
        return claudeFolder;
    }
    // The agent cut the name and appended a hash; its transcripts tell.
    UniqueFd fd(::open(projects.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    DIR* dir = ::fdopendir(fd.release());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        if (TB::matchesClaudeFolder(entry->d_name, name)) folders.push_back(projects + "/" + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& folder : folders) {
        std::vector<TB::Candidate> files;
        listJsonl(folder, false, files);
        for (const auto& file : files) {
            // Several folders can match the cut name; the first with a transcript naming this
            // project settles it. A miss is not stored, so the next call searches again.
            if (TB::namesProjectAsCwd(readHead(file.path, TB::headBytes), projectPath)) {
                claudeFolder = folder;
                return claudeFolder;
            }
        }
    }
    return std::nullopt;
}

namespace {

bool isGeminiSession(std::string_view name) { return GeminiTranscript::isSessionFile(name); }

// The telemetry is not const here because looking up Claude's folder may store it.
std::vector<TB::Candidate> candidatesOf(SessionTelemetry& t, Date now, bool births) {
    std::vector<TB::Candidate> files;
    switch (t.kind) {
    case SessionKind::claude:
        if (auto folder = t.claudeProjectDirectory()) listJsonl(*folder, births, files);
        break;
    case SessionKind::codex:
        for (const std::string& day : TB::codexDayFolders(t.startedAt, now, t.zone))
            listJsonl(t.home + "/.codex/sessions/" + day, births, files);
        break;
    case SessionKind::gemini:
        for (const std::string& folder : GeminiTranscript::candidateTranscriptDirectories(t.projectPath, t.home))
            listJsonl(folder, births, files, isGeminiSession);
        break;
    case SessionKind::shell:
    case SessionKind::service:
        break;
    }
    return files;
}

}  // namespace

std::vector<std::string> SessionTelemetry::candidateFiles(Date now) {
    std::vector<std::string> paths;
    for (auto& candidate : candidatesOf(*this, now, false)) paths.push_back(std::move(candidate.path));
    return paths;
}

// --- Binding -------------------------------------------------------------------------

// Under the lock: the path is this session's now, and it waits no more.
void SessionTelemetry::claim(const std::string& path) {
    table().paths.insert(path);
    table().waiting.erase(contender());
    boundPath = path;
}

bool SessionTelemetry::bindByConversationID() {
    const auto folder = claudeProjectDirectory();
    if (!folder) return false;
    const std::string path = *folder + "/" + *conversationID + ".jsonl";
    // The agent may not have created the file yet; false leaves the session waiting, and the next
    // poll tries again.
    if (!openRegularFile(path)) return false;
    std::lock_guard guard(table().lock);
    if (table().paths.contains(path)) return false;
    claim(path);
    return true;
}

bool SessionTelemetry::bindByResumeID(Date now) {
    if (!resumeID || resumeID->empty()) return false;
    // Taken before the listing so that the match and the claim see the same table. It is released
    // on return, which bind relies on: it locks the same mutex next.
    std::lock_guard guard(table().lock);
    const auto files = candidatesOf(*this, now, false);
    const auto match = TB::resumeMatch(files, table().paths, *resumeID);
    if (!match) return false;
    claim(files[*match].path);
    return true;
}

// Claude's folder already belongs to the project, but Codex's day folders mix projects and
// Gemini's can hold subagent transcripts, so those two are judged by their first lines.
bool SessionTelemetry::accepts(const std::string& path) const {
    switch (kind) {
    case SessionKind::claude:
        return true;
    case SessionKind::codex:
        return CodexTranscript::belongsToProject(readHead(path, TB::headBytes), projectPath);
    case SessionKind::gemini:
        return !GeminiTranscript::isSubagentTranscript(readHead(path, TB::headBytes));
    case SessionKind::shell:
    case SessionKind::service:
        return false;
    }
    return false;
}

bool SessionTelemetry::bind(Date now) {
    // Started on our id: that file or none, however the others were born.
    if (conversationID) return bindByConversationID();
    if (bindByResumeID(now)) return true;
    // Held through the head reads, so no other session binds the file between
    // the choice and the claim.
    std::lock_guard guard(table().lock);
    std::vector<TB::Contender> others;
    for (const auto& [id, waiting] : table().waiting) {
        // Rivals are the waiting sessions of the same kind and project, this one left out; their
        // contenders decide which files are ambiguous.
        if (id != contender() && waiting.kind == kind && waiting.projectPath == projectPath)
            others.push_back(waiting.contender);
    }
    const auto files = candidatesOf(*this, now, true);
    for (std::size_t index : TB::unambiguousOrder(files, table().paths, startedAt, others)) {
        if (!accepts(files[index].path)) continue;
        claim(files[index].path);
        return true;
    }
    return false;
}

// --- Following the agent ---------------------------------------------------------------

void SessionTelemetry::reviveAbandonedIfGrown() {
    if (!abandonedPath || !abandonedMtime) return;
    const FileStamp stamp = fileStamp(*abandonedPath);
    // Growth is judged by the date alone: one no later than that noted at the switch leaves the
    // successor bound.
    if (!stamp.modified || *stamp.modified <= *abandonedMtime) return;
    {
        std::lock_guard guard(table().lock);
        if (boundPath) table().paths.erase(*boundPath);
    }
    // The old path stayed in the table while abandoned, so it needs no new claim. Clearing
    // lastModified below makes poll treat the file as changed and read it at once.
    boundPath = abandonedPath;
    abandonedPath.reset();
    abandonedMtime.reset();
    lastModified.reset();
    lastSize = 0;
}

std::optional<std::string> SessionTelemetry::findSuccessor(Date boundModified, Date now) {
    std::set<std::string> claimed;
    std::vector<TB::Contender> waiting;
    {
        std::lock_guard guard(table().lock);
        // Copied so that the listing and the head reads run without the lock. The copy may be out
        // of date once a file is picked, hence the second check in switchToSuccessorIfAny.
        claimed = table().paths;
        for (const auto& [id, other] : table().waiting) {
            // This session is bound and so no longer waiting; it needs no check against its own
            // id.
            if (other.kind == kind && other.contender.bindsByIDOnly) waiting.push_back(other.contender);
        }
    }
    const auto files = candidatesOf(*this, now, true);
    for (std::size_t index : TB::successorOrder(files, *boundPath, claimed, boundModified, startedAt, now)) {
        const std::string& path = files[index].path;
        // The file another session was started on, before it binds it.
        if (std::ranges::any_of(waiting, [&](const TB::Contender& c) { return TB::couldOwn(c, files[index]); }))
            continue;
        const bool passes = kind == SessionKind::claude
                                ? ClaudeTranscript::isClearSuccessor(readHead(path, TB::clearHeadBytes))
                                : CodexTranscript::belongsToProject(readHead(path, TB::headBytes), projectPath);
        if (passes) return path;
    }
    return std::nullopt;
}

bool SessionTelemetry::switchToSuccessorIfAny(Date boundModified, Date now) {
    // Gemini never moves to a successor: no folder to watch.
    if (!boundPath || (kind != SessionKind::claude && kind != SessionKind::codex)) return false;
    std::optional<Date> folderDate;
    if (kind == SessionKind::claude) {
        // Creating a file changes its folder's date, while appending to one does not, so that date
        // is a cheap sign of a possible successor.
        if (const auto folder = claudeProjectDirectory()) folderDate = fileStamp(*folder).modified;
    } else {
        for (const std::string& day : TB::codexDayFolders(startedAt, now, zone)) {
            const auto date = fileStamp(home + "/.codex/sessions/" + day).modified;
            if (date && (!folderDate || *date > *folderDate)) folderDate = date;
        }
    }
    // On the first call lastDirModified is unset, so a dated folder opens the window then too.
    // Each later change of the date starts it anew from now.
    if (folderDate && lastDirModified != folderDate) {
        lastDirModified = folderDate;
        successorScanUntil = after(now, TB::successorWindowSeconds);
    }
    if (!successorScanUntil || !(now < *successorScanUntil)) return false;
    const auto successor = findSuccessor(boundModified, now);
    if (!successor) return false;
    {
        std::lock_guard guard(table().lock);
        // Another session may have claimed it since the snapshot.
        if (!table().paths.insert(*successor).second) return false;
        // A second switch leaves the first abandoned file to nobody.
        if (abandonedPath) table().paths.erase(*abandonedPath);
    }
    // The old path stays claimed so that reviveAbandonedIfGrown can go back to it. After moves
    // from A to B to C, A is free, B is abandoned and C is bound.
    abandonedPath = boundPath;
    abandonedMtime = boundModified;
    boundPath = successor;
    successorScanUntil.reset();
    lastSize = 0;
    return true;
}

// --- The poll ---------------------------------------------------------------------------

std::optional<TranscriptReading> SessionTelemetry::poll(Date now) {
    reviveAbandonedIfGrown();
    if (!boundPath) bind(now);
    if (!boundPath) return std::nullopt;
    const FileStamp stamp = fileStamp(*boundPath);
    const bool changed =
        !stamp.modified || !lastModified || *stamp.modified != *lastModified || stamp.size != lastSize;
    // A missing date counts as changed, so the dereference is reached only with a date. While the
    // bound file keeps changing, no successor is sought.
    if (!changed && !switchToSuccessorIfAny(*stamp.modified, now)) return std::nullopt;

    FileStamp read;
    const std::vector<std::string> lines = readTail(*boundPath, TB::tailBytes, read);
    // The stamp comes from the read, not from the check above: what was appended between the two
    // is already in these lines and needs no second read. It is stored even when no lines came
    // back.
    lastModified = read.modified;
    lastSize = read.size;
    if (lines.empty()) return std::nullopt;
    switch (kind) {
    case SessionKind::claude:
        return ClaudeTranscript::parse(lines);
    case SessionKind::codex:
        return CodexTranscript::parse(lines);
    case SessionKind::gemini:
        return GeminiTranscript::parse(lines);
    case SessionKind::shell:
    case SessionKind::service:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace orvane
