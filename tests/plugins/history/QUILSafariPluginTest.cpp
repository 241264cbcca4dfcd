/*
 * Checks that the plug-in turns a Safari history property list into text, refuses files it cannot
 * read, keeps its settings in step with its view, and works from the built bundle and from a
 * document run by the program. history() supplies the entries, propertyList() turns them into file
 * contents, and textWith() gives the text expected back. Deeply nested or heavily shared files are
 * put together byte by byte with binaryList() and its helpers. HOME must point at the test's
 * folder before the current user's history is asked for.
 */
#include "plugins/history/QUILSafariPlugin.h"

#include "app/launch/PluginHost.h"
#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/network/PropertyListDescription.h"
#include "toolkit/scripting/PropertyListNodes.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/CsvRows.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString HistoryInHome = QStringLiteral("Library/Safari/History.plist");
constexpr int EntryCount = 8;

// Entry i carries its number throughout: entry 3 has the address ending in /3, the title Page "3"
// with its quotes, 4 visits and the date text 20003.5. An address in the output therefore tells
// which entry it came from, and a cut shows which end was kept.
QVariantMap history()
{
    QVariantList entries;
    for (int i = 0; i < EntryCount; ++i) {
        entries << QVariantMap{
            {QStringLiteral(""), QStringLiteral("http://example.org/%1").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Page \"%1\"").arg(i)},
            {QStringLiteral("visitCount"), i + 1},
            {QStringLiteral("lastVisitedDate"), QStringLiteral("2000%1.5").arg(i)}};
    }
    return {{QStringLiteral("WebHistoryDates"), entries},
            {QStringLiteral("WebHistoryFileVersion"), 1}};
}

// Builds the expected answer from history() itself. mid() stops at the end of the list, so a count
// above EntryCount gives all entries, while insert() replaces just the list of dates and leaves
// the version key alone.
QString textWith(int entries)
{
    QVariantMap cut = history();
    cut.insert(QStringLiteral("WebHistoryDates"),
               cut.value(QStringLiteral("WebHistoryDates")).toList().mid(0, entries));
    return PropertyListDescription::describe(cut);
}

enum class Form { Xml, Binary };

QByteArray propertyList(const QVariant& value, Form form)
{
    QString error;
    plist_t node = PropertyListNodes::nodeFromValue(value, error);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (form == Form::Xml)
        plist_to_xml(node, &bytes, &length);
    else
        plist_to_bin(node, &bytes, &length);
    // The length is passed because the binary form contains zero bytes. QByteArray copies the
    // buffer, so both the buffer and the node can be released right after.
    QByteArray data(bytes, qsizetype(length));
    std::free(bytes);
    plist_free(node);
    return data;
}

// Big-endian, as binary property lists store numbers: i = 0 puts the lowest byte at index 3, so
// 20000 (0x4E20) becomes 00 00 4E 20. Bits above the lowest 32 are dropped.
QByteArray word(quint64 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char(value >> (8 * i));
    return bytes;
}

// A binary property list written by hand from the encodings of its objects, object 0 at the
// top, references and offsets four bytes wide (libplist's own writer recurses per level and
// copies what is shared).
QByteArray binaryList(const QList<QByteArray>& objects)
{
    QByteArray data("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        // An offset counts from the start of the file, so it is taken before the object is
        // appended; object 0 sits at 8, just past the header.
        offsets << quint64(data.size());
        data += object;
    }
    const quint64 table = quint64(data.size());
    for (quint64 offset : offsets)
        data += word(offset);
    // The 32-byte trailer, which readers look for at the end of the file: six zero bytes, the
    // widths of an offset and of a reference, then three eight-byte numbers. Those are the object
    // count, the top object (0) and the position of the offset table, so word() is padded with
    // four zero bytes in front.
    data += QByteArray(6, '\0') + char(4) + char(4);
    data += QByteArray(4, '\0') + word(quint64(offsets.size()));
    data += QByteArray(8, '\0');
    data += QByteArray(4, '\0') + word(table);
    return data;
}

