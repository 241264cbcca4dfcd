#pragma once

#include "toolkit/foundation/archive/StyledText.h"

#include <QImage>
#include <QVariantMap>

#include <optional>

// Renders an image, fetched from a URL, as styled text: one character per pixel after
// scaling, picked by brightness from a conversion table and optionally coloured like the
// pixel. Runs carry the attributes "NSFont" (FontValue), "NSColor" (ColorValue, the
// characters' colour; absent on line feeds), "NSBackgroundColor" (ColorValue), "NSKern"
// (double) and "NSParagraphStyle" (a map: "alignment", "lineSpacing", "paragraphSpacing",
// "maximumLineHeight").
class EggMan
{
public:
    // Settings keys: "sourceURL", "conversionTable", "fontName", "fontSize", "kerning",
    // "leading", "outputColumns", "scrunch", "colorOutput" ("YES"), "backgroundColor".
    // Nothing when the URL, the image or the requested size is unusable.
    std::optional<StyledText>
    imageURLToAttributedStringUsingSettings(const QVariantMap& settings) const;

    // The image stretched to exactly width x height pixels, RGB without alpha, drawn over
    // black. A null image for a size outside 1..MaximumImageSide.
    QImage resizeImageToWidthAndHeight(const QImage& image, int width, int height) const;

    // Limits that keep hostile settings or images from exhausting memory.
    static constexpr int MaximumImageSide = 20000;
    static constexpr qint64 MaximumImagePixels = 40'000'000;
    static constexpr qint64 MaximumImageBytes = 64 * 1024 * 1024;
    static constexpr qint64 MaximumOutputCharacters = 500'000;

    // The character for each brightness index 0..255; empty for an empty table.
    static QString lookupTable(const QString& conversionTable);
    // (5R + 9G + 2B) >> 4, in 0..255.
    static int brightnessIndex(int red, int green, int blue);
    // columns / width * height * scrunch in single precision, rounded half to even.
    static qint64 lineCount(int columns, int imageWidth, int imageHeight, float scrunch);
};
