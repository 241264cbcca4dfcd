// A URL List source loading web pages and files into a results box through the document's
// run, and the results box's history of runs through the document file.
#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceDataObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Everything of a run record that the document file keeps, in a form that compares.
Lines describeHistory(const BoxResultObject& box)
{
    QStringList lines;
    // Three levels, told apart by indentation: a record, its entries, and the data objects each
    // entry loaded. One run of this fixture gives 1 + 1 + 5 = 7 lines.
    for (const WickleResultPtr& record : *box.results()) {
        // The date goes in as milliseconds, so a file format that rounded to seconds would show up
        // as a difference.
        lines << QStringLiteral("record %1 at %2 parent %3")
                     .arg(record->title(), QString::number(record->datestamp().toMSecsSinceEpoch()),
                          record->parentBoxObject() ? record->parentBoxObject()->title()
                                                    : QStringLiteral("none"));
        for (const QVariant& element : record->dataArray()) {
            // A variant of another type gives a null pointer here. It becomes a line of its own,
            // so wrong content fails the comparison with readable text instead of crashing the
            // test.
            const WickleResultPtr entry = element.value<WickleResultPtr>();
            if (!entry) {
                lines << QStringLiteral("  not an entry");
                continue;
            }
            lines << QStringLiteral("  entry %1 data %2").arg(entry->title(), entry->data());
            for (const QVariant& value : entry->dataArray()) {
                const auto object = BoxDataObj::fromVariant(value);
                const auto load = std::dynamic_pointer_cast<BoxSourceDataObject>(object);
                if (!load) {
                    lines << QStringLiteral("    not a loaded data object");
                    continue;
                }
                const QVariant payload = load->boxDataObject();
                // The last five values go in through one arg call, which replaces its markers in a
                // single pass. A percent sign in a URL or in loaded text is therefore not taken
                // for a marker by a later replacement.
                lines << QStringLiteral("    %1 kind %2 size %3 url %4 done %5 success %6 %7: %8")
                             .arg(load->className())
                             .arg(load->boxDataType())
                             .arg(load->boxDataSize())
                             .arg(load->boxDataURLObj().toString(),
                                  load->boxDataDoneLoading() ? QStringLiteral("YES")
                                                             : QStringLiteral("NO"),
                                  load->boxDataLoadSuccess() ? QStringLiteral("YES")
                                                             : QStringLiteral("NO"),
                                  QString::fromLatin1(payload.typeName()), payload.toString());
            }
        }
    }
    // With std::string, gtest prints differing lines as plain text.
    Lines printable;
    for (const QString& line : lines)
        printable.push_back(line.toStdString());
    return printable;
}

class SourceToResultsRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DocumentFile::registerBoxClasses();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without its
        // server.
        ASSERT_TRUE(server.start());
        // With inline error messages on, a failed load carries its error text as payload; the
        // expected line for /broken depends on this.
        defaults.defaults().setBoolForKey(true, WKLPrefKeyInlineErrorMessages);
        // The text is split before the last "e" of the word because a hex escape takes in every
        // hex digit that follows: written together, \x9f and e would be read as one number.
        server.addRoute("/greeting.html",
                        HttpResponse::text(200,
                                           "<html><head><meta http-equiv=\"Content-Type\" "
                                           "content=\"text/html; charset=utf-8\"></head>"
                                           "<body>Gr\xc3\xbc\xc3\x9f"
                                           "e</body></html>",
                                           "text/html; charset=utf-8"));
        server.addRoute("/plain.txt", HttpResponse::text(200, "second page", "text/plain"));
        server.addRoute("/broken", HttpResponse::text(500, QByteArray(), "text/plain"));
        notesPath = files.writeFile(QStringLiteral("notes.txt"), QByteArray("from a file\n"));
        listPath = files.writeFile(QStringLiteral("list.csv"), QByteArray("a,b\n"));

        source = std::make_shared<BoxSourceObject>();
        source->setType(WCKObjTypeKeySource);
        source->setSubtype(WCKSourceObjTypeKeyURLList);
        source->setTitle(QStringLiteral("Pages"));
        // The order here is the order of the loads in the record. One file is given as a bare path
        // and the other as a file URL; both must come out as file URLs.
        source->setUrlArray({server.url(QStringLiteral("/greeting.html")),
                             server.url(QStringLiteral("/plain.txt")), notesPath,
                             QStringLiteral("file://") + listPath,
                             server.url(QStringLiteral("/broken"))});
        results = std::make_shared<BoxResultObject>();
        results->setType(WCKObjTypeKeyResults);
        results->setTitle(QStringLiteral("Kept"));
        source->addOutConnection(results);
        results->addInConnection(source);
        // The results box has to stay second, as the tests fetch it by index 1 after reopening.
        document.setBoxes({source, results});
    }

    // The results box of a document read back from the file the run's document wrote.
    std::shared_ptr<BoxResultObject> reopenedResults(MyDocument& reopened)
    {
        // Uses EXPECT throughout because gtest's ASSERT macros can't be used in a function that
        // returns a value. Callers must therefore check the result for null. The pointer shares
        // the box with the reopened document, so later runs of that document show in it.
        const QString path = files.filePath(QStringLiteral("run.quil"));
        EXPECT_TRUE(document.writeToFile(path));
        EXPECT_TRUE(reopened.readFromFile(path)) << reopened.lastReadError().toStdString();
        if (reopened.mySetOfBoxObjects().size() != 2)
            return nullptr;
        return std::dynamic_pointer_cast<BoxResultObject>(reopened.mySetOfBoxObjects().at(1));
    }

    // Members are destroyed in reverse order: the boxes and the document go first, while the
    // files, the server and the private defaults still exist.
    PrivateDefaults defaults;
    HttpTestServer server;
    TempDir files;
    QString notesPath;
    QString listPath;
    MyDocument document;
    std::shared_ptr<BoxSourceObject> source;
    std::shared_ptr<BoxResultObject> results;
};