// An array (kind 0xA) or a dictionary (0xD, keys then values) of these object references.
QByteArray container(int kind, const QList<quint64>& references)
{
    // A dictionary's count is its number of pairs, though all its references are written. A count
    // below 15 shares the first byte with the kind: two references make A2 for an array and D1 for
    // a dictionary. From 15 up the low half is F and an integer object follows, 12 meaning four
    // bytes, so an array of 20000 begins AF 12 00 00 4E 20.
    const qsizetype count = kind == 0xD ? references.size() / 2 : references.size();
    QByteArray bytes = count < 15
        ? QByteArray(1, char((kind << 4) | count))
        : char((kind << 4) | 0xF) + QByteArray(1, char(0x12)) + word(quint64(count));
    for (quint64 reference : references)
        bytes += word(reference);
    return bytes;
}

// Uses the long form whatever the length, since WebHistoryDates with its 15 characters already
// needs it: 5F, then 10 for a one-byte integer, then the length 0F. One byte of length limits a
// text to 255 characters.
QByteArray asciiString(const QByteArray& text)
{
    return char(0x5F) + QByteArray(1, char(0x10)) + char(text.size()) + text; // length follows
}

// Objects 0 and 1 of a hand-written history: the dictionary holding object 2 as its list of
// dates, and that key.
QList<QByteArray> historyHolding()
{
    // The dictionary's one pair is key 1 and value 2, so the next object a caller appends must be
    // the list of dates; the numbers of all later references count from there.
    return {container(0xD, {1, 2}), asciiString("WebHistoryDates")};
}

// A history whose list of dates holds arrays `depth` deep: as XML, and as a binary list.
QByteArray nestedHistory(int depth, Form form)
{
    const QByteArray key("WebHistoryDates");
    if (form == Form::Xml) {
        QByteArray data("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + key
                        + "</key>");
        data.reserve(data.size() + qsizetype(depth) * 15 + 32);
        for (int i = 0; i < depth; ++i)
            data += "<array>";
        for (int i = 0; i < depth; ++i)
            data += "</array>";
        return data + "</dict></plist>";
    }
    // Objects 2 .. depth+1 the arrays, each holding the next.
    QList<QByteArray> objects = historyHolding();
    // The array made in round i is object i + 2 and refers to i + 3. With a depth of 3, object 2
    // holds 3, object 3 holds 4, and 4 is empty. The depth must be at least 1, or the dictionary
    // would refer to an object that does not exist.
    for (int i = 0; i < depth; ++i)
        objects << container(0xA,
                             i + 1 < depth ? QList<quint64>{quint64(i) + 3} : QList<quint64>{});
    return binaryList(objects);
}

// A small history whose objects refer to one another again and again: each array of a chain
// holds the next one twice, so `levels` arrays expand to 2^levels.
QByteArray doublingHistory(int levels)
{
    QList<QByteArray> objects = historyHolding();
    // Object i + 2 names object i + 3 twice, and the last array names the text appended after the
    // loop. Forty levels take only 43 small objects, yet following every reference would reach the
    // text 2^40 times.
    for (int i = 0; i < levels; ++i)
        objects << container(0xA, {quint64(i) + 3, quint64(i) + 3});
    objects << asciiString("http://example.org/");
    return binaryList(objects);
}

// A history whose dates are `references` references to one entry of ten fields.
QByteArray sharedEntryHistory(int references)
{
    QList<QByteArray> objects = historyHolding();
    objects << container(0xA, QList<quint64>(references, 3));
    // Objects 4 to 13 are the keys and 14 to 23 the values, so the strings must be appended in
    // just this order after the dictionary, which is object 3.
    QList<quint64> fields;
    for (int i = 0; i < 10; ++i)
        fields << quint64(4 + i);
    for (int i = 0; i < 10; ++i)
        fields << quint64(14 + i);
    objects << container(0xD, fields);
    for (int i = 0; i < 10; ++i)
        objects << asciiString("key" + QByteArray::number(i));
    for (int i = 0; i < 10; ++i)
        objects << asciiString("http://example.org/visited/page/" + QByteArray::number(i));
    return binaryList(objects);
}

