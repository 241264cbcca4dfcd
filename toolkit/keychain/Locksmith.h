#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class SecretStore;

// Keeps the system's passwords and the search-API key in the user's keyring: generic items
// (service, account) and internet items (server, account, path, port, protocol). Failures
// are answered by the result alone with a console diagnostic; no password, nor any part of
// one, is ever written to the console, the log or a file.
class QUILL_CORE_EXPORT Locksmith
{
public:
    static constexpr quint32 ProtocolHTTP = 0x68747470; // 'http'
    // The service of the search-API key item, shared by its reader and its writer.
    static const QString SearchAPIKeyService;

    static bool createNewGenericKeychainItemAccountServiceLabel(const QString& password,
                                                                const QString& account,
                                                                const QString& service,
                                                                const QString& label);
    // An existing item for the server and account gets the new password instead.
    static bool createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
        const QString& password, const QString& account, const QString& server,
        const QString& label, const QString& path, quint32 protocol, qint32 port);
    // A null string when there is no such item (silently) or on failure.
    static QString getGenericPasswordForServerAccount(const QString& service,
                                                      const QString& account);
    static QString getInternetPasswordForServerAccount(const QString& server,
                                                       const QString& account);
    static bool changeGenericKeychainPasswordAccountNewPassword(const QString& service,
                                                                const QString& account,
                                                                const QString& newPassword);
    static bool changeInternetKeychainPasswordAccountNewPassword(const QString& server,
                                                                 const QString& account,
                                                                 const QString& newPassword);
    static bool deleteKeychainItemAccountIsGeneric(const QString& service, const QString& account,
                                                   bool isGeneric);
    // "desc", "labl", "mdat" and "password"; nothing when there is no such item.
    static std::optional<QVariantMap> getKeychainInfoForServerAccountGeneric(const QString& service,
                                                                             const QString& account,
                                                                             bool generic);
    // Works on its own test items and deletes them; writes only to the console.
    static void locksmithTestSuite();

    // The store behind every call: the Secret Service unless a test set another.
    static SecretStore* secretStore();
    // nullptr restores the Secret Service. The store is not owned.
    static void setSecretStore(SecretStore* store);
    // The account of a database server's item: "user@host[:port]", the host "localhost" when
    // empty. One rule for every MySQL and Postgres box, so two boxes share a password exactly
    // when user and server agree; "%", "@" (and ":" in the host) are percent-encoded, so no
    // other user and server spell the same account.
    static QString serverAccount(const QString& user, const QString& host, const QString& port);
    // The four letters of a four-character code, most significant byte first.
    static QString fourByteCodeString(quint32 code);
};
