#include "app/platform/settings_store.hpp"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/files.hpp"

namespace orvane {
namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) return true;  // a file made ready for the first write
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isStorable(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
        return true;
    case QMetaType::Double:
        return std::isfinite(v.toDouble());  // JSON has no NaN or infinity
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& item : v.toList()) {
            if (!isStorable(item)) return false;
        }
        return true;
    default:
        return isNumber(v);
    }
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, QObject* parent)
    : QObject(parent),
      file_(std::move(file)),
      settings_(std::make_unique<QSettings>(QString::fromStdString(file_.string()), jsonFormat())) {
    settings_->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() {
    if (prepared_) sync();
}

std::filesystem::path SettingsStore::defaultPath() {
    std::filesystem::path base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".config";
    }
    return base / "Orvane" / "settings.json";
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!isNumber(v)) return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> SettingsStore::intValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UInt:
        return static_cast<qint64>(v.toUInt());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        // 2^63 is the first double past qint64.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> SettingsStore::stringValue(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    if (!isStorable(value)) return;
    preparePrivateFile();
    settings_->setValue(key, value);
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    if (!settings_->contains(key)) return;
    preparePrivateFile();
    settings_->remove(key);
    emit changed(key);
}

bool SettingsStore::contains(const QString& key) const { return settings_->contains(key); }

void SettingsStore::sync() {
    settings_->sync();
    // The file keeps its mode across rewrites; this also mends a file that
    // was made by hand with wider access.
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) {
        ::chmod(file_.c_str(), 0600);
    }
}

void SettingsStore::preparePrivateFile() {
    if (prepared_) return;
    prepared_ = true;
    // A failure shows in the write that follows; QSettings reports none.
    (void)ensurePrivateFolder(file_.parent_path());
    // QSettings writes through a temporary file that takes over the mode of
    // the file it replaces, and uses the umask's mode when there is none.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
        return;
    }
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) {
        ::chmod(file_.c_str(), 0600);
    }
}

}  // namespace orvane
