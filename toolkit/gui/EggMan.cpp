/*
 * Turns a picture into black or coloured text. One call reads the settings map, loads the image
 * from a local file or over HTTP, derives the number of text lines from the image's proportions,
 * scales the image to one pixel per character and maps each pixel's brightness to a character of a
 * 256-entry table. The output size is checked before the scaled image and the text are allocated,
 * and a failure at any step ends the call without a result. The methods share no state; everything
 * passes through arguments and return values.
 */
#include "toolkit/gui/EggMan.h"

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/gui/StyleValueConversions.h"
#include "toolkit/network/BlockingHttpRequest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace {
void consoleError(const QString& text)
{
    Console::log(QStringLiteral("EggMan"),
                 QStringLiteral("imageURLToAttributedStringUsingSettings"), Console::Error, text);
}

// Reads an image with its size checked before any pixel memory is taken.
QImage readImage(QIODevice* device)
{
    QImageReader reader(device);
    // The limit is in megabytes: 40,000,000 pixels * 4 bytes / 1,048,576 gives 152. It still
    // applies to formats that cannot tell their size in advance, since an invalid size passes the
    // test below.
    reader.setAllocationLimit(int(EggMan::MaximumImagePixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    // Side and area are separate limits: 20000 x 2001 has acceptable sides but 40,020,000 pixels,
    // so it is refused.
    if (size.isValid()
        && (size.width() > EggMan::MaximumImageSide || size.height() > EggMan::MaximumImageSide
            || qint64(size.width()) * size.height() > EggMan::MaximumImagePixels)) {
        consoleError(QStringLiteral("image of %1 x %2 pixels exceeds the size limit")
                         .arg(size.width())
                         .arg(size.height()));
        return {};
    }
    return reader.read();
}

QImage loadImage(const QUrl& url)
{
    if (url.isLocalFile()) {
        // A FIFO would block the open; a device would be read without end.
        QFile file;
        if (!RegularFile::open(file, url.toLocalFile(), EggMan::MaximumImageBytes))
            return {};
        return readImage(&file);
    }
    // Any other scheme gives a null image, which the caller reports as a failed load.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return {};
    const BlockingHttpRequest::Result reply = BlockingHttpRequest::perform("GET", url, {});
    if (reply.failed || reply.statusCode < 200 || reply.statusCode > 299)
        return {};
    if (reply.body.size() > EggMan::MaximumImageBytes) {
        consoleError(
            QStringLiteral("image of %1 bytes exceeds the size limit").arg(reply.body.size()));
        return {};
    }
    // QBuffer wants a pointer to a modifiable array that outlives it; reply is const, so the bytes
    // get a local variable.
    QByteArray bytes = reply.body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readImage(&buffer);
}

QVariantMap paragraphStyle(double leading)
{
    return {{QStringLiteral("alignment"), QStringLiteral("natural")},
            {QStringLiteral("lineSpacing"), 0.0},
            {QStringLiteral("paragraphSpacing"), 0.0},
            {QStringLiteral("maximumLineHeight"), leading}};
}
} // namespace

QString EggMan::lookupTable(const QString& conversionTable)
{
    const qint64 n = conversionTable.size();
    QString table;
    if (n == 0)
        return table;
    table.reserve(256);
    // Stretches or thins the table to 256 entries. With 10 characters, indexes 0 to 25 give
    // character 0, index 26 gives 260 / 256 = 1 and index 255 gives 2550 / 256 = 9, so the
    // position stays below n.
    for (qint64 i = 0; i < 256; ++i)
        table.append(conversionTable.at(n * i / 256));
    return table;
}

int EggMan::brightnessIndex(int red, int green, int blue)
{
    // The weights add up to 16, so the shift by 4 brings white back to exactly 255; pure red gives
    // 1275 >> 4 = 79.
    return (5 * red + 9 * green + 2 * blue) >> 4;
}

qint64 EggMan::lineCount(int columns, int imageWidth, int imageHeight, float scrunch)
{
    const float lines = float(columns) / float(imageWidth) * float(imageHeight) * scrunch;
    // Must come before the conversion, as turning an infinite, NaN or too large float into an
    // integer is undefined. An image width of 0 ends here too. For 80 columns, a 400 x 300 image
    // and scrunch 0.5 the result is 30 lines.
    if (!std::isfinite(lines) || lines < 0.0f || lines > float(MaximumOutputCharacters) + 1.0f)
        return -1;
    return qint64(std::nearbyint(lines)); // the default rounding mode: half to even
}

QImage EggMan::resizeImageToWidthAndHeight(const QImage& image, int width, int height) const
{
    if (width < 1 || height < 1 || width > MaximumImageSide || height > MaximumImageSide)
        return {};
    QImage bitmap(width, height, QImage::Format_RGB888);
    // A new QImage holds uninitialised memory, so every pixel gets a value first.
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width, height), image);
    // The painter has to let go of the bitmap before it is returned.
    painter.end();
    return bitmap;
}

