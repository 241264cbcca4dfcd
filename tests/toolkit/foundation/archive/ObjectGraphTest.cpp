#include <gtest/gtest.h>

#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StackRoom.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

// A node of a graph: a name, owned children and non-owning links (which may form cycles).
class GraphNode : public ArchivableObject
{
public:
    QString name;
    int weight = 0;
    std::vector<std::shared_ptr<GraphNode>> children;
    std::vector<std::weak_ptr<GraphNode>> links;

    static void registerClass(int version)
    {
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("GraphNode");
        info.version = version;
        info.superclassName = QStringLiteral("NSObject");
        info.factory = [] { return std::make_shared<GraphNode>(); };
        ArchiveClassRegistry::registerClass(info);
    }

    QString className() const override { return QStringLiteral("GraphNode"); }
    void encodeWithCoder(Archiver& coder) const override
    {
        coder.encodeObject(QVariant(name));
        coder.encodeInt(int(children.size()));
        for (const auto& child : children)
            coder.encodeObject(child);
        coder.encodeInt(int(links.size()));
        for (const auto& link : links)
            coder.encodeObject(std::static_pointer_cast<ArchivableObject>(link.lock()));
        // Stands for the class as it was at the registered version.
        if (ArchiveClassRegistry::version(className()) >= 1)
            coder.encodeInt(weight);
    }
    bool decodeWithCoder(Unarchiver& coder, int version) override
    {
        name = coder.decodeString();
        const int childCount = coder.decodeInt();
        for (int i = 0; i < childCount && !coder.failed(); ++i)
            children.push_back(coder.decodeObjectOfClass<GraphNode>());
        const int linkCount = coder.decodeInt();
        for (int i = 0; i < linkCount && !coder.failed(); ++i)
            links.push_back(coder.decodeObjectOfClass<GraphNode>());
        // Version 0 had no weight: it reads as 0, not as a new node's default.
        if (version >= 1)
            weight = coder.decodeInt();
        return !coder.failed();
    }
};

// An object whose settings dictionary may hold other objects, as a box's does. Every one
// the reader makes is remembered weakly, to see that it goes away.
class SettingsHolder : public ArchivableObject
{
public:
    QVariantMap settings;

    static std::vector<std::weak_ptr<SettingsHolder>>& made()
    {
        static std::vector<std::weak_ptr<SettingsHolder>> all;
        return all;
    }
    static void registerClass()
    {
        ArchiveClassRegistry::registerVariantHolder<SettingsHolder>();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("SettingsHolder");
        info.superclassName = QStringLiteral("NSObject");
        info.factory = [] {
            auto holder = std::make_shared<SettingsHolder>();
            made().push_back(holder);
            return holder;
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<SettingsHolder>();
        ArchiveClassRegistry::registerClass(info);
    }

    QString className() const override { return QStringLiteral("SettingsHolder"); }
    void encodeWithCoder(Archiver& coder) const override { coder.encodeObject(QVariant(settings)); }
    bool decodeWithCoder(Unarchiver& coder, int) override
    {
        settings = coder.decodeDictionary();
        return !coder.failed();
    }
};

std::shared_ptr<GraphNode> node(const char* name)
{
    auto n = std::make_shared<GraphNode>();
    n->name = QString::fromLatin1(name);
    n->weight = 7;
    return n;
}

} // namespace

TEST(ArchiveObjectGraph, SharedObjectsAndCyclesKeepTheirIdentity)
{
    GraphNode::registerClass(1);
    // root owns a and b; both link to the shared c (owned by a); c links back to root.
    auto root = node("root");
    auto a = node("a");
    auto b = node("b");
    auto c = node("c");
    root->children = {a, b};
    a->children = {c};
    a->links = {c};
    b->links = {c, a};
    c->links = {root};

    const QByteArray data = Archiver::archivedDataWithRootObject(root);
    auto back =
        std::dynamic_pointer_cast<GraphNode>(Unarchiver::unarchiveArchivableObjectWithData(data));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->children.size(), 2u);
    auto a2 = back->children[0];
    auto b2 = back->children[1];
    ASSERT_EQ(a2->children.size(), 1u);
    auto c2 = a2->children[0];
    EXPECT_EQ(a2->name, QStringLiteral("a"));
    EXPECT_EQ(c2->name, QStringLiteral("c"));
    EXPECT_EQ(a2->links[0].lock(), c2);
    EXPECT_EQ(b2->links[0].lock(), c2);
    EXPECT_EQ(b2->links[1].lock(), a2);
    EXPECT_EQ(c2->links[0].lock(), back);
    EXPECT_EQ(back->weight, 7);

    // Written once: a second write of the shared node is a back-reference, so the archive
    // holds the name "c" a single time.
    EXPECT_EQ(data.count("\x01"
                         "c"),
              1);
}

