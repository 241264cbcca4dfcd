/*
 * Compares two items by the fields that identify them; label, password and modification time play
 * no part.
 */
#include "toolkit/keychain/SecretStore.h"

bool SecretStore::sameKey(const KeychainItem& a, const KeychainItem& b)
{
    if (a.kind != b.kind || a.service != b.service || a.account != b.account)
        return false;
    if (a.kind == KeychainItem::Kind::Generic)
        return true;
    return a.path == b.path && a.port == b.port && a.protocol == b.protocol;
}