// HOME points at a fresh folder for the life of the test, so "the current user" is the test's.
class PrivateHome
{
public:
    // HOME changes as soon as this is constructed, so create it before asking the plug-in for the
    // current user's history. The destructor body runs before the members go, which puts the old
    // value back while m_dir still exists.
    PrivateHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toLocal8Bit()); }
    ~PrivateHome() { qputenv("HOME", m_old); }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    QByteArray m_old;
};

// An invalid count leaves the key out altogether, which lets a test tell a setting that is absent
// from one that is 0.
QVariantMap currentUser(const QVariant& count = {})
{
    QVariantMap settings{{QStringLiteral("whichHistoryFile"), QUILSafariPlugin::curUserString}};
    if (count.isValid())
        settings.insert(QStringLiteral("numHistoryItems"), count);
    return settings;
}

TEST(QUILSafariPlugin, CurrentUsersHistoryIsCutToTheAskedEntries)
{
    struct Case
    {
        QVariant count;
        int entries;
    };
    // Absent, zero and negative counts give the whole history, as does one beyond its end; a
    // number given as text counts like the number. One plug-in answers all the cases in turn, so a
    // count left over from an earlier case would show as a wrong cut.
    const Case cases[] = {
        {QVariant(), EntryCount}, {0, EntryCount},   {3, 3},           {1, 1},
        {EntryCount, EntryCount}, {200, EntryCount}, {-2, EntryCount}, {QStringLiteral("3"), 3},
    };
    for (Form form : {Form::Xml, Form::Binary}) {
        PrivateHome home;
        home.dir().writeFile(HistoryInHome, propertyList(history(), form));
        QUILSafariPlugin plugin;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (form == Form::Xml ? "XML " : "binary ")
                                            << c.count.toString().toStdString());
            const QVariant text = plugin.doPlugin(currentUser(c.count));
            ASSERT_EQ(text.typeId(), QMetaType::QString);
            EXPECT_EQ(text.toString(), textWith(c.entries));
        }
    }
    // The other keys stay, and the cut keeps the file's order.
    const QString three = textWith(3);
    EXPECT_TRUE(three.contains(QStringLiteral("WebHistoryFileVersion = 1;")))
        << three.toStdString();
    EXPECT_TRUE(three.contains(QStringLiteral("http://example.org/2")));
    EXPECT_FALSE(three.contains(QStringLiteral("http://example.org/3")));
}

