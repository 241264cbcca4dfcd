#include <QByteArray>
#include <QGuiApplication>

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    Console::setSink([](const QString&) {});
    ArchiveClassRegistry::ClassInfo info;
    info.className = QStringLiteral("FuzzNode");
    info.superclassName = QStringLiteral("NSObject");
    info.factory = [] { return std::make_shared<FuzzNode>(); };
    ArchiveClassRegistry::registerClass(info);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Unarchiver reader(bytes);
    const QVariant value = reader.decodeObject();
    // What was read must write again without trouble.
    if (!reader.failed())
        Archiver::archivedDataWithRootObject(value);
    return 0;
}
