#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One stored password with the attributes it is found by. Generic items are keyed by
// service and account; internet items carry server, account, path, port and protocol.
struct KeychainItem
{
    enum class Kind { Generic, Internet };

    Kind kind = Kind::Generic;
    QString service; // the service of a generic item, the server of an internet item
    QString account;
    QString label;
    QString path;
    qint32 port = 0;
    quint32 protocol = 0; // four-character code, such as 'http'
    QByteArray password;
    QDateTime modified;
};

// The password store under Locksmith, answering with the keychain's result codes.
class SecretStore
{
public:
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = -25300;
    static constexpr int DuplicateItem = -25299;
    static constexpr int NoSuchAttribute = -25303;
    static constexpr int NotAvailable = -25291;

    virtual ~SecretStore() = default;

    // DuplicateItem when an item with the same key exists: service and account for a
    // generic item; server, account, path, port and protocol for an internet item.
    virtual int addItem(const KeychainItem& item) = 0;
    // The first item of that kind for the service (server) and account, whatever its
    // other attributes; its password included.
    virtual int findItem(KeychainItem::Kind kind, const QString& service, const QString& account,
                         KeychainItem* found) = 0;
    // Replaces the password of an item found before; its attributes stay.
    virtual int changePassword(const KeychainItem& found, const QByteArray& password) = 0;
    virtual int deleteItem(const KeychainItem& found) = 0;

    // True when two items would clash in the store.
    static bool sameKey(const KeychainItem& a, const KeychainItem& b);
};
