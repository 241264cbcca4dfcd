// A program of the core alone, as a command-line run links it: it must not load QtGui (and
// what QtGui drags in), and what needs QtGui must fail cleanly instead. Exits 0 when both hold.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/markup/TagMan.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read /proc/self/maps\n");
        return 2;
    }
    const QByteArray mapped = maps.readAll();
    int failures = 0;
    for (const char* library : {"libQt6Gui", "libEGL", "libX11", "libfontconfig", "libfreetype"}) {
        if (mapped.contains(library)) {
            std::fprintf(stderr, "the core loads %s\n", library);
            ++failures;
        }
    }
    // Colours travel through the archive without the graphics library.
    const ColorValue colour = ColorValue::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f);
    const QVariant back = Unarchiver::unarchiveObjectWithData(
        Archiver::archivedDataWithRootObject(QVariant::fromValue(colour)));
    if (back.value<ColorValue>() != colour) {
        std::fprintf(stderr, "a colour did not survive the archive\n");
        ++failures;
    }
    // Without the desktop hooks, HTML decoding is nil with an error line, never a crash.
    QStringList lines;
    Console::setSink([&lines](const QString& line) { lines << line; });
    if (!TagMan::decodeHTMLEntities(QStringLiteral("&amp;")).isNull() || lines.size() != 1
        || !lines.first().startsWith(QStringLiteral("TagMan:decodeHTMLEntities:ERROR:"))) {
        std::fprintf(stderr, "decoding without the HTML renderer did not fail cleanly\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
