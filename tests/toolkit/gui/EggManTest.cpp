/*
 * Checks how EggMan turns a picture into styled text, from the brightness sums up to loading over
 * HTTP. The plain tests call its helpers for brightness, table stretching, line count and resizing
 * with fixed numbers. The fixture writes a small PNG for each test and builds a full settings map
 * around its file URL; a test then changes the entries it is about and inspects the returned text.
 * A refused rendering shows in two ways, an empty result and a console line, so a ConsoleCapture
 * has to be in place before the call.
 */
#include "toolkit/gui/EggMan.h"
#include "toolkit/gui/StyleValueConversions.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
// Encodes through a QBuffer writing into bytes, so the same picture can be stored as a file or
// served over HTTP. The format is named because a buffer has no file suffix to derive it from.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 4 x 2 image: black, white, pure red, pure green / blue, grey 128, grey 64, white.
QImage sample()
{
    QImage image(4, 2, QImage::Format_RGB888);
    const QRgb pixels[2][4] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0)},
        {qRgb(0, 0, 255), qRgb(128, 128, 128), qRgb(64, 64, 64), qRgb(255, 255, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, pixels[y][x]);
    return image;
}

class EggManRendering : public ::testing::Test
{
protected:
    void SetUp() override { m_path = m_dir.writeFile("sample.png", png(sample())); }

    QVariantMap settings(const QString& table, int columns, double scrunch,
                         const QString& colour = "NO") const
    {
        // The URL points at the PNG from SetUp, so this is only useful inside a running test.
        // Tests override single entries with QVariantMap::insert, which replaces the value under
        // an existing key.
        return {{"sourceURL", QUrl::fromLocalFile(m_path).toString()},
                {"conversionTable", table},
                {"fontName", "DejaVu Sans Mono"},
                {"fontSize", 9},
                {"kerning", 0.5},
                {"leading", 10.0},
                {"outputColumns", columns},
                {"scrunch", scrunch},
                {"colorOutput", colour},
                {"backgroundColor", QVariant::fromValue(ColorValue::fromRgb(10, 20, 30))}};
    }

    // Gives each brightness its own character, so a rendered character tells which index was
    // looked up. Starting at 0x100 keeps line feed and NUL out of the table; with plain values
    // index 10 would look like a line end.
    static QString table256()
    {
        QString table;
        for (int i = 0; i < 256; ++i)
            table.append(QChar(0x100 + i));
        return table;
    }

    TempDir m_dir;
    QString m_path;
};

TEST(EggManTables, brightnessAndLookup)
{
    EXPECT_EQ(EggMan::brightnessIndex(255, 255, 255), 255);
    EXPECT_EQ(EggMan::brightnessIndex(0, 0, 0), 0);
    // The single channels add up to 79 + 143 + 31 = 253 while white gives 255, so fractions may be
    // dropped only after the three weighted channels are added, not for each channel.
    EXPECT_EQ(EggMan::brightnessIndex(255, 0, 0), 79);
    EXPECT_EQ(EggMan::brightnessIndex(0, 255, 0), 143);
    EXPECT_EQ(EggMan::brightnessIndex(0, 0, 255), 31);

    EXPECT_EQ(EggMan::lookupTable("#"), QString(256, u'#'));
    const QString ten = EggMan::lookupTable("0123456789");
    ASSERT_EQ(ten.size(), 256);
    // Ten characters do not divide 256 evenly. The expected values fit index * 10 / 256 rounded
    // down: 25 gives 0 and 26 gives 1, while 230 gives 8 and 231 gives 9. The first character
    // therefore covers 26 indexes and the last 25.
    EXPECT_EQ(ten.left(26), QString(26, u'0'));
    EXPECT_EQ(ten.at(26), u'1');
    EXPECT_EQ(ten.mid(231), QString(25, u'9'));
    EXPECT_EQ(ten.at(230), u'8');
    QString all;
    for (int i = 0; i < 256; ++i)
        all.append(QChar(0x100 + i));
    // A table that already has 256 characters must come through unchanged, which the rendering
    // test below relies on when it maps characters back to brightness.
    EXPECT_EQ(EggMan::lookupTable(all), all);
    EXPECT_TRUE(EggMan::lookupTable("").isEmpty());
}

TEST(EggManTables, lineCountsFollowTheAspectRatioAndScrunch)
{
    // Lines are columns * height / width * scrunch: 80 * 100 / 200 * 0.5 = 20. A scrunch of zero
    // gives 0 lines here; refusing such a size is left to the rendering call.
    EXPECT_EQ(EggMan::lineCount(80, 200, 100, 0.5f), 20);
    EXPECT_EQ(EggMan::lineCount(80, 200, 100, 1.0f), 40);
    EXPECT_EQ(EggMan::lineCount(5, 4, 2, 1.0f), 2); // 2.5 rounds to even
    EXPECT_EQ(EggMan::lineCount(7, 4, 2, 1.0f), 4); // 3.5 rounds to even
    EXPECT_EQ(EggMan::lineCount(80, 200, 100, 0.0f), 0);
}