TEST(QUILSafariPlugin, UnreadableCurrentHistoryAnswersTheExplanation)
{
    struct Case
    {
        const char* name;
        QByteArray contents; // null: no file
    };
    const Case cases[] = {
        {"missing", QByteArray()},
        {"not a property list", QByteArray("this is no property list\n")},
        {"a list, not a dictionary", propertyList(QVariantList{1, 2}, Form::Xml)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateHome home;
        if (!c.contents.isNull())
            home.dir().writeFile(HistoryInHome, c.contents);
        ConsoleCapture console;
        QUILSafariPlugin plugin;
        const QString path = home.dir().filePath(HistoryInHome);
        // For the current user's history the failure is itself the answer, a text ending in the
        // full path, while the console line leaves the path out. The asked count of 3 plays no
        // part.
        EXPECT_EQ(plugin.doPlugin(currentUser(3)),
                  QVariant(QStringLiteral(
                               "Quillmere Safari plugin was unable to open the history file at ")
                           + path));
        EXPECT_EQ(console.lines(),
                  QStringList{QStringLiteral(
                      "QUILSafariPlugin:doPlugin:ERROR:Unable to open history file.")});
    }
}

TEST(QUILSafariPlugin, AChosenFileIsReturnedWholeOrNotAtAll)
{
    TempDir dir;
    const QString xml =
        dir.writeFile(QStringLiteral("h.plist"), propertyList(history(), Form::Xml));
    const QString binary =
        dir.writeFile(QStringLiteral("b.plist"), propertyList(history(), Form::Binary));
    const QString junk =
        dir.writeFile(QStringLiteral("junk.plist"), QByteArray("<plist><dict><key>"));
    const QString missing = dir.filePath(QStringLiteral("none.plist"));
    // A FIFO blocks an ordinary open, a device never ends, and lists nested far deeper than
    // any history would exhaust the stack inside the library that reads and frees them.
    const QString fifo = makeFifo(dir, QStringLiteral("fifo.plist"));
    const QString device = QStringLiteral("/dev/zero");
    const QString deepXml =
        dir.writeFile(QStringLiteral("deep.plist"), nestedHistory(1000000, Form::Xml));
    const QString deepBinary =
        dir.writeFile(QStringLiteral("deep.bplist"), nestedHistory(1000000, Form::Binary));
    // Nested as deep as is still read, so the binary form written here is shown to be sound.
    const QString nestedBinary =
        dir.writeFile(QStringLiteral("nested.bplist"), nestedHistory(3, Form::Binary));
    struct Case
    {
        QVariantMap settings;
        QVariant answer;
        QString console;
    };
    const QString path = QStringLiteral("historyFilePath");
    const QString count = QStringLiteral("numHistoryItems");
    const QString which = QStringLiteral("whichHistoryFile");
    // A chosen file ignores numHistoryItems: 3 and 1 both come back as all eight entries. The
    // first case also omits whichHistoryFile, and the given path is still used. Failures answer an
    // invalid QVariant, not an explanation, and the console line names the file; with no settings
    // at all, it says that the path is missing instead.
    const Case cases[] = {
        {{{path, xml}, {count, 3}}, textWith(EntryCount), {}},
        {{{path, binary}, {which, QUILSafariPlugin::chosenFileString}, {count, 1}},
         textWith(EntryCount),
         {}},
        {{{path, junk}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + junk},
        {{{path, missing}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + missing},
        {{{path, nestedBinary}},
         PropertyListDescription::describe(QVariantMap{
             {QStringLiteral("WebHistoryDates"), QVariantList{QVariantList{QVariantList{}}}}}),
         {}},
        {{{path, fifo}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + fifo},
        {{{path, device}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + device},
        {{{path, deepXml}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + deepXml},
        {{{path, deepBinary}},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Unable to open user-specified history file at ")
             + deepBinary},
        {{},
         QVariant(),
         QStringLiteral(
             "QUILSafariPlugin:doPlugin:ERROR:Requested method requires Safari history path be "
             "specified. (History File Path was nil)")},
    };
    QUILSafariPlugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.value(path).toString().toStdString());
        ConsoleCapture console;
        EXPECT_EQ(plugin.doPlugin(c.settings), c.answer);
        // An empty expectation means that nothing was printed, which is different from one blank
        // line.
        EXPECT_EQ(console.lines(), c.console.isEmpty() ? QStringList() : QStringList{c.console});
    }
}

// A small file whose objects refer to one another many times would expand to gigabytes: the
// plug-in refuses it with its usual answer, holding little more than the file, whichever way
// it was asked for it. A history whose texts are shared, as writers share them, still reads.
TEST(QUILSafariPlugin, AHistoryThatWouldExpandFarBeyondItsSizeCannotBeOpened)
{
    const struct
    {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"arrays holding the next one twice", doublingHistory(40)},
        {"a million references to one entry", sharedEntryHistory(1000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateHome home;
        const QString path = home.dir().writeFile(HistoryInHome, c.contents);
        // 64LL << 20 is 64 MiB, well above the roughly 4 MB of the larger file and far below what
        // copying a shared object at each reference would take. The checks inside are folded into
        // one bool for the run to report.
        const MemoryLimitedRun run = MemoryLimitedRun::runHoldingAtMost(64LL << 20, [&path] {
            ConsoleCapture console;
            QUILSafariPlugin plugin;
            const bool current = plugin.doPlugin(currentUser())
                == QVariant(QStringLiteral("Quillmere Safari plugin was unable to open the "
                                           "history file at ")
                            + path);
            const bool chosen =
                !plugin.doPlugin({{QStringLiteral("historyFilePath"), path}}).isValid();
            // contains() rather than equality, since asking for the chosen file may print a line
            // of its own.
            return current && chosen
                && console.lines().contains(
                    QStringLiteral("QUILSafariPlugin:doPlugin:ERROR:Unable to open history file."));
        });
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    }

    // One text at every one of many references is read, and shown at each.
    PrivateHome home;
    // Sharing alone is no ground for refusal: object 2 lists object 3, a text of 19 characters,
    // 20000 times, which unfolds to about 380 KB from a file of about 80 KB.
    QList<QByteArray> objects = historyHolding();
    objects << container(0xA, QList<quint64>(20000, 3)) << asciiString("http://example.org/");
    home.dir().writeFile(HistoryInHome, binaryList(objects));
    const QString text = QUILSafariPlugin().doPlugin(currentUser()).toString();
    EXPECT_EQ(text.count(QStringLiteral("http://example.org/")), 20000);
}

TEST(QUILSafariPlugin, ClassSideKeepsOneBundleAndOneInstance)
{
    QUILSafariPluginClass cls;
    EXPECT_TRUE(cls.initializePluginClass(QStringLiteral("/plugins/QUILSafariPlugin.plugin")));
    EXPECT_FALSE(cls.initializePluginClass(QStringLiteral("/elsewhere/QUILSafariPlugin.plugin")));
    EXPECT_EQ(cls.bundlePath(), QStringLiteral("/plugins/QUILSafariPlugin.plugin"));

    auto* plugin = qobject_cast<QUILSafariPlugin*>(cls.instantiatePlugin());
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->settings().value(QStringLiteral("whichHistoryFile")),
              QVariant(QUILSafariPlugin::curUserString));
    QObject* view = plugin->contentViewForType(QStringLiteral("Source"));
    ASSERT_TRUE(qobject_cast<QWidget*>(view));
    EXPECT_EQ(plugin->contentViewForType(QStringLiteral("Source")), view);
    EXPECT_EQ(plugin->contentViewForType(QStringLiteral("Export")), nullptr);

    // Capturing starts only now, so the list holds what teardown prints. The plugin and view
    // pointers must not be used after the next call, which takes the instance down.
    ConsoleCapture console;
    cls.terminatePluginClass();
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("QUILSafariPlugin:dealloc")});
    // Terminated, the class may be set up again; terminating twice does nothing.
    cls.terminatePluginClass();
    EXPECT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(cls.initializePluginClass(QStringLiteral("/again")));
    cls.terminatePluginClass();
}

TEST(QUILSafariPlugin, SettingsViewEditsTheSettingsTheHostKeeps)
{
    QUILSafariPluginClass cls;
    cls.initializePluginClass(QStringLiteral("/b"));
    auto* plugin = qobject_cast<QUILSafariPlugin*>(cls.instantiatePlugin());
    auto* view = qobject_cast<QWidget*>(plugin->contentViewForType(QStringLiteral("Source")));
    // The widgets are found by object name, and three of the names are also the settings keys;
    // renaming one in the view makes the assertion below fail before a null pointer is used.
    auto* which = view->findChild<QComboBox*>(QStringLiteral("whichHistoryFile"));
    auto* path = view->findChild<QLineEdit*>(QStringLiteral("historyFilePath"));
    auto* count = view->findChild<QSpinBox*>(QStringLiteral("numHistoryItems"));
    auto* button = view->findChild<QPushButton*>(QStringLiteral("setHistoryFileButton"));
    ASSERT_TRUE(which && path && count && button);

    // Each box's settings show in the one view; a box with none shows the view's defaults,
    // not the last box's.
    plugin->configureWithSettings(
        {{QStringLiteral("whichHistoryFile"), QUILSafariPlugin::curUserString},
         {QStringLiteral("historyFilePath"), QStringLiteral("/h/one.plist")},
         {QStringLiteral("numHistoryItems"), 4}});
    EXPECT_EQ(which->currentText(), QUILSafariPlugin::curUserString);
    EXPECT_EQ(path->text(), QStringLiteral("/h/one.plist"));
    EXPECT_EQ(count->value(), 4);
    plugin->configureWithSettings({});
    EXPECT_EQ(which->currentText(), QUILSafariPlugin::chosenFileString);
    EXPECT_EQ(path->text(), QString());
    EXPECT_EQ(count->value(), 0);
    // Showing the defaults does not store them: the settings stay empty until a field is edited.
    EXPECT_EQ(plugin->settings(), QVariantMap());

    view->show();
    // Supplies the path that the button's file dialog would return. The space in the name checks
    // that the path reaches the field and the log unaltered.
    FakePluginFileChooser chooser;
    chooser.openPath = QStringLiteral("/h/chosen History.plist");
    ConsoleCapture console;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral(
                  "QUILSafariPlugin:handleSetHistoryFileButton:DEBUG:selectedFileName:"
                  "/h/chosen History.plist")});
    EXPECT_EQ(path->text(), chooser.openPath);
    // With no path given, the click must leave the field alone; the settings compared below still
    // hold the earlier file.
    chooser.openPath = QString();
    QTest::mouseClick(button, Qt::LeftButton);

    // Index 0 is the current user's entry. Both edits differ from the defaults shown for the empty
    // settings, and they reach the plug-in's settings with no further call, beside the path set by
    // the button.
    which->setCurrentIndex(0);
    count->setValue(2);
    const QVariantMap expected{
        {QStringLiteral("whichHistoryFile"), QUILSafariPlugin::curUserString},
        {QStringLiteral("historyFilePath"), QStringLiteral("/h/chosen History.plist")},
        {QStringLiteral("numHistoryItems"), 2}};
    EXPECT_EQ(plugin->settings(), expected);
    EXPECT_EQ(plugin->pluginSettings(), expected);
    cls.terminatePluginClass();
}