TEST(ArchiveObjectGraph, ObjectsReferringToEachOtherGoAwayWhetherReadOrRefused)
{
    SettingsHolder::registerClass();
    // a's settings hold a itself and b; b's hold a: both refer to an object being read.
    auto a = std::make_shared<SettingsHolder>();
    auto b = std::make_shared<SettingsHolder>();
    a->settings = {{QStringLiteral("self"), QVariant::fromValue(a)},
                   {QStringLiteral("other"), QVariant::fromValue(b)}};
    b->settings = {{QStringLiteral("back"), QVariant::fromValue(a)}};
    const QByteArray data =
        Archiver::archivedDataWithRootObject(QVariant(QVariantList{QVariant::fromValue(a)}));
    a->settings.clear();
    ASSERT_FALSE(data.isEmpty());

    // Whole, the references resolve to the objects read; cut short, the archive is refused.
    for (qsizetype cut : {0, 1, 2, 3, 8}) {
        SCOPED_TRACE(cut);
        SettingsHolder::made().clear();
        {
            const QVariant root = Unarchiver::unarchiveObjectWithData(data.chopped(cut));
            EXPECT_EQ(root.isValid(), cut == 0);
            if (cut == 0) {
                auto a2 = std::dynamic_pointer_cast<SettingsHolder>(
                    ArchiveClassRegistry::objectFromVariant(root.toList().value(0)));
                ASSERT_TRUE(a2);
                auto b2 = std::dynamic_pointer_cast<SettingsHolder>(
                    ArchiveClassRegistry::objectFromVariant(a2->settings.value("other")));
                ASSERT_TRUE(b2);
                EXPECT_EQ(ArchiveClassRegistry::objectFromVariant(a2->settings.value("self")), a2);
                EXPECT_EQ(ArchiveClassRegistry::objectFromVariant(b2->settings.value("back")), a2);
                // What was read writes back as it came.
                EXPECT_EQ(Archiver::archivedDataWithRootObject(root), data);
            }
        }
        EXPECT_FALSE(SettingsHolder::made().empty());
        for (const std::weak_ptr<SettingsHolder>& made : SettingsHolder::made())
            EXPECT_TRUE(made.expired());
    }
}