TEST_F(EggManRendering, eachPixelBecomesItsCharacterAndEachLineEndsWithOneLineFeed)
{
    const EggMan egg;
    // Four columns at scrunch 1.0 give 4 * 2 / 4 = 2 lines, the size of the sample itself, so one
    // character stands for exactly one pixel.
    const auto text = egg.imageURLToAttributedStringUsingSettings(settings(table256(), 4, 1.0));
    ASSERT_TRUE(text.has_value());
    const auto at = [](int index) { return QChar(0x100 + index); };
    const QString expected = QString() + at(0) + at(255) + at(79) + at(143) + u'\n' + at(31)
        + at(128) + at(64) + at(255) + u'\n';
    EXPECT_EQ(text->string(), expected);
    EXPECT_TRUE(text->runsCoverString());
    // Without colour output every character is black; line feeds carry no colour; the
    // background, font, kerning and paragraph style cover everything.
    int offset = 0;
    // Runs carry only a length, so offset adds up the lengths to find where each run starts in the
    // string. Looking at the first character is enough because a line feed lacks NSColor and so
    // cannot share a run with the visible characters.
    for (const StyledText::Run& run : text->runs()) {
        const bool isLineFeed = text->string().at(offset) == u'\n';
        if (isLineFeed)
            EXPECT_FALSE(run.attributes.contains("NSColor"));
        else
            EXPECT_EQ(run.attributes.value("NSColor").value<ColorValue>(),
                      ColorValue::fromRgb(0, 0, 0));
        EXPECT_EQ(run.attributes.value("NSBackgroundColor").value<ColorValue>(),
                  ColorValue::fromRgb(10, 20, 30));
        EXPECT_EQ(run.attributes.value("NSKern").toDouble(), 0.5);
        EXPECT_EQ(run.attributes.value("NSFont").value<FontValue>(),
                  (FontValue{"DejaVu Sans Mono", 9}));
        EXPECT_EQ(run.attributes.value("NSParagraphStyle").toMap().value("maximumLineHeight"),
                  10.0);
        offset += run.length;
    }
    EXPECT_EQ(text->runs().size(), 4); // black row, LF, black row, LF
}

