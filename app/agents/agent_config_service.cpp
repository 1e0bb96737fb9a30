/*
 * Reads and edits the agents' settings files under the home folder, and keeps a model catalogue
 * that is cached on disk and refreshed over HTTP. An edit runs one way: the file is read afresh,
 * ClaudeSettings or CodexConfig works out the new text, AgentFiles writes it, and the outcome is
 * kept as either no problem or a translated reason. Claude's settings stay in memory between
 * reads, while a Codex value is read from disk at each query. The catalogue comes from the cache
 * file first, and an HTTP answer replaces it once it is stale.
 */
#include "app/agents/agent_config_service.hpp"

#include <QDir>
#include <QNetworkAccessManager>

#include "app/agents/agent_files.hpp"
#include "app/agents/skill_scan.hpp"
#include "app/net/http_fetch.hpp"
#include "app/net/model_catalogue_source.hpp"
#include "app/platform/files.hpp"
#include "core/activity/usage/codex_picker.hpp"
#include "core/agents/cached_catalog.hpp"
#include "core/agents/claude_settings.hpp"
#include "core/agents/codex_config.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

#include <cstring>

namespace orvane {
namespace {

// Paths are built by appending parts that start with a slash, so a trailing one would be doubled.
// The size check keeps the root: "/home/u//" becomes "/home/u", while "/" stays "/".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Missing, unusable and unparsable files all give an empty object, so the getters need no error
// path. editClaudeSettings reads the bytes itself because it has to tell these cases apart.
nlohmann::json readJSONObject(const std::string& path) {
    const auto file = AgentFiles::read(path);
    if (file.state != AgentFiles::Existing::State::read) return nlohmann::json::object();
    return ClaudeSettings::parseObject(file.bytes).value_or(nlohmann::json::object());
}

std::string notSaved(std::string_view key, std::initializer_list<FormatArgument> arguments) {
    return formatText(L10n::t(key), arguments);
}

std::string problemText(ClaudeSettings::Edit::Problem problem, const std::string& path, const std::string& detail) {
    switch (problem) {
    case ClaudeSettings::Edit::Problem::notParsed:
        return notSaved("config.notSaved.notParsed", {path, detail});
    case ClaudeSettings::Edit::Problem::inexactNumber:
        return notSaved("config.notSaved.inexactNumber", {path, detail});
    case ClaudeSettings::Edit::Problem::changesOthers:
        break;
    }
    // Reached by changesOthers. With no default label, a compiler can warn when a new Problem is
    // left out of the switch.
    return notSaved("config.notSaved.changesOthers", {path});
}

std::string problemText(CodexConfig::Edit::Problem problem, const std::string& path, const std::string& detail) {
    switch (problem) {
    case CodexConfig::Edit::Problem::notParsed:
        return notSaved("config.notSaved.notParsed", {path, detail});
    case CodexConfig::Edit::Problem::notEditable:
        return notSaved("config.notSaved.notEditable", {path, detail});
    case CodexConfig::Edit::Problem::changesOthers:
        break;
    }
    return notSaved("config.notSaved.changesOthers", {path});
}

// Writes the checked text; the reason when that failed.
std::optional<std::string> writeEdited(const std::string& path, const std::string& text) {
    const std::filesystem::path target(path);
    // Folders come first because the replacement needs the target's folder to exist. Once this
    // step fails the next is skipped, so the step and errno reported belong to the first failure.
    auto failed = AgentFiles::createMissingFolders(target.parent_path());
    if (!failed) failed = AgentFiles::replaceKeepingMode(target, text);
    if (!failed) return std::nullopt;
    const std::string reason = failed->step + ": " + std::strerror(failed->error);
    return notSaved("config.notSaved.writeFailed", {path, reason});
}

}  // namespace

AgentConfigService::Options AgentConfigService::processOptions(const AppEnvironment& environment) {
    // The closing nullptr is contextWindows: without a table, publishContextLimits drops the
    // limits and the catalogue works on.
    return {environment.dataFolder, environment.home, ModelCatalogueSource::defaultBase(),
            environment.now ? environment.now : [] { return orvane::now(); }, nullptr};
}

AgentConfigService::AgentConfigService(Options options, QObject* parent)
    : QObject(parent),
      dataFolder_(std::move(options.dataFolder)),
      home_(withoutTrailingSlash(std::move(options.home))),
      catalogueBase_(std::move(options.catalogueBase)),
      now_(options.now ? std::move(options.now) : [] { return orvane::now(); }),
      contextWindows_(std::move(options.contextWindows)),
      network_(new QNetworkAccessManager(this)) {
    // Runs last because it needs the clock and the network manager. A changed() sent from here
    // reaches nobody, as no one can have connected yet, so an owner has to read the getters once
    // itself.
    loadCatalog();
}

AgentConfigService::~AgentConfigService() = default;

void AgentConfigService::publishContextLimits(ModelCatalog::ContextLimits limits) {
    if (contextWindows_) contextWindows_->replace(std::move(limits));
}

void AgentConfigService::reload(const std::optional<std::string>& projectPath) {
    // The problems go first, so that a refusal from an earlier edit is gone by the time changed()
    // makes the views ask again.
    claudeProblem_.reset();
    codexProblem_.reset();
    claudeSettings_ = readJSONObject(claudeSettingsPath());
    skills_ = SkillScan::scanSkills(home_, projectPath ? std::optional(withoutTrailingSlash(*projectPath))
                                                       : std::nullopt);
    // Sent before the catalogue check, so settings and skills show without waiting for it.
    // loadCatalog sends its own changed() when a cache is loaded or a fetch brings models, so one
    // reload may notify more than once.
    emit changed();
    loadCatalog();
}

// --- Claude ------------------------------------------------------------------

std::string AgentConfigService::claudeSettingsPath() const { return home_ + "/.claude/settings.json"; }

std::optional<std::string> AgentConfigService::claudeModel() const { return ClaudeSettings::model(claudeSettings_); }

std::optional<std::string> AgentConfigService::claudeEffort() const {
    return ClaudeSettings::effort(claudeSettings_);
}

std::optional<std::string> AgentConfigService::claudePermissionMode() const {
    return ClaudeSettings::permissionMode(claudeSettings_);
}

void AgentConfigService::setClaudeSetting(std::string_view key, const std::optional<std::string>& value) {
    // The key becomes a JSON pointer, "model" giving "/model", the one place this edit may touch.
    // It is not escaped, so a key must hold neither "/" nor "~", which have a meaning of their own
    // in a pointer.
    editClaudeSettings([&](nlohmann::json& s) { ClaudeSettings::setString(s, key, value); }, {"/" + std::string(key)});
}

void AgentConfigService::setClaudeEffort(const std::optional<std::string>& value) {
    // Both places are listed because an effort edit may touch either; one left out would count as
    // a change to another setting.
    editClaudeSettings([&](nlohmann::json& s) { ClaudeSettings::setEffort(s, value); }, {"/effort", "/effortLevel"});
}

void AgentConfigService::setClaudePermissionMode(const std::optional<std::string>& value) {
    editClaudeSettings([&](nlohmann::json& s) { ClaudeSettings::setPermissionMode(s, value); },
                       {"/permissions/defaultMode"});
}

void AgentConfigService::editClaudeSettings(const std::function<void(nlohmann::json&)>& edit,
                                            const std::vector<std::string>& changedSettings) {
    const std::string path = claudeSettingsPath();
    // The file as it is now, not as last read: the agent or the editor may
    // have changed it since, and that must survive this one setting.
    const auto file = AgentFiles::read(path);
    // Unusable is kept apart from missing. A missing file goes on with no text and may be created,
    // whereas one that exists but could not be read must not be replaced, or its contents would be
    // lost.
    if (file.state == AgentFiles::Existing::State::unusable) {
        claudeProblem_ = notSaved("config.notSaved.unreadable", {path});
    } else {
        const auto text = file.state == AgentFiles::Existing::State::read ? std::optional<std::string_view>(file.bytes)
                                                                          : std::nullopt;
        const ClaudeSettings::Edit result = ClaudeSettings::edit(text, edit, changedSettings);
        if (result.problem) {
            claudeProblem_ = problemText(*result.problem, path, result.detail);
        } else {
            // The text is used only in this branch, where no problem was reported. A write that
            // succeeds returns none, which also clears the reason left by an earlier edit.
            claudeProblem_ = writeEdited(path, *result.text);
        }
    }
    // What the file holds now, also when nothing could be written.
    claudeSettings_ = readJSONObject(path);
    // Sent after a refusal too, so that views show the reason and fall back to the value the file
    // really holds.
    emit changed();
}

// --- Codex -------------------------------------------------------------------

std::string AgentConfigService::codexConfigPath() const { return home_ + "/.codex/config.toml"; }

std::optional<std::string> AgentConfigService::codexValue(std::string_view key) const {
    // With no copy in memory there is nothing to go stale: a change made elsewhere shows at the
    // next call, and setCodexValue needs no reading back. The price is one file read per setting
    // asked for.
    const auto file = AgentFiles::read(codexConfigPath());
    if (file.state != AgentFiles::Existing::State::read) return std::nullopt;
    return CodexConfig::value(file.bytes, key);
}

void AgentConfigService::setCodexValue(std::string_view key, const std::optional<std::string>& value) {
    // A refused key or value returns without a trace: nothing written, no problem recorded, no
    // changed(). None has no text to check and passes.
    if (!CodexConfig::isEditableKey(key) || (value && !CodexConfig::isSafeValue(*value))) return;
    const std::string path = codexConfigPath();
    const auto file = AgentFiles::read(path);
    if (file.state == AgentFiles::Existing::State::unusable) {
        codexProblem_ = notSaved("config.notSaved.unreadable", {path});
    } else {
        const auto text = file.state == AgentFiles::Existing::State::read ? std::optional<std::string_view>(file.bytes)
                                                                          : std::nullopt;
        const CodexConfig::Edit result = CodexConfig::edit(text, key, value);
        if (result.problem) {
            codexProblem_ = problemText(*result.problem, path, result.detail);
        } else if (text && *result.text == *text) {
            // Identical text counts as success and clears an old problem, but the file is not
            // replaced. Without a file there is nothing to compare with, so the result is written
            // whatever it holds.
            codexProblem_.reset();  // nothing to change
        } else {
            codexProblem_ = writeEdited(path, *result.text);
        }
    }
    emit changed();
}

std::optional<std::string> AgentConfigService::editProblem(SessionKind kind) const {
    // Each agent has its own reason, so a later Claude edit that succeeds does not hide a refused
    // Codex one.
    return kind == SessionKind::codex ? codexProblem_ : claudeProblem_;
}

// --- Instruction files --------------------------------------------------------

std::string AgentConfigService::globalInstructionsPath(SessionKind kind) const {
    return home_ + (kind == SessionKind::codex ? "/.codex/AGENTS.md" : "/.claude/CLAUDE.md");
}

std::string AgentConfigService::projectInstructionsPath(SessionKind kind, const Project& project) const {
    return withoutTrailingSlash(project.path) + (kind == SessionKind::codex ? "/AGENTS.md" : "/CLAUDE.md");
}

// --- Model catalogue ------------------------------------------------------------

std::vector<std::string> AgentConfigService::models(SessionKind kind) const {
    // Codex's own cache file is consulted for Codex alone; another kind passes an empty list.
    const std::vector<std::string> cache = kind == SessionKind::codex ? codexCacheModels() : std::vector<std::string>{};
    return ModelCatalog::models(kind, cache, modelCatalog_);
}

std::vector<std::string> AgentConfigService::codexCacheModels() const {
    const auto file = AgentFiles::read(home_ + "/.codex/models_cache.json");
    if (file.state != AgentFiles::Existing::State::read) return {};
    std::vector<std::string> slugs;
    for (auto& model : CodexPicker::parse(file.bytes))
        if (model.visible) slugs.push_back(std::move(model.slug));
    return slugs;
}

std::filesystem::path AgentConfigService::catalogCachePath() const { return dataFolder_ / "models.json"; }

void AgentConfigService::loadCatalog() {
    // Once models are in memory the disk is left alone, and further calls come down to the
    // staleness check.
    if (modelCatalog_.empty()) {
        const auto file = AgentFiles::read(catalogCachePath());
        const auto cached = file.state == AgentFiles::Existing::State::read ? CachedCatalogCodec::decode(file.bytes)
                                                                             : std::nullopt;
        if (cached) {
            modelCatalog_ = cached->models;
            // The time of the fetch, not of this load, is kept, so restarting the program does not
            // make an old catalogue look fresh.
            catalogFetchedAt_ = cached->fetchedAt;
            if (cached->limits) publishContextLimits(*cached->limits);
            emit changed();
        }
    }
    if (!ModelCatalog::isStale(catalogFetchedAt_, now_())) return;
    refreshCatalog();
}

void AgentConfigService::refreshCatalog() {
    if (fetching_) return;
    fetching_ = true;
    HttpFetch::get(*network_, ModelCatalogueSource::documentUrl(catalogueBase_), this, [this](HttpFetch::Result r) {
        // Cleared before the answer is applied, so listeners of the changed() that follows already
        // see isFetchingCatalog() as false, and a failed fetch does not block the next one.
        fetching_ = false;
        // Anything but a whole 200 answer leaves everything as it was; the
        // next load tries again.
        if (r.outcome == HttpFetch::Result::Outcome::answered && r.status == 200) applyCatalogueAnswer(r.body);
    });
}

void AgentConfigService::applyCatalogueAnswer(const QByteArray& body) {
    auto reduced = ModelCatalog::reduce(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    // An answer that cannot be reduced or lists no models is dropped before any member changes.
    // The old catalogue keeps its old fetch time too, so the next load still finds it stale.
    if (!reduced || reduced->models.empty()) return;
    const Date fetchedAt = now_();
    modelCatalog_ = std::move(reduced->models);
    // The parameter is taken by value, so this passes a copy. It has to come before the cache
    // object below, which moves the limits out.
    publishContextLimits(reduced->limits);
    catalogFetchedAt_ = fetchedAt;
    const CachedCatalog cache{modelCatalog_, fetchedAt, std::move(reduced->limits)};
    // The cache is written only when the folder could be ensured, and a failed write is ignored:
    // the models in memory are already in use, and the next start merely finds an older cache or
    // none.
    if (!ensurePrivateFolder(dataFolder_))
        (void)replaceFileAtomically(catalogCachePath(), CachedCatalogCodec::encode(cache), Durability::cache);
    emit changed();
}

}  // namespace orvane
