#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

// A data object with the payload, from the source URL.
inline QVariant dataObject(const QVariant& payload,
                           const QString& source = QStringLiteral("http://example.org/page"))
{
    return BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(payload, 1, source));
}

inline QVariantList strings(const QStringList& items)
{
    QVariantList list;
    for (const QString& item : items)
        list << item;
    return list;
}

inline std::shared_ptr<BoxExportObject> makeExportBox(const QString& subtype,
                                                      const QString& title = QStringLiteral("Feed"))
{
    auto box = std::make_shared<BoxExportObject>();
    box->setType(WCKObjTypeKeyExport);
    box->setSubtype(subtype);
    box->setTitle(title);
    return box;
}

// Hands one delivery to the box as the document does: addResultFrom, then process.
inline void deliver(BoxExportObject& box, const QString& from, const QVariantList& values)
{
    box.setProcPathName(from + QStringLiteral("-"));
    box.addResultFrom(values, from);
    box.process();
}

// The keychain as an in-memory store for the life of the test.
class ScopedKeychain
{
public:
    ScopedKeychain() { Locksmith::setSecretStore(&m_store); }
    ~ScopedKeychain() { Locksmith::setSecretStore(nullptr); }
    InMemorySecretStore& store() { return m_store; }

private:
    InMemorySecretStore m_store;
};