const QString BuiltPlugIns = QStringLiteral(QUILL_BINARY_DIR "/bin/PlugIns");

TEST(QUILSafariPlugin, TheBuiltBundleLoadsThroughThePluginHost)
{
    PrivateDefaults defaults;
    PrivateHome home;
    home.dir().writeFile(HistoryInHome, propertyList(history(), Form::Binary));
    ASSERT_TRUE(QFile::exists(BuiltPlugIns
                              + QStringLiteral("/QUILSafariPlugin.plugin/Contents/Info.plist")));
    // This path is set on the class, not on one host, so it must be in place before the host loads
    // and is reset afterwards. The inner block makes sure the host is gone by then.
    PluginHost::setBuiltInPlugInsPath(BuiltPlugIns);
    {
        PluginHost host;
        host.handleLoadPlugins();
        QObject* instance = host.pluginWithName(QStringLiteral("QUILSafariPlugin"));
        ASSERT_TRUE(instance);
        // The class is compared by name and then used through QUILPlugin_Protocol, so the test
        // does not depend on the loaded instance sharing the class that is linked into the test
        // program.
        EXPECT_STREQ(instance->metaObject()->className(), "QUILSafariPlugin");
        auto* plugin = qobject_cast<QUILPlugin_Protocol*>(instance);
        ASSERT_TRUE(plugin);
        EXPECT_TRUE(qobject_cast<QWidget*>(plugin->contentViewForType(QStringLiteral("Source"))));
        EXPECT_EQ(plugin->contentViewForType(QStringLiteral("Export")), nullptr);
        EXPECT_EQ(plugin->settings().value(QStringLiteral("whichHistoryFile")),
                  QVariant(QUILSafariPlugin::curUserString));
        EXPECT_EQ(plugin->doPlugin(currentUser(3)), QVariant(textWith(3)));
        host.handleUnloadPlugins();
    }
    PluginHost::setBuiltInPlugInsPath(QString());
}

