/*
 * Builds the settings page as a column of titled sections and keeps it in step with the settings
 * store and the services handed in. The constructor fills in missing callbacks, builds the
 * sections and only then connects the signals. From there a switch writes its key to the store,
 * and settingChanged brings the controls and sections that depend on a key up to date. Texts bound
 * in texts_ are translated in one go; those that depend on state are written again by their own
 * sync or fill method.
 */
#include "app/settings/settings_view.hpp"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/platform/application_identity.hpp"
#include "app/platform/settings_store.hpp"
#include "app/agents/tools_manager.hpp"
#include "app/settings/tool_status_row.hpp"
#include "app/settings/update_controls.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/settings_pickers.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {
namespace {

// The update service's own switches, kept here while no service is handed in.
constexpr const char* kAutomaticChecksKey = "updates.automaticChecks";
// Written together with the checks key and with the same value; the switch reads back only the
// checks key.
constexpr const char* kAutomaticDownloadsKey = "updates.automaticDownloads";

}  // namespace

// Looks up each candidate on the PATH and passes on those found, in their original order, along
// with the desktop's name. If XDG_CURRENT_DESKTOP is not set, the name is an empty string.
std::vector<std::string> desktopNotificationSettingsCommand() {
    std::vector<std::string> installed;
    for (const auto& program : NotificationSettings::desktopSettingsPrograms()) {
        if (!QStandardPaths::findExecutable(qs(program)).isEmpty()) installed.push_back(program);
    }
    return NotificationSettings::desktopSettingsCommand(qgetenv("XDG_CURRENT_DESKTOP").toStdString(), installed);
}

// services.settings is required; notifier, tools and updates may be null and are tested where they
// are used. Q_ASSERT checks the store in debug builds only.
SettingsView::SettingsView(AppStore& store, SettingsServices services, QWidget* parent)
    : ScrollingPanel(kMaxWidth, parent), store_(store), services_(std::move(services)) {
    Q_ASSERT(services_.settings != nullptr);
    // The two callbacks get their defaults here, once, so the click handlers can call them without
    // a test.
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!services_.startProgram) {
        services_.startProgram = [](const std::vector<std::string>& argv) {
            if (argv.empty()) return;
            QStringList arguments;
            // The first element is the program and the rest are its arguments: {"a", "b", "c"}
            // starts a with b and c. No shell is involved, so an argument with spaces stays whole.
            // The detached process goes on when this program ends.
            for (std::size_t i = 1; i < argv.size(); ++i) arguments << qs(argv[i]);
            QProcess::startDetached(qs(argv[0]), arguments);
        };
    }
    column()->setSpacing(30);

    header_ = new PanelHeader(store_, QString(), QString(), this);
    texts_.bind(header_->titleLabel(), "settings.title");
    texts_.bind(header_->subtitleLabel(), "settings.subtitle");
    column()->addWidget(header_);

    // Each section() call points content at the inner layout of the new section, so every build
    // call must directly follow its own section() call.
    QVBoxLayout* content = nullptr;
    column()->addWidget(section("settings.notifications", 8, &content));
    buildNotifications(content);
    column()->addWidget(section("settings.agents", 8, &content));
    buildAgents(content);
    column()->addWidget(section("settings.language", 6, &content));
    buildLanguage(content);
    column()->addWidget(section("settings.sessions", 10, &content));
    buildSessions(content);
    // The remote-access section fills this slot where the pairing settings exist.
    remoteSlot_ = new QVBoxLayout;
    remoteSlot_->setContentsMargins(0, 0, 0, 0);
    remoteSlot_->setSpacing(10);
    column()->addLayout(remoteSlot_);
    column()->addWidget(section("settings.updates", 10, &content));
    buildUpdates(content);
    column()->addWidget(section("settings.privacy", 10, &content));
    buildPrivacy(content);
    column()->addStretch(1);

    // Connected after the sections are built, because settingChanged reaches into their widgets.
    connect(services_.settings, &SettingsStore::changed, this, &SettingsView::settingChanged);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A permission granted or withdrawn while the program was in the
        // background shows when it comes back.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refreshNotifStatus();
        });
    }
    if (services_.tools != nullptr) services_.tools->refreshAuth();
    // Replaces the initial status that buildNotifications drew with, and redraws if there is a
    // notifier.
    refreshNotifStatus();
}

SettingsView::~SettingsView() = default;

QLabel* SettingsView::titleLabel() const { return header_->titleLabel(); }

// Makes a box with the title on top and an empty layout 10 below it, whose own spacing the caller
// picks. The box is returned for the column, the layout through content, which must not be null.
QWidget* SettingsView::section(std::string_view titleKey, int spacing, QVBoxLayout** content) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sectionTitle(texts_, titleKey, box));
    auto* inner = new QVBoxLayout;
    inner->setSpacing(spacing);
    layout->addLayout(inner);
    *content = inner;
    return box;
}

// Ties a new switch to a stored key in both directions: a click writes the key, and settingChanged
// finds the switch in switches_ when the key changes. The switch starts as a child of the view,
// and callers move it into their card.
SettingsSwitch* SettingsView::boundSwitch(std::string_view key, SettingsSwitch::Size size) {
    auto* toggle = new SettingsSwitch(size, this);
    const QString qkey = qs(key);
    // Set before the connection is made, so showing the stored value does not write it back.
    toggle->setChecked(StoredSettings::isOn(services_.settings->boolValue(qkey)));
    connect(toggle, &SettingsSwitch::toggled, this,
            [this, qkey](bool on) { services_.settings->setValue(qkey, on); });
    switches_.emplace_back(std::string(key), toggle);
    return toggle;
}