TEST_F(EggManRendering, colourOutputColoursEachCharacterLikeItsPixel)
{
    // A table of one character makes the text the same for every brightness, which leaves the
    // colours as the only thing that can differ between cells.
    const auto text =
        EggMan().imageURLToAttributedStringUsingSettings(settings("#", 4, 1.0, "YES"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->string(), "####\n####\n");
    QList<QColor> colours;
    for (const StyledText::Run& run : text->runs()) {
        // Neighbours with equal attributes may share a run, so each run is spread out to one
        // colour per character. A line feed has no NSColor; the missing value becomes a default
        // ColorValue and then an invalid QColor, which is why expected holds QColor() after each
        // row of four.
        for (int i = 0; i < run.length; ++i)
            colours.append(toQColor(run.attributes.value("NSColor").value<ColorValue>()));
    }
    const QList<QColor> expected = {QColor(0, 0, 0),
                                    QColor(255, 255, 255),
                                    QColor(255, 0, 0),
                                    QColor(0, 255, 0),
                                    QColor(),
                                    QColor(0, 0, 255),
                                    QColor(128, 128, 128),
                                    QColor(64, 64, 64),
                                    QColor(255, 255, 255),
                                    QColor()};
    EXPECT_EQ(colours, expected);
    EXPECT_EQ(text->runs().at(0).attributes.value("NSBackgroundColor").value<ColorValue>(),
              ColorValue::fromRgb(10, 20, 30));
}

TEST_F(EggManRendering, sizeComesFromColumnsAspectAndScrunch)
{
    // 4 x 2 image at 80 columns: 40 lines, or 20 with scrunch 0.5.
    for (auto [scrunch, lines] : {std::pair{1.0, 40}, {0.5, 20}}) {
        const auto text =
            EggMan().imageURLToAttributedStringUsingSettings(settings("ab", 80, scrunch));
        ASSERT_TRUE(text.has_value());
        const QStringList rows = text->string().split(u'\n');
        // The text ends with a line feed, so split yields one empty row after the last real one:
        // 41 rows for 40 lines.
        ASSERT_EQ(rows.size(), lines + 1);
        EXPECT_TRUE(rows.last().isEmpty());
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(rows.at(i).size(), 80);
    }
}

// Each case replaces one setting in a map that would otherwise render, so the failure can only
// come from that setting. The text is matched from its start only, which lets a case leave out
// parts that vary, such as the temporary path.
TEST_F(EggManRendering, unusableInputsGiveNothingWithAConsoleLine)
{
    struct Case
    {
        const char* name;
        QVariantMap changes;
        QString line;
    };
    const QString prefix = "EggMan:imageURLToAttributedStringUsingSettings:ERROR:";
    const QString notAnImage = m_dir.writeFile("text.png", QByteArray("not an image"));
    // The FIFO and the device are there because a plain read of them may never finish: a FIFO
    // without a writer blocks and /dev/zero has no end. The size cases start from the 4 x 2
    // sample, so 1000 columns mean 500 lines, and a scrunch of 1e30 asks for 2e30 lines, far
    // beyond an integer.
    const Case cases[] = {
        {"noUrl",
         {{"sourceURL", ""}},
         prefix + "Unable to make NSURL from supplied image source URL:"},
        {"badUrl", {{"sourceURL", "http://exa mple/x y"}}, prefix + "Unable to make NSURL"},
        {"missingFile",
         {{"sourceURL", QUrl::fromLocalFile(m_dir.filePath("none.png")).toString()}},
         prefix + "Unable to make NSImage from NSURL:file://"},
        {"notAnImage",
         {{"sourceURL", QUrl::fromLocalFile(notAnImage).toString()}},
         prefix + "Unable to make NSImage from NSURL:"},
        {"aFifo",
         {{"sourceURL", QUrl::fromLocalFile(makeFifo(m_dir, "fifo.png")).toString()}},
         prefix + "Unable to make NSImage from NSURL:"},
        {"aDevice",
         {{"sourceURL", QStringLiteral("file:///dev/zero")}},
         prefix + "Unable to make NSImage from NSURL:"},
        {"zeroColumns", {{"outputColumns", 0}}, prefix + "output of 0 columns"},
        {"zeroLines", {{"scrunch", 0.0}}, prefix + "output of 4 columns and 0 lines"},
        {"tooManyColumns", {{"outputColumns", 100000}}, prefix + "output of 100000 columns"},
        {"tooManyCharacters",
         {{"outputColumns", 1000}},
         prefix + "output of 1000 columns and 500 lines"},
        {"hugeScrunch", {{"scrunch", 1e30}}, prefix + "output of 4 columns"},
        {"emptyTable", {{"conversionTable", ""}}, prefix + "the conversion table is empty"},
    };
    for (const Case& c : cases) {
        QVariantMap s = settings("ab", 4, 1.0);
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            s.insert(it.key(), it.value());
        // A fresh capture per case keeps the count of exactly one line separate from the cases
        // before it.
        ConsoleCapture console;
        EXPECT_FALSE(EggMan().imageURLToAttributedStringUsingSettings(s).has_value()) << c.name;
        ASSERT_EQ(console.lines().size(), 1) << c.name;
        EXPECT_TRUE(console.lines().at(0).startsWith(c.line))
            << c.name << ": " << console.lines().at(0).toStdString();
    }
}

TEST_F(EggManRendering, oversizedImagesAreRefusedBeforeDecoding)
{
    // One pixel over the limit in width and only one in height, so the side length alone must
    // cause the refusal. The one-bit format keeps the test picture small in memory.
    QImage big(EggMan::MaximumImageSide + 1, 1, QImage::Format_Mono);
    big.fill(0);
    const QString path = m_dir.writeFile("wide.png", png(big));
    QVariantMap s = settings("ab", 4, 1.0);
    s.insert("sourceURL", QUrl::fromLocalFile(path).toString());
    ConsoleCapture console;
    EXPECT_FALSE(EggMan().imageURLToAttributedStringUsingSettings(s).has_value());
    // The message matters here, since an empty result alone would also fit a file that could not
    // be read.
    EXPECT_TRUE(console.contains("exceeds the size limit"));
}

TEST_F(EggManRendering, imagesLoadOverHttp)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    HttpResponse image = HttpResponse::text(200, png(sample()));
    image.headers = {{"Content-Type", "image/png"}};
    server.addRoute("/img.png", image);
    server.addRoute("/missing.png", HttpResponse::text(404, "gone"));
    QVariantMap s = settings("#", 4, 1.0);
    s.insert("sourceURL", server.url("/img.png"));
    const auto text = EggMan().imageURLToAttributedStringUsingSettings(s);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->string(), "####\n####\n");
    // The same settings are used again with only the URL changed, so the 404 answer is the sole
    // reason for the failure. Its body must not be taken for a picture, and the message is the one
    // used for unreadable files.
    s.insert("sourceURL", server.url("/missing.png"));
    ConsoleCapture console;
    EXPECT_FALSE(EggMan().imageURLToAttributedStringUsingSettings(s).has_value());
    EXPECT_TRUE(console.contains("Unable to make NSImage from NSURL:"));
}

TEST(EggManResize, stretchesToTheExactSizeOverBlack)
{
    QImage transparent(3, 3, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    transparent.setPixel(0, 0, qRgba(255, 255, 255, 255));
    // From 3 x 3 to 6 x 1 the width doubles and the height shrinks to a third, so the proportions
    // are not kept. Only the top left pixel is opaque; the far right end is fully transparent and
    // must come out black in a format without alpha.
    const QImage out = EggMan().resizeImageToWidthAndHeight(transparent, 6, 1);
    EXPECT_EQ(out.size(), QSize(6, 1));
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(out.pixel(5, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(EggMan().resizeImageToWidthAndHeight(transparent, 0, 5).isNull());
}
} // namespace
