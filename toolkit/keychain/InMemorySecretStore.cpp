/*
 * Keeps keychain items in a list and answers each request with a status code. Adding refuses an
 * item whose key is already held, so a search can stop at its first match.
 */
#include "toolkit/keychain/InMemorySecretStore.h"

qsizetype InMemorySecretStore::indexOf(const KeychainItem& item) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (sameKey(m_items.at(i), item))
            return i;
    }
    return -1;
}

int InMemorySecretStore::addItem(const KeychainItem& item)
{
    if (indexOf(item) >= 0)
        return DuplicateItem;
    KeychainItem stored = item;
    // The time of adding replaces whatever date the caller's item carried.
    stored.modified = QDateTime::currentDateTimeUtc();
    m_items.append(stored);
    return Success;
}

int InMemorySecretStore::findItem(KeychainItem::Kind kind, const QString& service,
                                  const QString& account, KeychainItem* found)
{
    // On a miss the caller's item is left as it was.
    for (const KeychainItem& item : m_items) {
        if (item.kind == kind && item.service == service && item.account == account) {
            *found = item;
            return Success;
        }
    }
    return ItemNotFound;
}

int InMemorySecretStore::changePassword(const KeychainItem& found, const QByteArray& password)
{
    // The item is searched again by key, so a copy fetched earlier still works after the list has
    // changed.
    qsizetype index = indexOf(found);
    if (index < 0)
        return ItemNotFound;
    m_items[index].password = password;
    m_items[index].modified = QDateTime::currentDateTimeUtc();
    return Success;
}

int InMemorySecretStore::deleteItem(const KeychainItem& found)
{
    qsizetype index = indexOf(found);
    if (index < 0)
        return ItemNotFound;
    m_items.removeAt(index);
    return Success;
}
