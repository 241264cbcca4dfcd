#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

// What the reader's fuzzer does with one input; the archive tests replay its corpus through
// the same code.
namespace ArchiveFuzzInput {

// One registered class of ours, so the object paths (identity, cycles, factories) are
// reached too.
class FuzzNode : public ArchivableObject
{
public:
    QString className() const override { return QStringLiteral("FuzzNode"); }
    void encodeWithCoder(Archiver& coder) const override
    {
        coder.encodeObject(QVariant(m_name));
        coder.encodeObject(m_next.lock());
    }
    bool decodeWithCoder(Unarchiver& coder, int) override
    {
        m_name = coder.decodeString();
        m_next = coder.decodeObjectOfClass<FuzzNode>();
        return !coder.failed();
    }

private:
    QString m_name;
    std::weak_ptr<FuzzNode> m_next;
};

inline void registerClasses()
{
    ArchiveClassRegistry::ClassInfo info;
    info.className = QStringLiteral("FuzzNode");
    info.superclassName = QStringLiteral("NSObject");
    info.factory = [] { return std::make_shared<FuzzNode>(); };
    ArchiveClassRegistry::registerClass(info);
}

// Reads the bytes; what was read must write again without trouble. True when they were read.
inline bool readOne(const QByteArray& bytes)
{
    Unarchiver reader(bytes);
    const QVariant value = reader.decodeObject();
    if (reader.failed())
        return false;
    Archiver::archivedDataWithRootObject(value);
    return true;
}

} // namespace ArchiveFuzzInput