TEST(QUILSafariPlugin, ADocumentRunFromTheCommandLineGetsTheHistory)
{
    struct Case
    {
        const char* name;
        QByteArray file; // null: none in the home folder
        QVariant count;
        QString expected; // the exported text
    };
    const QString missingNote =
        QStringLiteral("Quillmere Safari plugin was unable to open the history file at ");
    // A count of 0 exports all eight entries. The last case leaves the expectation null because
    // its text includes the temporary home's path, known only inside the loop.
    const Case cases[] = {
        {"three of a binary history", propertyList(history(), Form::Binary), 3, textWith(3)},
        {"all of an XML history", propertyList(history(), Form::Xml), 0, textWith(EntryCount)},
        {"no history file", QByteArray(), 3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults defaults;
        TempDir root;
        // The home folder is made even when it gets no history. It is handed to the child through
        // its environment, so this process's own HOME stays as it is.
        const QString homePath = root.makeFolder(QStringLiteral("home"));
        if (!c.file.isNull())
            root.writeFile(QStringLiteral("home/") + HistoryInHome, c.file);
        root.makeFolder(QStringLiteral("out"));

        auto source = std::make_shared<BoxSourceObject>();
        source->setType(WCKObjTypeKeySource);
        source->setSubtype(QStringLiteral("QUILSafariPlugin"));
        source->setTitle(QStringLiteral("History"));
        source->setIsEnabled(true);
        source->setRect(QRectF(40, 40, 64, 64));
        source->setBaseSettingsDict({{QStringLiteral("QUILSafariPlugin"), currentUser(c.count)}});
        auto file = SampleDocument::fileExport(
            QStringLiteral("History file"), root.filePath(QStringLiteral("out")),
            QStringLiteral("history"), QStringLiteral(".txt"), true, {200, 40});
        SampleDocument::connect(source, file);
        const QString document = root.writeFile(QStringLiteral("history.quill"),
                                                DocumentFile::dataOfBoxes(BoxList{source, file}));

        QProcess child;
        child.setProcessEnvironment(privateProgramEnvironment(homePath));
        child.setWorkingDirectory(root.path());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(QUILL_BINARY_DIR "/bin/Quillmere"),
                    {QStringLiteral("-f"), document, QStringLiteral("-r")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString console = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << console.toStdString();
        // A missing history is not a failed run: the code is 0 in that case too, and the
        // explanation becomes the exported text.
        EXPECT_EQ(child.exitCode(), 0) << console.toStdString();

        // The combined text file is tab-delimited: its one cell, as a reader of that form
        // reads it (quoted, since the history holds line breaks).
        const auto rows = csvRowsOf(root.filePath(QStringLiteral("out/history.txt")), u'\t');
        ASSERT_TRUE(rows) << console.toStdString();
        ASSERT_EQ(rows->size(), 1) << console.toStdString();
        ASSERT_EQ(rows->first().size(), 1) << console.toStdString();
        const QString exported = rows->first().first();
        const QString expected =
            c.expected.isNull() ? missingNote + homePath + u'/' + HistoryInHome : c.expected;
        EXPECT_TRUE(exported.startsWith(expected)) << exported.toStdString() << "\n"
                                                   << console.toStdString();
    }
}

} // namespace
