/*
 * Reads, stores and deletes credentials through libsecret's blocking calls, whose addresses are
 * looked up at run time and kept in one table. Each of the three operations first checks that the
 * library is loaded and a session bus answers, then makes its libsecret call and turns the value,
 * flag or error it gets into a CredentialBackendResult. Errors are sorted by domain and code
 * together into absent, declined or failure with a cause. The table is filled once and only read
 * afterwards, and a pointer in it may be called only when the load succeeded.
 */
#include "core/platform/secret_service_backend.h"

// glib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <dlfcn.h>

#include <string>

namespace velnora {

namespace {

// libsecret (and the GIO it pulls in), opened on first use on the store's worker rather than
// linked: the panel starts without loading them. Without it there is no Secret Service.
#define VELNORA_SECRET_FUNCTIONS(F)                                                                      \
    F(g_bus_get_sync) F(g_object_unref) F(g_error_free) F(g_dbus_error_quark) F(g_io_error_quark)         \
    F(secret_error_get_quark) F(secret_password_search_sync) F(g_list_free_full)                         \
    F(secret_password_lookup_binary_sync) F(secret_value_get) F(secret_value_unref) F(secret_value_new)   \
    F(secret_password_store_binary_sync) F(secret_password_clear_sync) F(secret_service_get_sync)        \
    F(secret_collection_for_alias_sync)

// Each member has the name and, through decltype, the exact type of the function declared in the
// header, so a call through the table is checked by the compiler like a direct one.
struct SecretApi {
#define VELNORA_SECRET_POINTER(name) decltype(&::name) name = nullptr;
    VELNORA_SECRET_FUNCTIONS(VELNORA_SECRET_POINTER)
#undef VELNORA_SECRET_POINTER
    bool loaded = false;
    // Set only when loaded stays false; withoutSessionBus passes it on as the reason for the
    // absent result.
    std::string loadError;
};

const SecretApi &secretApi()
{
    // A function-local static is initialised once, even with several threads calling. A failed
    // load is kept as well: it is not tried again during the process.
    static const SecretApi api = [] {
        SecretApi loading;
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
        // The handle also gives access to the library's dependencies, which is how dlsym finds the
        // g_ functions.
        void *library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror may return null, and a std::string must not be built from a null pointer.
            const char *error = dlerror();
            loading.loadError = error ? error : "libsecret could not be loaded";
            return loading;
        }
        bool complete = true;
// The stringized name is both the symbol to look up and the member to fill. Once one lookup yields
// null, complete stays false through the remaining ones.
#define VELNORA_SECRET_RESOLVE(name)                                                                     \
    loading.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                          \
    complete = complete && loading.name;
        VELNORA_SECRET_FUNCTIONS(VELNORA_SECRET_RESOLVE)
#undef VELNORA_SECRET_RESOLVE
        if (!complete) {
            // The partly filled table is returned with loaded still false, so callers that test
            // loaded never reach its null pointers.
            loading.loadError = "libsecret lacks a function";
            return loading;
        }
        loading.loaded = true;
        return loading; // the library stays open for the process
    }();
    return api;
}

} // namespace

namespace {

// Items are matched by the schema name as well as by their attributes, so changing either would
// hide credentials stored earlier. The entry with a null name ends the attribute list.
const SecretSchema *credentialSchema()
{
    static const SecretSchema schema = {
        "app.velnora.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Owns the error a GLib call may hand back and frees it at the end of the scope. Anything taken
// from the error has to be copied before then, which messageOf does by returning a std::string.
struct ErrorGuard {
    GError *error = nullptr;
    ~ErrorGuard()
    {
        if (error)
            secretApi().g_error_free(error);
    }
};

std::string messageOf(const GError *error)
{
    return error->message ? error->message : "";
}

// No session bus at all: nothing can own the Secret Service's name.
std::optional<CredentialBackendResult> withoutSessionBus()
{
    // This must come first: without the library the pointers used below are null. Because read,
    // write and remove start with this function, their later calls need no check of their own.
    if (!secretApi().loaded)
        return CredentialBackendResult::absent(-1, secretApi().loadError);
    ErrorGuard guard;
    GDBusConnection *bus = secretApi().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &guard.error);
    if (bus) {
        // The connection was wanted only as proof that a bus exists, so the reference is dropped
        // at once. An empty optional tells the caller to go on.
        secretApi().g_object_unref(bus);
        return std::nullopt;
    }
    if (!guard.error)
        return CredentialBackendResult::absent(-1, "no session bus");
    return CredentialBackendResult::absent(guard.error->code, messageOf(guard.error));
}

// Whether the service holds the credential, in a locked collection too. Asked before the lookup:
// right after a dismissed unlock prompt gnome-keyring may list no items of that collection.
bool holdsCredential(const QByteArray &targetUtf8)
{
    ErrorGuard guard;
    // SECRET_SEARCH_ALL asks for all matches and carries no unlock flag, so this search raises no
    // prompt. A failed search counts as not held; the lookup that follows in read reports its own
    // error.
    GList *items = secretApi().secret_password_search_sync(credentialSchema(), SECRET_SEARCH_ALL, nullptr, &guard.error,
                                                           "target", targetUtf8.constData(), nullptr);
    if (!items)
        return false;
    // Frees the list nodes and drops the reference held on each item.
    secretApi().g_list_free_full(items, secretApi().g_object_unref);
    return true;
}

// gnome-keyring answers a write to the collection whose creation prompt was dismissed with D-Bus's
// unknown method (or object) error for that collection's path.
bool namesAMissingObject(const GError *error)
{
    // Codes are numbered separately in each domain, so a code means something only once its domain
    // has matched.
    return error->domain == secretApi().g_dbus_error_quark() &&
           (error->code == G_DBUS_ERROR_UNKNOWN_METHOD || error->code == G_DBUS_ERROR_UNKNOWN_OBJECT);
}

// Whether the service answers that it has no default collection (a failure to ask says nothing).
bool lacksADefaultCollection()
{
    ErrorGuard guard;
    SecretService *service = secretApi().secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &guard.error);
    if (!service)
        return false;
    // The guard can be reused because this call is reached only when the first one succeeded and
    // left the error null.
    SecretCollection *collection = secretApi().secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &guard.error);
    secretApi().g_object_unref(service);
    if (collection) {
        secretApi().g_object_unref(collection);
        return false;
    }
    // No collection and no error means the alias is unassigned. With an error the question stays
    // open, and the answer is false.
    return !guard.error;
}

