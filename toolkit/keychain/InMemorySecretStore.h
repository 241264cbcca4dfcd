#pragma once

#include "toolkit/keychain/SecretStore.h"

#include <QList>

// A store that lives in memory, for unit tests that must not reach a keyring.
class InMemorySecretStore : public SecretStore
{
public:
    int addItem(const KeychainItem& item) override;
    int findItem(KeychainItem::Kind kind, const QString& service, const QString& account,
                 KeychainItem* found) override;
    int changePassword(const KeychainItem& found, const QByteArray& password) override;
    int deleteItem(const KeychainItem& found) override;

    const QList<KeychainItem>& items() const { return m_items; }

private:
    qsizetype indexOf(const KeychainItem& item) const;

    QList<KeychainItem> m_items;
};
