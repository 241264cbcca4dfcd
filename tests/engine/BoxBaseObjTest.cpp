/*
 * Exercises the base class of the boxes: default fields, links between boxes, walks along those
 * links, settings and archiving. The helpers build boxes and link them at both ends; since the
 * links do not own the boxes, a test must hold its own BoxPtr for as long as a link is used. The
 * walk tests compare box titles as text, while the archive tests write boxes and compare what is
 * read back. Two tests change the class version in the shared archive registry, and their fixture
 * restores it afterwards.
 */
#include "engine/BoxBaseObj.h"
#include "engine/BoxDocument.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

namespace {
BoxPtr makeBox(const QString& title, const QString& type = WCKObjTypeKeyProcessor)
{
    auto box = std::make_shared<BoxBaseObj>();
    // The type goes in before the title because the title "ascii" affects the subtype of a source
    // alone, and setTitle() can then see the type.
    box->setType(type);
    box->setTitle(title);
    return box;
}

void connect(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

QStringList titles(const BoxList& boxes)
{
    QStringList out;
    for (const BoxPtr& box : boxes)
        out << box->title();
    return out;
}

// The nested walk as text: "Q(S()) R()".
QString nestedText(const QVariantList& walk)
{
    QStringList parts;
    // A walk is a flat list of pairs: a box, then the walk from that box. [Q, [S, []], R, []]
    // therefore becomes "Q(S()) R()". The bound i + 1 keeps the pair inside the list even if its
    // length is odd.
    for (qsizetype i = 0; i + 1 < walk.size(); i += 2)
        parts << walk.at(i).value<BoxPtr>()->title() + u'(' + nestedText(walk.at(i + 1).toList())
                + u')';
    return parts.join(u' ');
}

TEST(BoxBaseObjFields, NewBoxAndArchiveReaderStartDifferently)
{
    const BoxBaseObj fresh;
    EXPECT_TRUE(fresh.isEnabled());
    EXPECT_FALSE(fresh.selected() || fresh.processing() || fresh.hasError());
    EXPECT_TRUE(fresh.isCurrentTaskDone());
    for (const QString& text : {fresh.title(), fresh.type(), fresh.subtype(), fresh.procPathName(),
                                fresh.taskOutputStr()}) {
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(text.isNull());
    }
    EXPECT_EQ(fresh.validTypes(), QVariant(QVariantList()));
    EXPECT_TRUE(fresh.valueArray().isEmpty());
    EXPECT_TRUE(fresh.baseSettingsDict().isEmpty());
    EXPECT_NE(fresh.logger(), nullptr);
    EXPECT_EQ(fresh.myDocument(), nullptr);

    // This constructor sets up a box that the archive reader will fill: flags are off, texts are
    // null and validTypes() is an invalid variant, where a new box holds an empty list.
    const BoxBaseObj raw{BoxBaseObj::Uninitialized{}};
    EXPECT_FALSE(raw.isEnabled());
    EXPECT_FALSE(raw.isCurrentTaskDone());
    EXPECT_TRUE(raw.title().isNull());
    EXPECT_FALSE(raw.validTypes().isValid());
}

TEST(BoxBaseObjFields, HiddenAsciiSubtype)
{
    struct Case
    {
        QString type, title, stored, reported;
    };
    // Only a source titled exactly "ascii" reports the hidden subtype. Capitals, a trailing space
    // or another type leave the stored subtype in force.
    const Case cases[] = {
        {WCKObjTypeKeySource, "ascii", "URL List", WCKObjTypeKeyASCIIArt},
        {WCKObjTypeKeySource, "ASCII", "URL List", "URL List"},
        {WCKObjTypeKeySource, "ascii ", "URL List", "URL List"},
        {WCKObjTypeKeyProcessor, "ascii", "Find/Replace", "Find/Replace"},
        {WCKObjTypeKeyExport, "ascii", "Files Export", "Files Export"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + u'/' + c.title).toStdString());
        BoxBaseObj box;
        box.setType(c.type);
        box.setSubtype(c.stored);
        box.setTitle(c.title);
        EXPECT_EQ(box.subtype(), c.reported);
        box.setTitle("renamed");
        // The title "ascii" on a source also stored the hidden subtype.
        EXPECT_EQ(box.subtype(),
                  c.reported == WCKObjTypeKeyASCIIArt ? WCKObjTypeKeyASCIIArt : c.stored);
    }
}

TEST(BoxBaseObjConnections, RemoveAndPrepDelete)
{
    const BoxPtr a = makeBox("A"), b = makeBox("B"), c = makeBox("C");
    // A is added twice, which gives the list A, C, A. A single removal takes out both entries and
    // leaves C. Removing a box that is not in the list changes nothing but still logs its line,
    // hence three lines for three calls.
    b->addInConnection(a);
    b->addInConnection(c);
    b->addInConnection(a);
    LogCapture log;
    b->removeInConnection(a);
    EXPECT_EQ(titles(b->inConnections()), QStringList{"C"});
    b->removeInConnection(a);
    b->removeOutConnection(c);
    EXPECT_EQ(
        log.bareLines(),
        (QStringList{"deleting inConnection", "deleting inConnection", "deleting outConnection"}));

    const BoxPtr p = makeBox("P"), q = makeBox("Q"), r = makeBox("R");
    connect(p, q);
    connect(q, r);
    q->prepDelete();
    EXPECT_TRUE(p->outConnections().isEmpty());
    EXPECT_TRUE(r->inConnections().isEmpty());
    EXPECT_TRUE(q->inConnections().isEmpty());
    EXPECT_TRUE(q->outConnections().isEmpty());
}

TEST(BoxBaseObjConnections, ListsDoNotOwnTheirBoxes)
{
    const BoxPtr a = makeBox("A");
    std::weak_ptr<BoxBaseObj> watch;
    {
        const BoxPtr b = makeBox("B");
        connect(a, b);
        connect(b, a);
        watch = b;
    }
    // B was linked with A in both directions. A holds it weakly, so B is gone with its scope, and
    // the lists read as empty instead of giving null entries.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(a->outConnections().isEmpty());
    EXPECT_TRUE(a->inConnections().isEmpty());
}

TEST(BoxBaseObjWalks, NestedAndFlatWalks)
{
    struct Case
    {
        const char* name;
        QList<std::pair<int, int>> edges; // indices into boxes 0..4 = P Q R S T
        QString downNested, upFromSNested;
        QStringList downFlat, upFromSFlat;
    };
    // Nested walks repeat a box for each path: in the diamond S appears under Q and under R. Flat
    // walks list it once, at the first visit in depth-first order: Q, S, R. In a loop the start
    // box may turn up once as a result but is not followed again, so P, Q, S, P ends as Q(S(P())).
    const Case cases[] = {
        {"tree", {{0, 1}, {0, 2}, {1, 3}}, "Q(S()) R()", "Q(P())", {"Q", "S", "R"}, {"Q", "P"}},
        {"diamond",
         {{0, 1}, {0, 2}, {1, 3}, {2, 3}},
         "Q(S()) R(S())",
         "Q(P()) R(P())",
         {"Q", "S", "R"},
         {"Q", "P", "R"}},
        {"loop from a crafted file",
         {{0, 1}, {1, 3}, {3, 0}},
         "Q(S(P()))",
         "Q(P(S()))",
         {"Q", "S", "P"},
         {"Q", "P", "S"}},
        {"self loop", {{0, 0}, {0, 1}}, "P() Q()", "", {"P", "Q"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxList boxes{makeBox("P"), makeBox("Q"), makeBox("R"), makeBox("S"), makeBox("T")};
        for (const auto& [from, to] : c.edges)
            connect(boxes[from], boxes[to]);
        EXPECT_EQ(nestedText(boxes[0]->downstreamConnections()), c.downNested);
        EXPECT_EQ(nestedText(boxes[3]->upstreamConnections()), c.upFromSNested);
        BoxList down, up;
        boxes[0]->downstreamConnectionsIntoArray(down);
        boxes[3]->upstreamConnectionsIntoArray(up);
        EXPECT_EQ(titles(down), c.downFlat);
        EXPECT_EQ(titles(up), c.upFromSFlat);
        BoxList allUp, allDown;
        boxes[0]->allConnectionsIntoArrayUpstreamAndArrayDownstream(allUp, allDown);
        EXPECT_EQ(titles(allDown), c.downFlat);
    }
}

TEST(BoxBaseObjWalks, UpstreamKeepsWhatTheListHeld)
{
    const BoxPtr p = makeBox("P"), q = makeBox("Q"), s = makeBox("S");
    connect(p, q);
    connect(q, s);
    // Q is in the list before the walk starts. It is not added a second time, yet the walk still
    // passes through it and finds P.
    BoxList up{q};
    s->upstreamConnectionsIntoArray(up);
    EXPECT_EQ(titles(up), (QStringList{"Q", "P"}));
}

TEST(BoxBaseObjBase, AbstractOperationsNameThemselves)
{
    BoxBaseObj box;
    ConsoleCapture console;
    box.process();
    box.addResult(QVariantList());
    box.addResultFrom(QVariantList(), "t");
    // No value differs from an empty map: the base class has no settings at all. validTypesArray()
    // also gives no value but prints nothing, so five lines are expected from six calls.
    EXPECT_FALSE(box.settings().has_value());
    box.configureFromSettings({});
    EXPECT_FALSE(box.validTypesArray().has_value());
    EXPECT_EQ(console.lines(),
              (QStringList{
                  "BoxBaseObj:process:ERROR:YOU MUST OVERRIDE THIS",
                  "BoxBaseObj:addResult:ERROR:YOU MUST OVERRIDE THIS",
                  "BoxBaseObj:addResult:from:ERROR:YOU MUST OVERRIDE THIS",
                  "BoxBaseObj:settings:MUST BE OVERRIDDEN BY SUBCLASSES",
                  "BoxBaseObj:configureFromSettings:MUST BE OVERRIDDEN BY SUBCLASSES",
              }));
    box.appendOutput("ab");
    box.appendOutput("c");
    EXPECT_EQ(box.taskOutputStr(), "abc");
    box.processStarted();
    EXPECT_FALSE(box.isCurrentTaskDone());
    box.processFinished();
    EXPECT_TRUE(box.isCurrentTaskDone());
}

// A kind that follows the shared settings conventions, as the real kinds do.
class SettingsKind : public BoxBaseObj
{
public:
    std::optional<QVariantMap> settings() const override { return baseSettings(true, true); }
    void configureFromSettings(const QVariantMap& settings) override
    {
        configureBaseFromSettings(settings, true, true);
    }
};

TEST(BoxBaseObjSettings, Conventions)
{
    SettingsKind box;
    box.setType(WCKObjTypeKeySource);
    box.setTitle("ascii");
    box.setBaseSettingsDict({{"sourceURLListUserAgent", "Agent"}});
    const QVariantMap written = *box.settings();
    EXPECT_EQ(
        written,
        (QVariantMap{{"title", "ascii"},
                     {"type", "Source"},
                     {"subtype", WCKObjTypeKeyASCIIArt},
                     {"baseSettingsDict", QVariantMap{{"sourceURLListUserAgent", "Agent"}}}}));

    // Keys missing from the map are reset, not kept: the title becomes null and the base settings
    // empty, although both were filled before.
    box.configureFromSettings({{"type", "Processor"}, {"subtype", "Strip"}});
    EXPECT_TRUE(box.title().isNull());
    EXPECT_EQ(box.type(), "Processor");
    EXPECT_EQ(box.subtype(), "Strip");
    EXPECT_TRUE(box.baseSettingsDict().isEmpty());

    struct YesNo
    {
        QVariant value;
        bool expected;
    };
    // Only the exact text "YES" counts as true. Lower case fails, and so does the boolean true,
    // since it is not that text.
    for (const YesNo& c : {YesNo{"YES", true}, YesNo{"NO", false}, YesNo{"yes", false},
                           YesNo{true, false}, YesNo{QVariant(), false}})
        EXPECT_EQ(BoxBaseObj::boolFromYesNo(c.value), c.expected)
            << c.value.toString().toStdString();
}

class FakeDocument : public BoxDocument
{
public:
    bool shouldCancelProcessing() const override { return false; }
    void addResultsWindowController(QObject*) override { }
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override
    {
        auto s = std::make_shared<ObjectSpecifier>();
        s->name = "Untitled";
        return s;
    }
};

TEST(BoxBaseObjBase, DescriptionAndSpecifier)
{
    const BoxPtr box = makeBox("Feed");
    const BoxPtr next = makeBox("Next");
    connect(box, next);
    ConsoleCapture console;
    const QString text = box->description();
    // The address differs from run to run, so only the prefix up to 0x is compared. The settings
    // print as (null) because the base class returns none.
    EXPECT_TRUE(text.startsWith("BoxBaseObj:<BoxBaseObj: 0x")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\tsettings:(null)\n\tout connections:(")) << text.toStdString();

    FakeDocument document;
    // The specifier names the box inside its document's box list, so the document is set before
    // the specifier is asked for; the document's own specifier becomes the container.
    box->setMyDocument(&document);
    const auto specifier = box->objectSpecifier();
    EXPECT_EQ(specifier->form, ObjectSpecifier::Form::Name);
    EXPECT_EQ(specifier->key, "mySetOfBoxObjects");
    EXPECT_EQ(specifier->name, "Feed");
    ASSERT_NE(specifier->container, nullptr);
    EXPECT_EQ(specifier->container->name, "Untitled");
}

// Archive round trips.

QVariantList boxVariants(const BoxList& boxes)
{
    QVariantList list;
    for (const BoxPtr& box : boxes)
        list << QVariant::fromValue(box);
    return list;
}

BoxList readBoxes(const QByteArray& data)
{
    BoxList boxes;
    // Data that is refused gives an invalid variant, whose toList() is empty. Callers therefore
    // check the size before they index the result.
    for (const QVariant& v : Unarchiver::unarchiveObjectWithData(data).toList())
        boxes << v.value<BoxPtr>();
    return boxes;
}

TEST(BoxBaseObjArchive, GraphWithSharedConnectionsAndLoopKeepsIdentities)
{
    const BoxPtr source = makeBox("ascii", WCKObjTypeKeySource);
    const BoxPtr a = makeBox("A"), b = makeBox("B"), sink = makeBox("Sink", WCKObjTypeKeyResults);
    source->setRect(QRectF(10, 20.5, 100, 50));
    source->setSubtype("URL List");
    source->setIsEnabled(false);
    source->setProcPathName("x-");
    a->setBaseSettingsDict({{"xsltSettings", QVariantMap{{"XSLT", "<xsl/>"}}}});
    a->setSelected(true);
    a->setHasError(true);
    connect(source, a);
    connect(source, b);
    connect(a, sink);
    connect(b, sink);
    connect(sink, a); // a loop, as only a crafted file could hold

    // All four boxes go into one archive, so a box reached through several links is stored as one
    // object. The lists below compare pointers, and an extra copy of A or Sink would make them
    // differ.
    const QByteArray data =
        Archiver::archivedDataWithRootObject(QVariant(boxVariants({source, a, b, sink})));
    ASSERT_FALSE(data.isEmpty());
    const BoxList back = readBoxes(data);
    ASSERT_EQ(back.size(), 4);
    const BoxPtr& s2 = back[0];
    const BoxPtr& a2 = back[1];
    const BoxPtr& b2 = back[2];
    const BoxPtr& k2 = back[3];
    EXPECT_EQ(s2->rect(), QRectF(10, 20.5, 100, 50));
    EXPECT_EQ(s2->subtype(), WCKObjTypeKeyASCIIArt);
    s2->setTitle("renamed");
    EXPECT_EQ(s2->subtype(), WCKObjTypeKeyASCIIArt); // what the getter gave was archived
    EXPECT_FALSE(s2->isEnabled());
    EXPECT_EQ(s2->procPathName(), "x-");
    EXPECT_EQ(a2->baseSettingsDict(), a->baseSettingsDict());
    EXPECT_FALSE(a2->selected() || a2->hasError() || a2->processing());
    EXPECT_FALSE(a2->validTypes().isValid());
    EXPECT_NE(a2->logger(), nullptr);

    EXPECT_EQ(s2->outConnections(), (BoxList{a2, b2}));
    EXPECT_EQ(a2->inConnections(), (BoxList{s2, k2}));
    EXPECT_EQ(b2->outConnections(), (BoxList{k2}));
    EXPECT_EQ(k2->inConnections(), (BoxList{a2, b2}));
    EXPECT_EQ(k2->outConnections(), (BoxList{a2}));
    BoxList down;
    s2->downstreamConnectionsIntoArray(down);
    EXPECT_EQ(titles(down), (QStringList{"A", "Sink", "B"}));

    // Writing what was read gives the same bytes.
    s2->setTitle("ascii");
    // The title had to be set back first, or the rename would change the bytes. Selection and
    // error are off in the boxes read back, so equal bytes also show that neither was written.
    EXPECT_EQ(Archiver::archivedDataWithRootObject(QVariant(boxVariants(back))), data);
}

class ArchiveVersion : public testing::Test
{
protected:
    void TearDown() override
    {
        ArchiveClassRegistry::setVersion("BoxBaseObj", BoxBaseObj::ClassVersion);
    }
};

TEST_F(ArchiveVersion, VersionZeroReadsAnEmptyBaseSettingsDict)
{
    const BoxPtr box = makeBox("Old");
    box->setBaseSettingsDict({{"k", "v"}});
    // The version in force while writing decides the layout: at 0 the base settings are left out,
    // which makes the data shorter. It is restored before reading, so old data meets the current
    // class and the settings must come back empty rather than as an error.
    ArchiveClassRegistry::setVersion("BoxBaseObj", 0);
    const QByteArray old = Archiver::archivedDataWithRootObject(QVariant(boxVariants({box})));
    ArchiveClassRegistry::setVersion("BoxBaseObj", BoxBaseObj::ClassVersion);
    const QByteArray current = Archiver::archivedDataWithRootObject(QVariant(boxVariants({box})));
    EXPECT_LT(old.size(), current.size());

    const BoxList fromOld = readBoxes(old);
    ASSERT_EQ(fromOld.size(), 1);
    EXPECT_EQ(fromOld[0]->title(), "Old");
    EXPECT_TRUE(fromOld[0]->baseSettingsDict().isEmpty());
    const BoxList fromCurrent = readBoxes(current);
    ASSERT_EQ(fromCurrent.size(), 1);
    EXPECT_EQ(fromCurrent[0]->baseSettingsDict(), (QVariantMap{{"k", "v"}}));
}

TEST_F(ArchiveVersion, NegativeVersionWritesNothing)
{
    ArchiveClassRegistry::setVersion("BoxBaseObj", -1);
    ConsoleCapture console;
    Archiver coder;
    makeBox("X")->encodeWithCoder(coder);
    EXPECT_TRUE(console.contains("BoxBaseObj:encodeWithCoder:ERROR:Version < 0"));
}

// Writes the base layout with a text where the connection list belongs.
class StringConnectionsBox : public BoxBaseObj
{
public:
    QString className() const override { return "StringConnectionsBox"; }
    void encodeWithCoder(Archiver& coder) const override
    {
        // The order must match what the base class reads, as only the writing is overridden. The
        // values before the first list are of the right kind, so the reader gets as far as the
        // list element that is no box.
        coder.encodeObject(QStringLiteral("{{0, 0}, {0, 0}}"));
        for (int i = 0; i < 4; ++i)
            coder.encodeObject(QStringLiteral("t"));
        coder.encodeBool(true);
        coder.encodeObject(QVariantList{QStringLiteral("not a box")},
                           Archiver::Mutability::Mutable);
        coder.encodeObject(QVariantList(), Archiver::Mutability::Mutable);
        coder.encodeObject(QVariantMap());
    }
};

TEST(BoxBaseObjArchive, RefusesMalformedStreams)
{
    // The reader finds the class by name in the registry and builds it through the factory. It is
    // registered here so that the refusal below comes from the bad list and not from an unknown
    // name.
    ArchiveClassRegistry::ClassInfo info;
    info.className = "StringConnectionsBox";
    info.version = 0;
    info.superclassName = "BoxBaseObj";
    info.factory = []() -> std::shared_ptr<ArchivableObject> {
        return BoxPtr(new StringConnectionsBox);
    };
    info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
    ArchiveClassRegistry::registerClass(info);
    const BoxPtr bad = std::make_shared<StringConnectionsBox>();
    EXPECT_FALSE(
        Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(bad)).isValid());

    const BoxPtr p = makeBox("P"), q = makeBox("Q");
    connect(p, q);
    connect(q, p);
    const QByteArray good = Archiver::archivedDataWithRootObject(QVariant(boxVariants({p, q})));
    // The full data must read well first, so the failures below come from the cut alone. Every
    // shorter length is tried from 0 up, and the loop between P and Q puts cuts inside links that
    // refer back to a box already begun.
    ASSERT_EQ(readBoxes(good).size(), 2);
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(Unarchiver::unarchiveObjectWithData(good.left(length)).isValid());
    }
}
} // namespace
