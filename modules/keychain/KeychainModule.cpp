/*
 * Keeps passwords in the desktop's secret store through libsecret and offers adding, finding,
 * changing and deleting as a table of functions. An item is identified by a set of text
 * attributes, checked against one of two schemas by kind. Finding needs only service and account
 * and fills in the rest; changing and deleting build the full key from such a found item, so a
 * find comes first. Calls block until the service answers, and library errors are turned into a
 * status code plus a message.
 */
#include "toolkit/modules/KeychainService.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

// The schema is static because callers keep only a pointer to it. Its name takes part in matching,
// so renaming it would hide items already stored; the null entry ends the attribute list.
const SecretSchema* genericSchema()
{
    static const SecretSchema schema = {"org.quillmere.GenericPassword",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// libsecret checks attributes against this list, so keyAttributes may insert only names declared
// here, and the port must be a decimal number.
const SecretSchema* internetSchema()
{
    static const SecretSchema schema = {"org.quillmere.InternetPassword",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"path", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                            {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

const SecretSchema* schemaFor(KeychainItem::Kind kind)
{
    return kind == KeychainItem::Kind::Generic ? genericSchema() : internetSchema();
}

// Writes the code's four bytes as characters, highest byte first: 0x61626364 gives "abcd".
QString protocolText(quint32 code)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((code >> shift) & 0xff));
    return QString::fromLatin1(bytes);
}

// Reads the text back into a number, padded with blanks or cut to four characters: "ftp" becomes
// "ftp " and so 0x66747020. The cast to quint8 matters where char is signed, as a character above
// 0x7f would otherwise set the higher bits too.
quint32 protocolCode(const QString& text)
{
    QByteArray bytes = text.toLatin1().leftJustified(4, ' ', true);
    quint32 code = 0;
    for (char c : bytes)
        code = (code << 8) | quint8(c);
    return code;
}

struct HashTableDeleter
{
    // Drops one reference instead of destroying the table, which suits both tables made here and
    // those libsecret returns.
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

// The table frees its keys and values with g_free, so whatever is put in must be a GLib allocation
// of its own; a string literal would not do.
Attributes newAttributes()
{
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

// Copies both strings for the table to own. The temporary UTF-8 bytes last until the end of the
// statement, long enough for the copy.
void insert(GHashTable* table, const char* key, const QString& value)
{
    g_hash_table_insert(table, g_strdup(key), g_strdup(value.toUtf8().constData()));
}

// A missing attribute gives a null string, so a missing port is later read as 0.
QString lookup(GHashTable* table, const char* key)
{
    auto* value = static_cast<const char*>(g_hash_table_lookup(table, key));
    return value ? QString::fromUtf8(value) : QString();
}

// The attributes that make an item's key in the store.
Attributes keyAttributes(const KeychainItem& item)
{
    Attributes table = newAttributes();
    if (item.kind == KeychainItem::Kind::Generic) {
        insert(table.get(), "service", item.service);
        insert(table.get(), "account", item.account);
    } else {
        insert(table.get(), "server", item.service);
        insert(table.get(), "account", item.account);
        insert(table.get(), "path", item.path);
        // The port travels as decimal text, 443 as "443", the form an integer attribute takes.
        insert(table.get(), "port", QString::number(item.port));
        insert(table.get(), "protocol", protocolText(item.protocol));
    }
    return table;
}

// Takes over the error and frees it, so the caller must not touch it afterwards. It also accepts a
// null error, for calls that fail without giving a reason.
int reportError(const char* method, GError* error, KeychainServiceError* failure)
{
    failure->method = method;
    failure->message =
        error ? QString::fromUtf8(error->message) : QStringLiteral("unknown failure");
    if (error)
        g_error_free(error);
    return SecretStore::NotAvailable;
}

// Writes the whole item, label included, and replaces one with the same attributes. changePassword
// relies on that, while addItem has to rule it out first.
int store(const KeychainItem& item, const QByteArray& password, KeychainServiceError* failure)
{
    Attributes attributes = keyAttributes(item);
    // The length is passed along, so a password may contain zero bytes.
    SecretValue* value = secret_value_new(password.constData(), password.size(), "text/plain");
    GError* error = nullptr;
    gboolean stored = secret_password_storev_binary_sync(
        schemaFor(item.kind), attributes.get(), SECRET_COLLECTION_DEFAULT,
        item.label.toUtf8().constData(), value, nullptr, &error);
    secret_value_unref(value);
    return stored ? SecretStore::Success : reportError("store", error, failure);
}

// The first matching item, its secret loaded; ItemNotFound when none matches. The search
// itself loads no secret: that would open an encrypted session with the service (a key
// exchange) before knowing that anything matches, and the one secret needed is asked for
// below.
int search(KeychainItem::Kind kind, GHashTable* attributes, KeychainItem* found,
           KeychainServiceError* failure)
{
    GError* error = nullptr;
    // Locked items are unlocked for the search, which may prompt the user. Without the flag for
    // all matches, the service returns one at most.
    GList* results = secret_password_searchv_sync(schemaFor(kind), attributes, SECRET_SEARCH_UNLOCK,
                                                  nullptr, &error);
    // The error has to be tested first: an empty list without an error means that nothing matched.
    if (error) {
        g_list_free_full(results, g_object_unref);
        return reportError("search", error, failure);
    }
    if (!results)
        return SecretStore::ItemNotFound;
    int code = SecretStore::Success;
    // Callers that only ask whether an item exists pass null and so never load a secret.
    if (found) {
        auto* retrievable = SECRET_RETRIEVABLE(results->data);
        Attributes itemAttributes(secret_retrievable_get_attributes(retrievable));
        found->kind = kind;
        found->account = lookup(itemAttributes.get(), "account");
        if (kind == KeychainItem::Kind::Generic) {
            found->service = lookup(itemAttributes.get(), "service");
        } else {
            found->service = lookup(itemAttributes.get(), "server");
            found->path = lookup(itemAttributes.get(), "path");
            found->port = lookup(itemAttributes.get(), "port").toInt();
            found->protocol = protocolCode(lookup(itemAttributes.get(), "protocol"));
        }
        gchar* label = secret_retrievable_get_label(retrievable);
        found->label = QString::fromUtf8(label ? label : "");
        g_free(label);
        found->modified = QDateTime::fromSecsSinceEpoch(
            qint64(secret_retrievable_get_modified(retrievable)), Qt::UTC);
        // On failure the attributes already copied stay in found, but its password is cleared and
        // the status is no longer Success.
        SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, &error);
        if (value) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            // The bytes belong to the secret value, so they are copied before its reference is
            // dropped.
            found->password = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
        } else {
            found->password.clear();
            code = reportError("retrieveSecret", error, failure);
        }
    }
    // The list holds the item read above, so it can be released only after the last use of that
    // item.
    g_list_free_full(results, g_object_unref);
    return code;
}

int addItem(const KeychainItem& item, KeychainServiceError* failure)
{
    // The service would silently replace an item with the same attributes.
    Attributes key = keyAttributes(item);
    int existing = search(item.kind, key.get(), nullptr, failure);
    if (existing == SecretStore::Success)
        return SecretStore::DuplicateItem;
    // If the check itself fails, nothing is stored, since an existing item might be overwritten
    // unnoticed.
    if (existing != SecretStore::ItemNotFound)
        return existing;
    return store(item, item.password, failure);
}

// For an internet item the path, port and protocol take no part in the search, so items differing
// only in those match alike and one of them is returned.
int findItem(KeychainItem::Kind kind, const QString& service, const QString& account,
             KeychainItem* found, KeychainServiceError* failure)
{
    Attributes attributes = newAttributes();
    insert(attributes.get(), kind == KeychainItem::Kind::Generic ? "service" : "server", service);
    insert(attributes.get(), "account", account);
    return search(kind, attributes.get(), found, failure);
}

// The item must exist already, or store would create a new one. Since the whole item is written
// again, found should still carry its label.
int changePassword(const KeychainItem& found, const QByteArray& password,
                   KeychainServiceError* failure)
{
    Attributes key = keyAttributes(found);
    int existing = search(found.kind, key.get(), nullptr, failure);
    if (existing != SecretStore::Success)
        return existing;
    return store(found, password, failure);
}

// Deletes by the full key. A false result without an error means that nothing matched, which is
// reported as ItemNotFound.
int deleteItem(const KeychainItem& found, KeychainServiceError* failure)
{
    Attributes key = keyAttributes(found);
    GError* error = nullptr;
    gboolean removed =
        secret_password_clearv_sync(schemaFor(found.kind), key.get(), nullptr, &error);
    if (error)
        return reportError("delete", error, failure);
    return removed ? SecretStore::Success : SecretStore::ItemNotFound;
}

// Matched by position, so the functions must keep the member order of KeychainService.
const KeychainService table = {
    {QuillModuleInterfaceVersion, "keychain"}, addItem, findItem, changePassword, deleteItem};

} // namespace

QUILL_MODULE_ENTRY(table)
