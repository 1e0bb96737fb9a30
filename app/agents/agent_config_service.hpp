// Everything the program knows about the agents' configuration: Claude's
// settings.json and Codex's config.toml (read and edited setting by
// setting), the instruction files, Claude's installed skills, and the model
// catalogue with its daily fetch and its cache in the data folder. One
// instance lives on the main thread for the whole process; views re-read it
// on changed(). File access is synchronous (the files are small); only the
// catalogue fetch waits on the network, without blocking.
#pragma once

#include <QObject>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/app_environment.hpp"
#include "app/sessions/known_context_windows.hpp"
#include "core/agents/installed_skill.hpp"
#include "core/agents/model_catalog.hpp"
#include "core/foundation/time.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"

class QNetworkAccessManager;

namespace orvane {

class AgentConfigService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Where models.json lives; created (0700) when the cache is written.
        std::filesystem::path dataFolder;
        std::string home;
        QUrl catalogueBase;
        std::function<Date()> now;
        // The one table the sessions' context gauges read, which the
        // catalogue's limits replace; none is kept when empty.
        std::shared_ptr<KnownContextWindows> contextWindows;
    };
    // The program's: the data folder, home and clock of `environment` and
    // the built-in catalogue address; no table.
    [[nodiscard]] static Options processOptions(const AppEnvironment& environment);

    // Loads the cached catalogue and starts a fetch when it is stale; reads
    // neither settings file nor any skill until reload().
    explicit AgentConfigService(Options options, QObject* parent = nullptr);
    ~AgentConfigService() override;

    // Reads settings.json, scans the skills (the project's too when given)
    // and checks the catalogue again.
    void reload(const std::optional<std::string>& projectPath = std::nullopt);

    // --- Claude's settings.json --------------------------------------------
    // The file's whole top-level object as last read or written; an empty
    // object for a missing or unparsable file.
    [[nodiscard]] const nlohmann::json& claudeSettings() const { return claudeSettings_; }
    [[nodiscard]] std::string claudeSettingsPath() const;
    [[nodiscard]] std::optional<std::string> claudeModel() const;
    [[nodiscard]] std::optional<std::string> claudeEffort() const;
    [[nodiscard]] std::optional<std::string> claudePermissionMode() const;
    // Each setter reads the file again just before its change and writes
    // only when the result reads back with every other setting as it was
    // (else editProblem says why); then the object is read back from the
    // file. None removes the setting.
    void setClaudeSetting(std::string_view key, const std::optional<std::string>& value);
    void setClaudeEffort(const std::optional<std::string>& value);
    void setClaudePermissionMode(const std::optional<std::string>& value);

    // --- Codex's config.toml (no copy in memory) -----------------------------
    [[nodiscard]] std::string codexConfigPath() const;
    [[nodiscard]] std::optional<std::string> codexValue(std::string_view key) const;
    // Only model, model_reasoning_effort and approval_policy, with plain
    // values. The file is written only when the edited text parses as TOML
    // and every other key reads back identical; else it stays as it is and
    // editProblem says why.
    void setCodexValue(std::string_view key, const std::optional<std::string>& value);

    // Why the agent's last edit wrote nothing, in the interface language;
    // none after an edit that was written and after reload().
    [[nodiscard]] std::optional<std::string> editProblem(SessionKind kind) const;

    // --- Instruction files and skills ---------------------------------------
    [[nodiscard]] std::string globalInstructionsPath(SessionKind kind) const;
    [[nodiscard]] std::string projectInstructionsPath(SessionKind kind, const Project& project) const;
    [[nodiscard]] const std::vector<InstalledSkill>& skills() const { return skills_; }

    // --- Model catalogue -----------------------------------------------------
    // The ids offered for a kind, in display order; possibly empty.
    [[nodiscard]] std::vector<std::string> models(SessionKind kind) const;
    // The visible slugs of ~/.codex/models_cache.json, in file order.
    [[nodiscard]] std::vector<std::string> codexCacheModels() const;
    [[nodiscard]] const ModelCatalog::Catalog& modelCatalog() const { return modelCatalog_; }
    [[nodiscard]] std::optional<Date> catalogFetchedAt() const { return catalogFetchedAt_; }
    [[nodiscard]] std::filesystem::path catalogCachePath() const;
    // Reads the cache while no catalogue is in memory; fetches when stale.
    void loadCatalog();
    [[nodiscard]] bool isFetchingCatalog() const { return fetching_; }

    [[nodiscard]] const std::string& home() const { return home_; }

signals:
    // After every change of what the service shows, and after each write.
    void changed();

private:
    // `changedSettings`: the JSON pointers of the settings the edit may change.
    void editClaudeSettings(const std::function<void(nlohmann::json&)>& edit,
                            const std::vector<std::string>& changedSettings);
    void refreshCatalog();
    void applyCatalogueAnswer(const QByteArray& body);
    // The catalogue's limits become the sessions' table.
    void publishContextLimits(ModelCatalog::ContextLimits limits);

    std::filesystem::path dataFolder_;
    std::string home_;
    QUrl catalogueBase_;
    std::function<Date()> now_;
    std::shared_ptr<KnownContextWindows> contextWindows_;
    QNetworkAccessManager* network_;

    nlohmann::json claudeSettings_ = nlohmann::json::object();
    std::optional<std::string> claudeProblem_;
    std::optional<std::string> codexProblem_;
    std::vector<InstalledSkill> skills_;
    ModelCatalog::Catalog modelCatalog_;
    std::optional<Date> catalogFetchedAt_;
    // One fetch at a time: a reload while one waits starts no second.
    bool fetching_ = false;
};

}  // namespace orvane