// Gives the first switch bound to the key if there are several, and null if there is none.
SettingsSwitch* SettingsView::switchFor(std::string_view key) const {
    for (const auto& [k, toggle] : switches_) {
        if (k == key) return toggle;
    }
    return nullptr;
}

// Updates the switches bound to the key first, then the parts that need more than a switch. It may
// run in answer to a click in this very view, so nothing here may write the key again.
void SettingsView::settingChanged(const QString& key) {
    const std::string k = key.toStdString();
    // Another control bound to the same key, or another writer.
    for (const auto& [bound, toggle] : switches_) {
        if (bound != k) continue;
        // Keeps setChecked from emitting toggled, which would store the value just read and could
        // set off another round.
        const QSignalBlocker block(toggle);
        toggle->setChecked(StoredSettings::isOn(services_.settings->boolValue(key)));
    }
    if (k == StoredSettings::notificationsEnabled) syncNotifications();
    if (k == StoredSettings::appLanguage) retranslate();
    if (k == StoredSettings::terminalFont) fillFontPicker();
    // autoUpdates_ is not in switches_, so the loop above misses it. With an update service the
    // stored key is not its source, and the service's changed signal does this work.
    if (k == kAutomaticChecksKey && services_.updates == nullptr) syncUpdates();
}

// texts_ covers the bound labels and buttons. The calls after it rewrite texts that are composed
// or chosen at run time, such as the version line and the notification hint.
void SettingsView::retranslate() {
    texts_.retranslate();
    header_->closeButton()->retranslate();
    fillLanguagePicker();
    fillFontPicker();
    for (ToolStatusRow* row : toolRows_) row->refresh();
    syncUpdates();
    syncNotifications();
}

// Updates and privacy.

void SettingsView::buildUpdates(QVBoxLayout* content) {
    // Not a boundSwitch, because its value belongs to the update service when there is one and to
    // the store otherwise.
    autoUpdates_ = new SettingsSwitch(SettingsSwitch::Size::small, this);
    connect(autoUpdates_, &SettingsSwitch::toggled, this, [this](bool on) {
        if (services_.updates != nullptr) {
            services_.updates->setAutomaticallyChecksForUpdates(on);
        } else {
            services_.settings->setValue(QString::fromLatin1(kAutomaticChecksKey), on);
            services_.settings->setValue(QString::fromLatin1(kAutomaticDownloadsKey), on);
        }
    });
    content->addWidget(switchCard(texts_, "settings.autoUpdates", "settings.autoUpdatesDesc", autoUpdates_, this, 13));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    checkNow_ = new QPushButton(this);
    texts_.bind(checkNow_, "settings.checkNow");
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, since the button's enabled state dates from the last
        // syncUpdates.
        if (services_.updates != nullptr && services_.updates->canCheckForUpdates()) services_.updates->checkForUpdates();
    });
    version_ = new QLabel(this);
    version_->setTextFormat(Qt::PlainText);
    version_->setFont(pointFont(11, QFont::Normal, FontFace::monospaced));
    QPalette palette = version_->palette();
    palette.setColor(QPalette::WindowText, qColor(Theme::textSecondary));
    version_->setPalette(palette);
    row->addWidget(checkNow_);
    row->addWidget(version_);
    row->addStretch(1);
    content->addLayout(row);
    if (services_.updates != nullptr) connect(services_.updates, &UpdateControls::changed, this, &SettingsView::syncUpdates);
    syncUpdates();
}

// Shows the service's value if there is a service, otherwise the stored one. Without a service the
// check button stays disabled, as there is nothing to run the check.
void SettingsView::syncUpdates() {
    const bool automatic = services_.updates != nullptr
                               ? services_.updates->automaticallyChecksForUpdates()
                               : StoredSettings::isOn(services_.settings->boolValue(QString::fromLatin1(kAutomaticChecksKey)));
    {
        // Otherwise setChecked would run the toggled handler and send the value just read back to
        // the service or the store.
        const QSignalBlocker block(autoUpdates_);
        autoUpdates_->setChecked(automatic);
    }
    checkNow_->setEnabled(services_.updates != nullptr && services_.updates->canCheckForUpdates());
    std::string version = applicationVersion();
    // An empty version would leave a gap in the sentence, so "0" stands in for it.
    if (version.empty()) version = "0";
    version_->setText(qs(formatText(L10n::t("settings.currentVersion"), {version})));
}

void SettingsView::buildPrivacy(QVBoxLayout* content) {
    content->addWidget(switchCard(texts_, "settings.telemetry", "settings.telemetryDesc",
                                  boundSwitch(StoredSettings::telemetryEnabled), this, 13));
    auto* row = new QHBoxLayout;
    privacy_ = new QPushButton(this);
    texts_.bind(privacy_, "settings.privacyPolicy");
    // Worked out once from productSite. If no address comes of it, the button stays visible but
    // disabled and gets no handler.
    const auto url = SettingsPickers::privacyPolicyUrl(services_.productSite.toStdString());
    privacy_->setEnabled(url.has_value());
    if (url) {
        connect(privacy_, &QPushButton::clicked, this,
                [this, address = QUrl(qs(*url))] { services_.openUrl(address); });
    }
    row->addWidget(privacy_);
    row->addStretch(1);
    content->addLayout(row);
}

}  // namespace orvane
