#include "core/platform/secret_service_backend.h"

// glib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace velnora {

namespace {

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

struct ErrorGuard {
    GError *error = nullptr;
    ~ErrorGuard()
    {
        if (error)
            g_error_free(error);
    }
};

std::string messageOf(const GError *error)
{
    return error->message ? error->message : "";
}

// No session bus at all: nothing can own the Secret Service's name.
std::optional<CredentialBackendResult> withoutSessionBus()
{
    ErrorGuard guard;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &guard.error);
    if (bus) {
        g_object_unref(bus);
        return std::nullopt;
    }
    if (!guard.error)
        return CredentialBackendResult::absent(-1, "no session bus");
    return CredentialBackendResult::absent(guard.error->code, messageOf(guard.error));
}

CredentialBackendResult failureOf(const GError *error)
{
    if (meansNoSecretService(error->domain, error->code))
        return CredentialBackendResult::absent(error->code, messageOf(error));
    return CredentialBackendResult::failure(error->code, messageOf(error));
}

} // namespace

bool meansNoSecretService(quint32 domain, int code)
{
    if (domain != G_DBUS_ERROR)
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

CredentialBackendResult SecretServiceBackend::read(const QString &target)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    ErrorGuard guard;
    SecretValue *value = secret_password_lookup_binary_sync(credentialSchema(), nullptr, &guard.error, "target",
                                                            targetUtf8.constData(), nullptr);
    if (value) {
        gsize length = 0;
        const gchar *data = secret_value_get(value, &length);
        QByteArray blob(data, qsizetype(length));
        secret_value_unref(value);
        return CredentialBackendResult::found(std::move(blob));
    }
    if (!guard.error)
        return CredentialBackendResult::missing();
    return failureOf(guard.error);
}

CredentialBackendResult SecretServiceBackend::write(const QString &target, const QString &userName,
                                                    const QByteArray &blob)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    const QByteArray userUtf8 = userName.toUtf8();
    SecretValue *value = secret_value_new(blob.constData(), gssize(blob.size()), "application/json");
    ErrorGuard guard;
    const gboolean stored = secret_password_store_binary_sync(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, targetUtf8.constData(), value, nullptr, &guard.error,
        "target", targetUtf8.constData(), "user", userUtf8.constData(), nullptr);
    secret_value_unref(value);
    if (stored)
        return CredentialBackendResult::done();
    if (!guard.error)
        return CredentialBackendResult::failure(-1, "the Secret Service stored nothing");
    return failureOf(guard.error);
}

CredentialBackendResult SecretServiceBackend::remove(const QString &target)
{
    if (auto absent = withoutSessionBus())
        return *absent;
    const QByteArray targetUtf8 = target.toUtf8();
    ErrorGuard guard;
    const gboolean removed =
        secret_password_clear_sync(credentialSchema(), nullptr, &guard.error, "target", targetUtf8.constData(), nullptr);
    if (!guard.error)
        return removed ? CredentialBackendResult::done() : CredentialBackendResult::missing();
    return failureOf(guard.error);
}

} // namespace velnora