// Needs a non-null error. For example, a G_IO_ERROR_TIMED_OUT is neither an absent service nor a
// locked collection, so it becomes a failure with the cause timedOut.
CredentialBackendResult failureOf(const GError *error)
{
    if (meansNoSecretService(error->domain, error->code))
        return CredentialBackendResult::absent(error->code, messageOf(error));
    if (meansDeclinedBySecretService(error->domain, error->code))
        return CredentialBackendResult::declined(error->code, messageOf(error));
    return CredentialBackendResult::failure(error->code, messageOf(error),
                                            causeOfSecretServiceError(error->domain, error->code));
}

} // namespace

bool meansNoSecretService(quint32 domain, int code)
{
    // Domain quarks are assigned at run time, so they are compared through the loaded library's
    // functions; loaded is tested first because those pointers are null without it.
    if (!secretApi().loaded || domain != secretApi().g_dbus_error_quark())
        return false;
    switch (code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

bool meansDeclinedBySecretService(quint32 domain, int code)
{
    return secretApi().loaded && domain == secretApi().secret_error_get_quark() && code == SECRET_ERROR_IS_LOCKED;
}

CredentialBackendResult::Cause causeOfSecretServiceError(quint32 domain, int code)
{
    using Cause = CredentialBackendResult::Cause;
    if (!secretApi().loaded)
        return Cause::other;
    if (domain == secretApi().g_io_error_quark()) {
        if (code == G_IO_ERROR_TIMED_OUT)
            return Cause::timedOut;
        if (code == G_IO_ERROR_PERMISSION_DENIED)
            return Cause::accessDenied;
    }
    // An I/O error with another code also gets here, fails this comparison and ends as other.
    if (domain == secretApi().g_dbus_error_quark()) {
        switch (code) {
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_NO_REPLY:
            return Cause::timedOut;
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return Cause::accessDenied;
        default:
            break;
        }
    }
    return Cause::other;
}

CredentialBackendResult SecretServiceBackend::read(const QString &target)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    const bool held = holdsCredential(targetUtf8);
    ErrorGuard guard;
    SecretValue *value = secretApi().secret_password_lookup_binary_sync(credentialSchema(), nullptr, &guard.error, "target",
                                                            targetUtf8.constData(), nullptr);
    if (value) {
        gsize length = 0;
        const gchar *data = secretApi().secret_value_get(value, &length);
        // The data belongs to the SecretValue, so the bytes are copied before it is released. The
        // explicit length keeps zero bytes inside the blob.
        QByteArray blob(data, qsizetype(length));
        secretApi().secret_value_unref(value);
        return CredentialBackendResult::found(std::move(blob));
    }
    if (!guard.error) {
        // Held, but the lookup (which asks to unlock it) read nothing.
        if (held)
            return CredentialBackendResult::declined(SECRET_ERROR_IS_LOCKED, "the collection stays locked");
        return CredentialBackendResult::missing();
    }
    return failureOf(guard.error);
}

CredentialBackendResult SecretServiceBackend::write(const QString &target, const QString &userName,
                                                    const QByteArray &blob)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    const QByteArray userUtf8 = userName.toUtf8();
    // The length is passed explicitly, so the blob need not be zero-terminated text. The value is
    // released right after the store, whether that succeeded or not.
    SecretValue *value = secretApi().secret_value_new(blob.constData(), gssize(blob.size()), "application/json");
    ErrorGuard guard;
    // The target serves as both the label and an attribute. The name and value pairs must end with
    // a null pointer.
    const gboolean stored = secretApi().secret_password_store_binary_sync(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, targetUtf8.constData(), value, nullptr, &guard.error,
        "target", targetUtf8.constData(), "user", userUtf8.constData(), nullptr);
    secretApi().secret_value_unref(value);
    if (stored)
        return CredentialBackendResult::done();
    // Keeps the code below from dereferencing a null error.
    if (!guard.error)
        return CredentialBackendResult::failure(-1, "the Secret Service stored nothing");
    // A missing default collection is created through a prompt; still missing after it, the user
    // dismissed that prompt.
    const GError *error = guard.error;
    // This check and the next must precede failureOf, which would report these errors as plain
    // failures.
    if (error->domain == secretApi().secret_error_get_quark() && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return CredentialBackendResult::declined(error->code, messageOf(error));
    // The cheap comparison runs first, so the service is asked again only for an error that fits.
    if (namesAMissingObject(error) && lacksADefaultCollection())
        return CredentialBackendResult::declined(error->code, messageOf(error));
    return failureOf(error);
}

CredentialBackendResult SecretServiceBackend::remove(const QString &target)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    ErrorGuard guard;
    const gboolean removed =
        secretApi().secret_password_clear_sync(credentialSchema(), nullptr, &guard.error, "target", targetUtf8.constData(), nullptr);
    // False without an error means that nothing matched the target, which is reported as missing
    // and not as a failure.
    if (!guard.error)
        return removed ? CredentialBackendResult::done() : CredentialBackendResult::missing();
    return failureOf(guard.error);
}

} // namespace velnora
