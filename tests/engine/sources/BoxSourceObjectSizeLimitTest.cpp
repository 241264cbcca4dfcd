#include "engine/sources/BoxSourceObject.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/sources/workers/CURLSourceWorker.h"
#include "engine/sources/workers/ExpertURLSourceWorker.h"
#include "engine/sources/workers/LinksOnPageSourceWorker.h"
#include "engine/sources/workers/LoadIfChangedSourceWorker.h"
#include "engine/sources/workers/SOAPSourceWorker.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/OversizedBodies.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/SoapTestEnvelopes.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"

namespace {

// Small, so that passing it costs little; not a sum of the body's first blocks, so that a
// body stopped just past it shows what it holds.
constexpr qint64 Limit = 1536 * 1024;

// One fetch of a source kind; what it delivered: the size of its one data object's text, or
// the number of links. None when it delivered nothing.
struct Kind
{
    const char* name;
    std::function<std::optional<qsizetype>(BoxSourceObject&, const QString& url)> fetch;
};

std::optional<qsizetype> onlyObjectSize(const BoxSourceObject& box)
{
    if (box.valueArray().size() != 1)
        return std::nullopt;
    return BoxDataObj::fromVariant(box.valueArray().first())->stringValue().size();
}

const QList<Kind>& kinds()
{
    static const QList<Kind> all = {
        {"Expert URL GET",
         [](BoxSourceObject& box, const QString& url) {
             box.setExpertURLString(url);
             box.setExpertURLMethod("GET");
             ExpertURLSourceWorker().start(box);
             return onlyObjectSize(box);
         }},
        {"Expert URL POST",
         [](BoxSourceObject& box, const QString& url) {
             box.setExpertURLString(url);
             box.setExpertURLMethod("POST");
             box.setExpertURLArgs({"a=1"});
             ExpertURLSourceWorker().start(box);
             return onlyObjectSize(box);
         }},
        {"SOAP",
         [](BoxSourceObject& box, const QString& url) {
             box.setSourceSOAPSettings({{"endpoint", url}, {"methodname", "f"}});
             SOAPSourceWorker().start(box);
             return onlyObjectSize(box);
         }},
        {"CURL",
         [](BoxSourceObject& box, const QString& url) {
             box.setSourceCURLURL(url);
             CURLSourceWorker().start(box);
             return onlyObjectSize(box);
         }},
        {"Load If Changed",
         [](BoxSourceObject& box, const QString& url) {
             box.setSourceLoadIfChangedSettings({{"url", url}});
             LoadIfChangedSourceWorker().start(box);
             return onlyObjectSize(box);
         }},
        {"Links on Page",
         [](BoxSourceObject& box, const QString& url) -> std::optional<qsizetype> {
             box.setSourceLinksOnPageURL(url);
             const auto links = LinksOnPageSourceWorker().urls(box);
             if (!links)
                 return std::nullopt;
             return links->size();
         }},
    };
    return all;
}

class SourceSizeLimit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        defaults.defaults().setIntegerForKey(Limit, QUILPrefKeyURLLoadSizeLimit);
        box.setType(WCKObjTypeKeySource);
        box.setTitle("Src");
    }
    void reset()
    {
        box.setValueArray({});
        box.setHasError(false);
        log.clear();
    }
    // A reply every kind takes: a SOAP envelope holding a link, padded to `size` bytes.
    static HttpResponse replyOfSize(qint64 size)
    {
        QByteArray body =
            soapEnvelope("<m:fResponse xmlns:m=\"urn:x\"><a href=\"a.html\">a</a></m:fResponse>");
        body = body.leftJustified(qsizetype(size), ' ');
        return HttpResponse::text(200, body, "text/xml");
    }

    PrivateDefaults defaults;
    HttpTestServer server;
    BoxSourceObject box;
    LogCapture log;
};

// The limit itself is a body that may be loaded; one byte more is not.
TEST_F(SourceSizeLimit, ABodyOfTheLimitIsReadAndOneByteMoreIsRefused)
{
    server.addRoute("/exact", replyOfSize(Limit));
    server.addRoute("/over", replyOfSize(Limit + 1));
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        reset();
        const std::optional<qsizetype> exact = kind.fetch(box, server.url("/exact"));
        ASSERT_TRUE(exact) << log.texts().join("\n").toStdString();
        if (QByteArrayView(kind.name) != "Links on Page") {
            EXPECT_EQ(*exact, Limit);
        }
        EXPECT_FALSE(box.hasError());

        reset();
        EXPECT_FALSE(kind.fetch(box, server.url("/over")));
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(log.contains("is larger than the limit of 1572864 bytes"))
            << log.texts().join("\n").toStdString();
    }
}

// A body without end and a small compressed one that unpacks without measure are both
// stopped at the limit, counted on what they unpack to, before they hold twice as much.
TEST_F(SourceSizeLimit, EndlessAndCompressedBodiesStopAtTheLimit)
{
    const QList<QByteArray> paths = addOversizedBodyRoutes(server, "/big", 64LL << 20);
    for (const Kind& kind : kinds()) {
        for (const QByteArray& path : paths) {
            SCOPED_TRACE(std::string(kind.name) + " " + path.toStdString());
            reset();
            MemoryLimitedRun::resetHeapPeak();
            const long long before = MemoryLimitedRun::heapBytesInUse();
            EXPECT_FALSE(kind.fetch(box, server.url(QString::fromLatin1(path))));
            if (MemoryLimitedRun::heapPeakSeen()) {
                EXPECT_LT(MemoryLimitedRun::heapPeakBytes() - before, 2 * Limit);
            }
            EXPECT_TRUE(box.hasError());
            EXPECT_TRUE(log.contains("is larger than the limit of 1572864 bytes"))
                << log.texts().join("\n").toStdString();
        }
    }
}

} // namespace