TEST(ArchiveObjectGraph, ValuesNestDeeplyOnlyThroughObjectsOfOurs)
{
    SettingsHolder::registerClass();
    auto nested = [](int depth, const QVariant& bottom) {
        QVariant value = bottom;
        for (int i = 0; i < depth; ++i)
            value = QVariant(QVariantList{value});
        return value;
    };
    // Lists around an object whose own settings nest again: each part within the bound,
    // together beyond it, as a long chain of boxes nests its connection lists.
    const int part = Unarchiver::MaxValueNesting * 3 / 5;
    auto holder = std::make_shared<SettingsHolder>();
    holder->settings = {{QStringLiteral("deep"), nested(part, 7)}};
    struct Case
    {
        const char* name;
        QVariant root;
        bool read;
    };
    const Case cases[] = {
        {"lists around an object with nested settings", nested(part, QVariant::fromValue(holder)),
         true},
        {"lists at the bound", nested(Unarchiver::MaxValueNesting, 7), true},
        {"lists one beyond it", nested(Unarchiver::MaxValueNesting + 1, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data;
        StackRoom::runOnLargeStack([&] { data = Archiver::archivedDataWithRootObject(c.root); });
        ASSERT_FALSE(data.isEmpty());
        QVariant back;
        QString error;
        StackRoom::runOnLargeStack([&] {
            Unarchiver reader(data);
            back = reader.decodeObject();
            error = reader.errorString();
        });
        EXPECT_EQ(back.isValid(), c.read);
        EXPECT_EQ(error.startsWith(QStringLiteral("values nested too deeply")), !c.read)
            << error.toStdString();
        if (c.read)
            StackRoom::runOnLargeStack(
                [&] { EXPECT_EQ(Archiver::archivedDataWithRootObject(back), data); });
    }
}

TEST(ArchiveObjectGraph, AnOlderClassVersionReadsLaterFieldsAsZero)
{
    GraphNode::registerClass(0);
    auto old = node("old");
    const QByteArray data = Archiver::archivedDataWithRootObject(old);
    GraphNode::registerClass(1);

    Unarchiver reader(data);
    auto back = reader.decodeObjectOfClass<GraphNode>();
    ASSERT_TRUE(back) << reader.errorString().toStdString();
    EXPECT_EQ(reader.versionForClassName(QStringLiteral("GraphNode")), 0);
    EXPECT_EQ(back->name, QStringLiteral("old"));
    EXPECT_EQ(back->weight, 0);
}

TEST(ArchiveObjectGraph, ObjectsInsideListsTravelAsTheirPointer)
{
    GraphNode::registerClass(1);
    ArchiveClassRegistry::registerVariantHolder<GraphNode>();
    auto shared = node("shared");
    const QVariantList list{QVariant::fromValue(shared), QStringLiteral("text"),
                            QVariant::fromValue(shared)};
    const QVariantList back =
        Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(QVariant(list)))
            .toList();
    ASSERT_EQ(back.size(), 3);
    auto first =
        std::dynamic_pointer_cast<GraphNode>(ArchiveClassRegistry::objectFromVariant(back[0]));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("shared"));
    EXPECT_EQ(ArchiveClassRegistry::objectFromVariant(back[2]), first);
    EXPECT_EQ(back[1], QVariant(QStringLiteral("text")));
}

TEST(ArchiveObjectGraph, FieldsOfTheWrongKindAreRefused)
{
    GraphNode::registerClass(1);
    // A node whose name field holds a number instead of a string.
    Archiver archiver;
    archiver.encodeObject(QVariant(QVariantList{QStringLiteral("x")}));
    Unarchiver reader(archiver.archiverData());
    EXPECT_TRUE(reader.decodeString().isNull());
    EXPECT_TRUE(reader.failed());

    Unarchiver asObject(Archiver::archivedDataWithRootObject(QVariant(5)));
    EXPECT_EQ(asObject.decodeArchivableObject(), nullptr);
    EXPECT_TRUE(asObject.failed());

    // A group of another type than the one asked for.
    Archiver ints;
    ints.encodeInt(3);
    Unarchiver asDouble(ints.archiverData());
    asDouble.decodeDouble();
    EXPECT_TRUE(asDouble.failed());
}

