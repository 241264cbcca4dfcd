/*
 * Passes each store request on to the keychain module. The four methods wrap their arguments in a
 * lambda, and callModule fetches the module's function table, runs the lambda on it, logs any
 * error it filled in and hands back the status.
 */
#include "toolkit/keychain/LibsecretSecretStore.h"

#include "toolkit/modules/KeychainService.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/modules/ModuleLoader.h"

namespace {

// libsecret (and GLib's D-Bus stack under it) is loaded by the first password asked for; its
// failures are reported here, in the program's console.
template <class Call>
int callModule(Call&& call)
{
    // The table is asked for on each call; when there is none, the caller gets NotAvailable and
    // nothing is logged here.
    const KeychainService* module =
        ModuleLoader::table<KeychainService>(QStringLiteral("keychain"));
    if (!module)
        return SecretStore::NotAvailable;
    KeychainServiceError error;
    const int status = call(*module, &error);
    // A null method means there is nothing to report. The status is returned either way, so
    // callers must judge by it and not by the log.
    if (error.method)
        Console::log(QStringLiteral("LibsecretSecretStore"), QString::fromLatin1(error.method),
                     Console::Error, error.message);
    return status;
}

} // namespace

int LibsecretSecretStore::addItem(const KeychainItem& item)
{
    return callModule([&](const KeychainService& module, KeychainServiceError* error) {
        return module.addItem(item, error);
    });
}

int LibsecretSecretStore::findItem(KeychainItem::Kind kind, const QString& service,
                                   const QString& account, KeychainItem* found)
{
    return callModule([&](const KeychainService& module, KeychainServiceError* error) {
        return module.findItem(kind, service, account, found, error);
    });
}

int LibsecretSecretStore::changePassword(const KeychainItem& found, const QByteArray& password)
{
    return callModule([&](const KeychainService& module, KeychainServiceError* error) {
        return module.changePassword(found, password, error);
    });
}

int LibsecretSecretStore::deleteItem(const KeychainItem& found)
{
    return callModule([&](const KeychainService& module, KeychainServiceError* error) {
        return module.deleteItem(found, error);
    });
}
