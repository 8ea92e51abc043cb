/*
 * Keeps credentials in the desktop's Secret Service through libsecret's blocking calls. Read,
 * write and remove share one path: refuse a target with NUL, open the service, build an attribute
 * table, make the call, and sort a GError into an access or a storage failure. Lookups and
 * deletions match on the target alone, while a write stores the service and user as well and
 * afterwards clears away other items of the same target. GLib objects are held in unique_ptrs with
 * matching deleters, so early returns release them.
 */
#include "commands/secret_credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <optional>

#include "commands/kv_commands.h"

namespace lyrvan {
namespace {

const SecretSchema* credential_schema() {
    // Matching ignores the schema name: an item that another program wrote
    // with the same target is the same record, as on other platforms.
    static const SecretSchema schema = {
        "io.lyrvan.desktop.Credential",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// unique_ptr skips its deleter for null, so wrapping an error that was not set is fine.
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
struct TableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
// Drops the reference on each item as well as the list's own nodes.
struct ItemListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Names and values are copied into the table, which frees them itself. The strings pointed to
// therefore need to live only until this returns.
TablePtr attributes(std::initializer_list<std::pair<const char*, const std::string*>> pairs) {
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto& [name, value] : pairs) {
        g_hash_table_insert(table.get(), g_strdup(name), g_strndup(value->data(), value->size()));
    }
    return table;
}

// Access errors mean the store could not be reached or opened; everything else counts as a storage
// failure. Codes are numbered per domain, so the domain must be compared before the code.
bool is_access_error(const GError* e) {
    if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
    if (e->domain == G_IO_ERROR) {
        // A dismissed prompt is reported as cancelled; a closed or missing
        // bus connection as closed or not connected.
        return e->code == G_IO_ERROR_CANCELLED || e->code == G_IO_ERROR_CLOSED ||
               e->code == G_IO_ERROR_NOT_CONNECTED;
    }
    if (e->domain == G_DBUS_ERROR) {
        // Besides a lost or refused connection, this covers the spawn errors: the bus starts a
        // service on demand, and a failed start leaves no store to talk to.
        switch (e->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_ACCESS_DENIED:
            case G_DBUS_ERROR_AUTH_FAILED:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FORK_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
            case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
            case G_DBUS_ERROR_SPAWN_FILE_INVALID:
            case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
            case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
                return true;
            default:
                return false;
        }
    }
    return false;
}

// D-Bus strings cannot hold NUL; a key with one would silently share the
// record of its prefix.
std::optional<Error> check_attribute(const std::string& value) {
    if (value.find('\0') != std::string::npos) return storage_failure_error("the key contains a NUL character");
    return std::nullopt;
}

Error to_error(const GError* e) {
    const std::string detail = e->message ? e->message : "unknown error";
    return is_access_error(e) ? storage_access_error(detail) : storage_failure_error(detail);
}

// The session's service, opened once by libsecret and shared afterwards.
// Any failure here means the store cannot be reached at all.
Result<ServicePtr> open_service() {
    // GLib requires an error pointer to be null before the call. It is wrapped only afterwards,
    // since the call needs the address of the raw pointer.
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!service) return storage_access_error(error ? error->message : "no secret service");
    // The caller owns one reference, and dropping it does not take the shared service away from
    // other holders.
    return ServicePtr(service);
}

}  // namespace

Result<std::optional<std::string>> SecretCredentialStore::read(const std::string& target) {
    if (auto e = check_attribute(target)) return *e;
    auto service = open_service();
    if (!service) return make_error(service.error());
    // The service and user are left out, so an item that another program wrote with this target is
    // found too.
    auto attrs = attributes({{"target", &target}});
    GError* raw = nullptr;
    ValuePtr value(secret_service_lookup_sync(service->get(), credential_schema(), attrs.get(), nullptr, &raw));
    ErrorPtr error(raw);
    // Lookup returns null both for a failure and for no match. The error must be tested first, or
    // a failure would read as a missing record.
    if (error) return to_error(error.get());
    if (!value) return std::optional<std::string>{};
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    // Built from the reported size, so NUL bytes inside the secret survive. The bytes belong to
    // `value`, hence the copy before it is released.
    return std::optional<std::string>{std::string(bytes, size)};
}

Status SecretCredentialStore::write(const CredentialRecord& record, const std::string& secret) {
    // For records from kv_set this covers the user as well, because the target begins with the
    // key.
    if (auto e = check_attribute(record.target)) return *e;
    auto service = open_service();
    if (!service) return make_error(service.error());
    const std::string kv_service = KV_SERVICE;
    auto attrs = attributes({{"target", &record.target}, {"service", &kv_service}, {"user", &record.user}});
    // The explicit length keeps NUL bytes in the secret; a negative one would make libsecret
    // measure up to the first NUL.
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    const gboolean stored = secret_service_store_sync(service->get(), credential_schema(), attrs.get(),
                                                      SECRET_COLLECTION_DEFAULT, record.label.c_str(),
                                                      value.get(), nullptr, &raw);
    ErrorPtr error(raw);
    // From here on the value is stored, so nothing below changes the result.
    if (!stored) return error ? to_error(error.get()) : storage_failure_error("the item was not stored");

    // The store replaced only an item with exactly these attributes. Other
    // items of the same target (written by another program) would make later
    // reads ambiguous, so they go. Best effort: the value is already stored.
    auto match = attributes({{"target", &record.target}});
    GError* search_raw = nullptr;
    // SECRET_SEARCH_ALL is needed because a search otherwise returns a single match, which could
    // be the item just written.
    ItemListPtr items(secret_service_search_sync(service->get(), credential_schema(), match.get(),
                                                 SECRET_SEARCH_ALL, nullptr, &search_raw));
    // Held only so that it is freed. A failed search yields no items and the loop does not run.
    ErrorPtr search_error(search_raw);
    for (GList* l = items.get(); l; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        TablePtr have(secret_item_get_attributes(item));
        const char* user = static_cast<const char*>(g_hash_table_lookup(have.get(), "user"));
        const char* svc = static_cast<const char*>(g_hash_table_lookup(have.get(), "service"));
        const char* schema = static_cast<const char*>(g_hash_table_lookup(have.get(), "xdg:schema"));
        // Recognises the item just stored, which must not be deleted. The null checks come first
        // because the comparisons read the strings. The 4 counts target, service, user and the
        // "xdg:schema" that libsecret adds, so an item with the same four values plus a fifth
        // attribute is still removed.
        const bool ours = user && svc && schema && record.user == user && kv_service == svc &&
                          std::string_view(schema) == credential_schema()->name &&
                          g_hash_table_size(have.get()) == 4;
        if (!ours) {
            GError* del_raw = nullptr;
            // The error is collected and dropped, and the loop goes on to the next item.
            secret_item_delete_sync(item, nullptr, &del_raw);
            ErrorPtr del_error(del_raw);
        }
    }
    return ok_status();
}

Status SecretCredentialStore::remove(const std::string& target) {
    if (auto e = check_attribute(target)) return *e;
    auto service = open_service();
    if (!service) return make_error(service.error());
    auto attrs = attributes({{"target", &target}});
    GError* raw = nullptr;
    // The boolean result is ignored because it is false for no match as well as for a failure;
    // only the error tells them apart.
    secret_service_clear_sync(service->get(), credential_schema(), attrs.get(), nullptr, &raw);
    ErrorPtr error(raw);
    // Nothing matched is a success without an error.
    if (error) return to_error(error.get());
    return ok_status();
}

// One instance, built on the first call and shared by all callers, who get a reference and must
// not delete it.
CredentialStore& platform_credential_store() {
    static SecretCredentialStore store;
    return store;
}

}  // namespace lyrvan