TEST(ArchiveValues, ScalarsColoursAndStructuresRoundTrip)
{
    struct Case
    {
        QVariant value;
        const char* hexTail; // the bytes after the header, or "" to check the value only
    };
    const Case cases[] = {
        {QVariant(int(-110)), ""},
        {QVariant(int(-111)), ""},
        {QVariant(int(32767)), ""},
        {QVariant(int(-32768)), ""},
        {QVariant(qint64(1) << 40), ""},
        {QVariant(std::numeric_limits<qint64>::min()), ""},
        {QVariant(0.5), ""},
        {QVariant(-2147483647.0), ""},
        {QVariant(float(3.25f)), ""},
        {QVariant(QStringLiteral("emoji \U0001F600 and عربي")), ""},
        {QVariant(QByteArray()), ""},
        {QVariant::fromValue(ColorValue::fromRgbF(1, 0, 0, 1)), ""},
        {QVariant(QVariantMap{{QStringLiteral("k"), QVariantList{}}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const QVariant back =
            Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(c.value));
        EXPECT_EQ(back.metaType(), c.value.metaType());
        if (c.value.metaType().id() == QMetaType::QByteArray)
            EXPECT_TRUE(back.toByteArray().isEmpty());
        else
            EXPECT_EQ(back, c.value);
    }

    // A structure group flattens its nested fields.
    Archiver archiver;
    archiver.encodeValueOfObjCType("{_NSRect={_NSPoint=ff}{_NSSize=ff}}",
                                   QVariantList{1.5f, 2.0f, 300.0f, 0.25f});
    Unarchiver reader(archiver.archiverData());
    const QVariantList rect =
        reader.decodeValueOfObjCType("{_NSRect={_NSPoint=ff}{_NSSize=ff}}").toList();
    EXPECT_FALSE(reader.failed()) << reader.errorString().toStdString();
    EXPECT_EQ(rect, (QVariantList{1.5f, 2.0f, 300.0f, 0.25f}));
}

TEST(ArchiveValues, IntegerFormsMatchThePlatform)
{
    struct Case
    {
        const char* type;
        QVariant value;
        const char* hex;
        bool readsBack = true; // a "c" value reads back as the signed byte
    };
    const Case cases[] = {
        {"i", 3, "03"},
        {"i", -22, "ea"},
        {"i", 333, "814d01"},
        {"i", -111, "8191ff"},
        // An int's 2-byte form stops at -32767, a short's does not (below).
        {"i", -32767, "810180"},
        {"i", -32768, "820080ffff"},
        {"i", 55555, "8203d90000"},
        {"i", -55555, "82fd26ffff"},
        {"q", qint64(-9000000000LL), "8700e68ee7fdffffff"},
        {"Q", quint64(0xFFFFFFFFFFFFFFFDULL), "fd"},
        {"I", uint(200), "81c800"},
        {"d", 65535.0, "82ffff0000"},
        {"d", 0.5, "83000000000000e03f"},
        {"d", -0.0, "00"},
        // Whole only when the value rounded to a float truncates back to it, within the edge.
        {"d", 2147483520.0, "8280ffff7f"},
        {"d", -2147483520.0, "8280000080"},
        {"d", 2147483645.0, "83000040ffffffdf41"},
        {"d", 2147483646.0, "83000080ffffffdf41"},
        {"d", -2147483646.0, "83000080ffffffdfc1"},
        {"d", 16777217.0, "830000001000007041"},
        {"f", 3.5f, "8300006040"},
        // A short has no 4-byte form: -32768 takes the 2-byte one.
        {"s", -32768, "810080"},
        {"s", 32767, "81ff7f"},
        {"s", -111, "8191ff"},
        {"S", 65535, "ff"},
        {"c", 0x84, "84", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Archiver archiver;
        archiver.encodeValueOfObjCType(c.type, c.value);
        const QByteArray group = archiver.archiverData().mid(16);
        // The group's type string is new: 84, its length, its letters; then the value.
        const QByteArray expected = "84"
            + QByteArray::number(qstrlen(c.type), 16).rightJustified(2, '0')
            + QByteArray(c.type).toHex() + c.hex;
        EXPECT_EQ(group.toHex().toStdString(), expected.toStdString());
        if (!c.readsBack)
            continue;
        Unarchiver reader(archiver.archiverData());
        const QVariant back = reader.decodeValueOfObjCType(c.type);
        EXPECT_FALSE(reader.failed()) << reader.errorString().toStdString();
        EXPECT_EQ(back.toString(), c.value.toString());
    }
}

// Multi-byte values are in the byte order the header names: a big-endian stream's shorts
// and integers read as the same numbers as a little-endian one's.
TEST(ArchiveValues, ShortsAndIntegersReadInTheStreamsByteOrder)
{
    struct Case
    {
        const char* type;
        const char* littleEndian;
        const char* bigEndian;
        int value;
    };
    const Case cases[] = {
        {"s", "814d01", "81014d", 333},
        {"s", "8191ff", "81ff91", -111},
        {"S", "81c800", "8100c8", 200},
        {"i", "8203d90000", "820000d903", 55555},
    };
    // Version 4, the signature, then the system version 1000 in the stream's own order.
    const QByteArray little = QByteArray::fromHex("040b73747265616d747970656481e803");
    const QByteArray big = QByteArray::fromHex("040b747970656473747265616d8103e8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.littleEndian);
        const QByteArray typeString = "84"
            + QByteArray::number(qstrlen(c.type), 16).rightJustified(2, '0')
            + QByteArray(c.type).toHex();
        for (const QByteArray& stream : {little + QByteArray::fromHex(typeString + c.littleEndian),
                                         big + QByteArray::fromHex(typeString + c.bigEndian)}) {
            Unarchiver reader(stream);
            EXPECT_EQ(reader.decodeValueOfObjCType(c.type), QVariant(c.value));
            EXPECT_FALSE(reader.failed()) << reader.errorString().toStdString();
        }
    }
}
