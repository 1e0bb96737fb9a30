/*
 * Reads and stores secrets with blocking libsecret calls, made only after the session bus says
 * that the service's name has an owner. Each public function builds a Session, which holds a bus
 * reference until the function returns, and asks ready() first. GLib errors are freed here, and
 * the caller sees just an empty result or false.
 */
#include "app/platform/secret_service.hpp"

#include <libsecret/secret.h>

namespace orvane::SecretService {
namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr int kNameCheckMs = 2000;

const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "org.orvane.Orvane.Secret";
        // Without flags libsecret matches the schema's name as well as the key, so a new name
        // would no longer find items stored under the old one. The zeroed attributes after the
        // first end the list.
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

// The session bus, whose end never ends the program (libsecret keeps its
// proxy on it between calls).
GDBusConnection* sessionBus() {
    GError* error = nullptr;
    // The connection is shared by the whole process; this adds a reference, which Session gives
    // back.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (bus != nullptr) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

bool serviceRuns(GDBusConnection* bus) {
    GError* error = nullptr;
    // NameHasOwner is answered by the bus itself, so asking does not start the service, as a call
    // addressed to it could.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kNameCheckMs, nullptr,
        &error);
    if (error != nullptr) g_error_free(error);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// Holds the bus for one call.
class Session {
public:
    Session() : bus_(sessionBus()) {}
    ~Session() {
        if (bus_ != nullptr) g_object_unref(bus_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    [[nodiscard]] bool ready() const { return bus_ != nullptr && serviceRuns(bus_); }

private:
    GDBusConnection* bus_;
};

}  // namespace

bool available() { return Session().ready(); }

std::optional<std::string> lookup(std::string_view key) {
    const Session session;
    if (!session.ready()) return std::nullopt;
    // A string_view need not end in a null byte, which libsecret's C strings require.
    const std::string k(key);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    if (secret == nullptr) return std::nullopt;
    std::string out(secret);
    // Wipes libsecret's copy before freeing it, which g_free would not do.
    secret_password_free(secret);
    return out;
}

bool store(std::string_view key, std::string_view label, std::string_view secret) {
    const Session session;
    if (!session.ready()) return false;
    const std::string k(key);
    const std::string l(label);
    const std::string s(secret);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.c_str(), s.c_str(),
                                                       nullptr, &error, "key", k.c_str(), nullptr);
    const bool ok = stored != FALSE && error == nullptr;
    if (error != nullptr) g_error_free(error);
    return ok;
}

}  // namespace orvane::SecretService
