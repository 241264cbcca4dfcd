/*
 * Reads text files for the workers, choosing the decoding from the bytes themselves, and looks up
 * the preference for inline errors. The read is given the size limit that the URL load preference
 * sets.
 */
#include "engine/sources/workers/SourceWorkerSupport.h"

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/UserDefaults.h"

QString SourceWorkerSupport::readTextFile(const QString& path)
{
    const std::optional<QByteArray> read =
        RegularFile::read(path,
                          sizeLimit(UserDefaults::standardUserDefaults(),
                                    QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit));
    if (!read)
        return QString();
    const QByteArray& bytes = *read;
    const bool bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (bom) {
        // The decoder takes the byte order from the mark and drops the mark from the text.
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is deferred until the conversion to QString, so hasError() means something only
    // after this line. Stateless makes a sequence cut off at the end an error too.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool SourceWorkerSupport::errorsTravelAsData()
{
    return UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyInlineErrorMessages);
}
