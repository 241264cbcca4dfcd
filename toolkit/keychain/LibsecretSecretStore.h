#pragma once

#include "toolkit/keychain/SecretStore.h"

// The Secret Service (through libsecret) on the session bus: items go to the default
// collection under two schemas of our own, one generic and one internet. The work is done by
// the keychain module; without it every call answers NotAvailable.
class LibsecretSecretStore : public SecretStore
{
public:
    int addItem(const KeychainItem& item) override;
    int findItem(KeychainItem::Kind kind, const QString& service, const QString& account,
                 KeychainItem* found) override;
    int changePassword(const KeychainItem& found, const QByteArray& password) override;
    int deleteItem(const KeychainItem& found) override;
};