TEST_F(SourceToResultsRunTest, RunKeepsEveryLoadInOneRecordThatSurvivesTheFile)
{
    document.doProcess();

    // Five loads from one source make one record, not five. The check follows doProcess directly,
    // so the run must have waited for every load before returning.
    ASSERT_EQ(results->results()->size(), 1);
    EXPECT_TRUE(results->hasNewResults());
    EXPECT_EQ(results->curResult(), nullptr);
    // The failed load is handed on with the rest; the source only marks the error.
    EXPECT_TRUE(source->hasError());
    // The document drops the source's data after the run; the results box keeps its own.
    EXPECT_TRUE(source->valueArray().isEmpty());

    const QString fileUrl = QUrl::fromLocalFile(notesPath).toString();
    const QString listUrl = QUrl::fromLocalFile(listPath).toString();
    const QString record =
        QStringLiteral("record %1 at ")
            .arg(StringTable::localizedString(QStringLiteral("Process Results")));
    const Lines history = describeHistory(*results);
    // One record line, one entry line and five loads. This has to be fatal, since the code below
    // indexes the first two lines and skips past them.
    ASSERT_EQ(history.size(), 7u);
    // The time of the run can't be known beforehand, so only the text on either side of it is
    // compared.
    EXPECT_TRUE(QString::fromStdString(history[0]).startsWith(record)) << history[0];
    EXPECT_TRUE(QString::fromStdString(history[0]).endsWith(QStringLiteral(" parent Kept")))
        << history[0];
    EXPECT_EQ(history[1], "  entry Pages- data ");
    const Lines loads(history.begin() + 2, history.end());
    // Sizes count characters of the decoded text, not bytes: the body word of the first page has 5
    // characters in 7 bytes, so the page counts 111 where 113 bytes were sent. For /broken the
    // size is that of the error text, 21.
    const QStringList expected = {
        QStringLiteral(
            "    BoxSourceDataObject kind 1 size 111 url %1 done YES success YES "
            "QString: <html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=utf-8\"></head><body>Gr\u00fc\u00dfe</body></html>")
            .arg(server.url(QStringLiteral("/greeting.html"))),
        QStringLiteral("    BoxSourceDataObject kind 1 size 11 url %1 done YES success YES "
                       "QString: second page")
            .arg(server.url(QStringLiteral("/plain.txt"))),
        QStringLiteral("    BoxSourceDataObject kind 1 size 12 url %1 done YES success YES "
                       "QString: from a file\n")
            .arg(fileUrl),
        QStringLiteral("    BoxSourceDataObject kind 1 size 4 url %1 done YES success YES "
                       "QString: a,b\n")
            .arg(listUrl),
        // An error answer without a body fails, its reason phrase inline as the payload.
        QStringLiteral("    BoxSourceDataObject kind 1 size 21 url %1 done YES success NO "
                       "QString: internal server error")
            .arg(server.url(QStringLiteral("/broken"))),
    };
    Lines expectedLines;
    for (const QString& line : expected)
        expectedLines.push_back(line.toStdString());
    EXPECT_EQ(loads, expectedLines);

    MyDocument reopened;
    const std::shared_ptr<BoxResultObject> back = reopenedResults(reopened);
    ASSERT_NE(back, nullptr);
    // Compares the record line too, so the time of the run must come back to the millisecond.
    EXPECT_EQ(describeHistory(*back), history);
    // Byte for byte: nothing of the run is lost or changed on the way through the file.
    EXPECT_EQ(reopened.dataRepresentationOfType(), document.dataRepresentationOfType());
}

TEST_F(SourceToResultsRunTest, ReopenedDocumentAddsTheNextRunBehindTheStoredOne)
{
    document.doProcess();
    const Lines firstRun = describeHistory(*results);

    MyDocument reopened;
    const std::shared_ptr<BoxResultObject> back = reopenedResults(reopened);
    ASSERT_NE(back, nullptr);
    // The page changes between the runs; the stored run keeps what was loaded then.
    server.addRoute("/plain.txt", HttpResponse::text(200, "changed page", "text/plain"));
    // Runs on what came out of the file alone: the source's URL list and the connection to the
    // results box must both have survived for new data to arrive.
    reopened.doProcess();

    ASSERT_EQ(back->results()->size(), 2);
    const Lines both = describeHistory(*back);
    ASSERT_EQ(both.size(), 2 * firstRun.size());
    // The stored run must come first and be unchanged, its time included; new runs are added at
    // the end.
    EXPECT_EQ(Lines(both.begin(), both.begin() + qsizetype(firstRun.size())), firstRun);
    EXPECT_TRUE(QString::fromStdString(both[firstRun.size() + 3]).endsWith("QString: changed page"))
        << both[firstRun.size() + 3];
    // The record read from the file must point at this very box, like the one just added, and not
    // at a second copy made while reading.
    for (const WickleResultPtr& record : *back->results())
        EXPECT_EQ(record->parentBoxObject().get(), back.get());

    // The whole history goes through the file again.
    const QString path = files.filePath(QStringLiteral("second.quil"));
    ASSERT_TRUE(reopened.writeToFile(path));
    MyDocument again;
    ASSERT_TRUE(again.readFromFile(path));
    const auto history =
        std::dynamic_pointer_cast<BoxResultObject>(again.mySetOfBoxObjects().at(1));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(describeHistory(*history), both);
}

} // namespace