std::optional<StyledText>
EggMan::imageURLToAttributedStringUsingSettings(const QVariantMap& settings) const
{
    const QString sourceURL = settings.value(QStringLiteral("sourceURL")).toString();
    const QString conversionTable = settings.value(QStringLiteral("conversionTable")).toString();
    QFont font(settings.value(QStringLiteral("fontName")).toString());
    const double fontSize = settings.value(QStringLiteral("fontSize")).toDouble();
    // QFont accepts only sizes above zero; a missing or zero setting keeps the font's default
    // size.
    if (fontSize > 0.0)
        font.setPointSizeF(fontSize);
    const double kerning = settings.value(QStringLiteral("kerning")).toDouble();
    const double leading = settings.value(QStringLiteral("leading")).toDouble();
    const int columns = settings.value(QStringLiteral("outputColumns")).toInt();
    const float scrunch = settings.value(QStringLiteral("scrunch")).toFloat();
    // Only the exact string counts: a boolean true converts to "true" and gives black text.
    const bool colorOutput =
        settings.value(QStringLiteral("colorOutput")).toString() == QLatin1String("YES");
    const ColorValue background =
        settings.value(QStringLiteral("backgroundColor")).value<ColorValue>();

    const QUrl url(sourceURL, QUrl::StrictMode);
    if (sourceURL.isEmpty() || !url.isValid()) {
        consoleError(QStringLiteral("Unable to make NSURL from supplied image source URL:")
                     + sourceURL);
        return std::nullopt;
    }
    const QImage image = loadImage(url);
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        consoleError(QStringLiteral("Unable to make NSImage from NSURL:") + url.toString());
        return std::nullopt;
    }

    // A count of -1 fails the test for lines < 1, and the upper bound makes the later cast of
    // lines to int lossless.
    const qint64 lines = lineCount(columns, image.width(), image.height(), scrunch);
    if (columns < 1 || columns > MaximumImageSide || lines < 1 || lines > MaximumImageSide
        || qint64(columns) * (lines + 1) > MaximumOutputCharacters) {
        consoleError(QStringLiteral("output of %1 columns and %2 lines is outside the limits")
                         .arg(columns)
                         .arg(lines));
        return std::nullopt;
    }
    const QString table = lookupTable(conversionTable);
    if (table.isEmpty()) {
        consoleError(QStringLiteral("the conversion table is empty"));
        return std::nullopt;
    }
    const QImage pixels = resizeImageToWidthAndHeight(image, columns, int(lines));
    if (pixels.isNull())
        return std::nullopt;

    // Every run starts as a copy of these attributes; only the character colour differs between
    // runs.
    QVariantMap shared{{QStringLiteral("NSFont"), QVariant::fromValue(fontValueFromQFont(font))},
                       {QStringLiteral("NSKern"), kerning},
                       {QStringLiteral("NSParagraphStyle"), paragraphStyle(leading)}};
    if (background.isValid())
        shared.insert(QStringLiteral("NSBackgroundColor"), QVariant::fromValue(background));

    QString text;
    text.reserve(qsizetype(columns + 1) * lines);
    QList<StyledText::Run> runs;
    // Neighbouring characters of one colour share a run, as in any attributed string.
    auto append = [&](QChar character, const ColorValue& colour) {
        text.append(character);
        // Line feeds pass an invalid colour, giving an empty QVariant, which equals what value()
        // returns for a run without "NSColor". A line feed therefore never joins a coloured run,
        // and even all-black output has two runs per line.
        const QVariant colourValue = colour.isValid() ? QVariant::fromValue(colour) : QVariant();
        if (!runs.isEmpty()
            && runs.last().attributes.value(QStringLiteral("NSColor")) == colourValue) {
            ++runs.last().length;
            return;
        }
        StyledText::Run run{1, shared};
        if (colour.isValid())
            run.attributes.insert(QStringLiteral("NSColor"), colourValue);
        runs.append(run);
    };
    const ColorValue black = ColorValue::fromRgb(0, 0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        // Scan lines are padded to a multiple of 4 bytes, so each row's address must be asked for:
        // 5 pixels take 15 bytes in a row of 16.
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const int red = row[3 * x];
            const int green = row[3 * x + 1];
            const int blue = row[3 * x + 2];
            append(table.at(brightnessIndex(red, green, blue)),
                   colorOutput ? ColorValue::fromRgb(red, green, blue) : black);
        }
        // The last line gets its line feed as well, so the text holds (columns + 1) * lines
        // characters.
        append(u'\n', ColorValue());
    }
    return StyledText(text, runs);
}
