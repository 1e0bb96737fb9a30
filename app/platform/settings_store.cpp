#include "app/platform/settings_store.hpp"

#include <QDateTime>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A settings file is a few kilobytes; anything past this is not ours to parse.
constexpr std::size_t kFileCap = 8u << 20;

// What a stat says of the file, to see that another program wrote it.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

bool onlyWhitespace(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::optional<Json> jsonOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Json(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Json(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Json(static_cast<std::uint64_t>(v.toULongLong()));
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;  // JSON has no NaN or infinity
        return Json(d);
    }
    case QMetaType::QString:
        return Json(v.toString().toStdString());
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString& s : v.toStringList()) list.push_back(s.toStdString());
        return list;
    }
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& item : v.toList()) {
            auto j = jsonOf(item);
            if (!j) return std::nullopt;
            list.push_back(std::move(*j));
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

// A whole number within qint64 (5 and 5.0 alike).
std::optional<qint64> integerOf(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return static_cast<qint64>(v.get<std::int64_t>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is the first double past qint64.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(d);
    }
    return std::nullopt;
}

// The link's target when the file is a symbolic link, so that a settings
// file kept elsewhere (a dotfiles checkout) stays where it is.
fs::path writeTarget(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(file, ec)) return file;
    const fs::path target = fs::weakly_canonical(file, ec);
    return ec ? file : target;
}

QString describe(const char* step, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

struct SettingsStore::State {
    Json values = Json::object();
    // Changes not yet on disk: a value, or none for a removal. They are laid
    // again over whatever another program wrote meanwhile.
    std::map<std::string, std::optional<Json>> pending;
    FileIdentity seen;
    bool writeScheduled = false;
    std::optional<fs::path> setAside;
    std::optional<QString> unwritable;

    [[nodiscard]] const Json* find(const QString& key) const {
        const auto it = values.find(key.toStdString());
        return it == values.end() ? nullptr : &*it;
    }
    // Handed to the writer and not yet known to be on disk; a failed write
    // gives them back to `pending`.
    std::map<std::string, std::optional<Json>> writing;
    bool inFlight = false;
    // The file as the last write left it, set on the writing thread before
    // its result is delivered.
    std::shared_ptr<FileIdentity> written = std::make_shared<FileIdentity>();

    void applyPending() {
        for (const auto& [key, value] : pending) {
            if (value) values[key] = *value;
            else values.erase(key);
        }
    }
};

SettingsStore::SettingsStore(std::filesystem::path file, QObject* parent)
    : SettingsStore(std::move(file), DiskWrite(), parent) {}

SettingsStore::SettingsStore(std::filesystem::path file, DiskWrite write, QObject* parent)
    : QObject(parent),
      file_(std::move(file)),
      state_(std::make_unique<State>()),
      diskWrite_(write ? std::move(write)
                       : [](const fs::path& target, std::string_view bytes) { return replaceFileAtomically(target, bytes); }),
      writer_(std::make_unique<SerialWriter>()) {
    connect(writer_.get(), &SerialWriter::written, this, &SettingsStore::collectWrite);
    load();
}

SettingsStore::~SettingsStore() {
    if (state_->inFlight || !state_->pending.empty()) flush();
}

std::filesystem::path SettingsStore::fileIn(const std::filesystem::path& configFolder) {
    return configFolder / "settings.json";
}

void SettingsStore::load() {
    State& s = *state_;
    s.values = Json::object();
    s.unwritable.reset();
    s.seen = identityOf(file_);
    const BoundedRead read = readFileBounded(file_, kFileCap);
    bool broken = false;
    switch (read.status) {
    case BoundedRead::Status::missing:
        break;
    case BoundedRead::Status::ok: {
        if (onlyWhitespace(read.bytes)) break;
        // No comments, no trailing commas, valid UTF-8: what does not parse
        // as the strict grammar is the user's text, not ours to mend.
        Json parsed = Json::parse(read.bytes, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            broken = true;
        } else {
            s.values = std::move(parsed);
        }
        break;
    }
    case BoundedRead::Status::tooLarge:
        broken = true;
        break;
    case BoundedRead::Status::notRegular:
        s.unwritable = describe("open", EINVAL);
        break;
    case BoundedRead::Status::failed:
        s.unwritable = describe("read", read.error);
        break;
    }
    if (!broken) return;

    // Once, under a name of its own that nothing else writes; a second break
    // in the same second takes the next free number.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const std::string base = file_.filename().string() + ".broken-" + stamp.toStdString();
    for (int n = 1; n < 100; ++n) {
        const fs::path aside = file_.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            s.setAside = aside;
            s.seen = identityOf(file_);
            return;
        }
        if (errno != EEXIST) break;
    }
    s.unwritable = describe("rename", errno);
}

void SettingsStore::startWrite() {
    State& s = *state_;
    if (s.inFlight || s.pending.empty() || s.unwritable) return;
    std::string bytes = s.values.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
    s.writing = std::move(s.pending);
    s.pending.clear();
    s.inFlight = true;
    writer_->hand([write = diskWrite_, file = file_, bytes = std::move(bytes), written = s.written] {
        // A failure shows in the write that follows.
        (void)ensurePrivateFolder(file.parent_path());
        const fs::path target = writeTarget(file);
        std::optional<FileFailure> failure = write(target, bytes);
        // The file keeps its mode across rewrites; this also mends a file
        // that was made by hand with wider access.
        struct stat st {};
        if (!failure && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600)
            ::chmod(target.c_str(), 0600);
        *written = identityOf(file);
        return failure;
    });
}

void SettingsStore::collectWrite(const std::optional<FileFailure>& failure) {
    State& s = *state_;
    s.inFlight = false;
    const bool changedMeanwhile = !s.pending.empty();
    if (failure) {
        // A failed write keeps the changes for the next try; a newer value
        // of the same key holds.
        for (auto& [key, value] : s.writing) s.pending.try_emplace(key, std::move(value));
    } else {
        s.seen = *s.written;
    }
    s.writing.clear();
    if (changedMeanwhile) scheduleWrite();
}

void SettingsStore::scheduleWrite() {
    if (state_->writeScheduled) return;
    state_->writeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        state_->writeScheduled = false;
        sync();
    });
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const Json* v = state_->find(key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const {
    const Json* v = state_->find(key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<qint64> SettingsStore::intValue(const QString& key) const {
    const Json* v = state_->find(key);
    return v == nullptr ? std::nullopt : integerOf(*v);
}

std::optional<std::map<std::string, std::int64_t>> SettingsStore::integerObject(const QString& key) const {
    const Json* v = state_->find(key);
    if (v == nullptr || !v->is_object()) return std::nullopt;
    std::map<std::string, std::int64_t> object;
    for (const auto& [name, member] : v->items()) {
        const auto n = integerOf(member);
        if (!n) return std::nullopt;
        object[name] = *n;
    }
    return object;
}

std::optional<std::map<std::string, double>> SettingsStore::numberObject(const QString& key) const {
    const Json* v = state_->find(key);
    if (v == nullptr || !v->is_object()) return std::nullopt;
    std::map<std::string, double> object;
    for (const auto& [name, member] : v->items()) {
        if (!member.is_number()) return std::nullopt;
        object[name] = member.get<double>();
    }
    return object;
}

std::optional<QString> SettingsStore::stringValue(const QString& key) const {
    const Json* v = state_->find(key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    auto j = jsonOf(value);
    if (!j) return;
    setJson(key, std::move(*j));
}

void SettingsStore::setIntegerObject(const QString& key, const std::map<std::string, std::int64_t>& object) {
    Json j = Json::object();
    for (const auto& [name, value] : object) j[name] = static_cast<std::int64_t>(value);
    setJson(key, std::move(j));
}

void SettingsStore::setNumberObject(const QString& key, const std::map<std::string, double>& object) {
    Json j = Json::object();
    for (const auto& [name, value] : object) {
        if (!std::isfinite(value)) return;  // JSON has no NaN or infinity
        j[name] = value;
    }
    setJson(key, std::move(j));
}

void SettingsStore::setJson(const QString& key, nlohmann::ordered_json value) {
    const std::string name = key.toStdString();
    state_->values[name] = value;
    state_->pending[name] = std::move(value);
    scheduleWrite();
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    const std::string name = key.toStdString();
    if (!state_->values.contains(name)) return;
    state_->values.erase(name);
    state_->pending[name] = std::nullopt;
    scheduleWrite();
    emit changed(key);
}

bool SettingsStore::contains(const QString& key) const { return state_->find(key) != nullptr; }

void SettingsStore::sync() {
    State& s = *state_;
    // While our own write runs the file changes under us; what another
    // process wrote is seen at the sync after it.
    if (!s.inFlight && identityOf(file_) != s.seen) {
        const auto before = s.setAside;
        load();
        s.applyPending();
        if (s.setAside != before) emit fileSetAside();
    }
    startWrite();
}

void SettingsStore::flush() {
    // The write under way, then one of whatever changed meanwhile.
    writer_->flush();
    sync();
    writer_->flush();
}

std::optional<std::filesystem::path> SettingsStore::setAsideFile() const { return state_->setAside; }

std::optional<QString> SettingsStore::unwritableReason() const { return state_->unwritable; }

}  // namespace orvane
