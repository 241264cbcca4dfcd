// The encoded writing of an export file: the text encoded in the box's encoding (piece by
// piece where the encoding allows it), under its overwrite and append rules, never through a
// link at the path.
#include "engine/exports/workers/EncodedFileWriter.h"

#include "engine/exports/BoxExportObject.h"

#include <algorithm>
#include <optional>

#include <QFileInfo>

#include "toolkit/files/LinkSafeFile.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// Encodings without state or a leading mark, which encode a text piece by piece exactly as
// they encode it whole.
bool encodesPieceByPiece(unsigned long encoding)
{
    return encoding == StringEncodings::ASCII || encoding == StringEncodings::ISOLatin1
        || encoding == StringEncodings::UTF8;
}

// Whether the piece encodes without loss in one of those encodings.
bool pieceFits(QStringView piece, unsigned long encoding)
{
    if (encoding == StringEncodings::UTF8) {
        // A surrogate without its other half (a text cut inside a character) has no UTF-8
        // form; the pieces keep pairs whole.
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece.at(i);
            if (c.isHighSurrogate() && i + 1 < piece.size() && piece.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return false;
        }
        return true;
    }
    const char16_t limit = encoding == StringEncodings::ASCII ? 0x80 : 0x100;
    return std::all_of(piece.cbegin(), piece.cend(),
                       [limit](QChar c) { return c.unicode() < limit; });
}

// A piece that fits, encoded as StringEncodings::encode encodes it, without copying it first.
QByteArray encodedPiece(QStringView piece, unsigned long encoding)
{
    return encoding == StringEncodings::UTF8 ? piece.toUtf8() : piece.toLatin1();
}

// Whether every piece of the text encodes without loss in one of those encodings; counts
// the text's length on the way.
bool fitsPieceByPieceEncoding(const ExportText& text, unsigned long encoding, qsizetype& length)
{
    bool fits = true;
    length = 0;
    text.forEachPiece([&](QStringView piece) {
        length += piece.size();
        fits = fits && pieceFits(piece, encoding);
    });
    return fits;
}

// Encodes the text piece by piece and hands each to write, so that a long text is never
// held a second time whole as bytes; false when a piece does not encode (encoded is then
// false) or write fails.
template <typename Write>
bool writeEncodedInPieces(const ExportText& text, unsigned long encoding, Write write,
                          bool& encoded)
{
    encoded = true;
    bool ok = true;
    text.forEachPiece([&](QStringView piece) {
        if (!ok)
            return;
        const QByteArray bytes =
            StringEncodings::encode(piece.toString(), quint32(encoding), false, &encoded);
        ok = encoded && write(bytes);
    });
    return ok;
}

} // namespace

EncodedFileWriter::EncodedFileWriter(BoxExportObject& box) : m_box(box) { }

std::optional<bool> EncodedFileWriter::writeInOnePass(const QString& path, const ExportText& text,
                                                      unsigned long encoding)
{
    LinkSafeFile file(path);
    if (!file.open(m_box.exportOverwriteOK() ? LinkSafeFile::Mode::Replace
                                             : LinkSafeFile::Mode::Create))
        return std::nullopt;
    bool fits = true;
    bool written = true;
    m_length = 0;
    text.forEachPiece([&](QStringView piece) {
        if (!fits || !written)
            return;
        m_length += piece.size();
        fits = pieceFits(piece, encoding);
        if (fits) {
            const QByteArray bytes = encodedPiece(piece, encoding);
            written = file.device().write(bytes) == bytes.size();
        }
    });
    // The temporary file is dropped uncommitted; the careful path tells what was wrong.
    if (!fits || m_length == 0)
        return std::nullopt;
    if (!written || !file.commit())
        return false;
    m_box.incrementLifetimeCount();
    return true;
}

bool EncodedFileWriter::write(const QString& path, const ExportText& text)
{
    const unsigned long encoding = m_box.currentEncodingSetting();
    const bool pieceByPiece = encodesPieceByPiece(encoding);
    // A new or replaced file whose text encodes piece by piece (the common case) is made,
    // encoded and written in one pass over the text. Whatever else may happen (a piece that
    // does not encode, no text, a file to append to or keep, a link) goes the careful way
    // below, which looks first and logs in its order.
    if (pieceByPiece && !text.isNull() && !path.isEmpty() && !LinkSafeFile::isLink(path)
        && (m_box.exportOverwriteOK() || !QFileInfo::exists(path))) {
        if (const std::optional<bool> done = writeInOnePass(path, text, encoding))
            return *done;
    }
    bool strictOK = false;
    qsizetype length = 0;
    QByteArray bytes; // the whole text encoded, when not written piece by piece
    if (!text.isNull() && pieceByPiece) {
        strictOK = fitsPieceByPieceEncoding(text, encoding, length);
    } else if (!text.isNull()) {
        const QString whole = text.whole();
        length = whole.size();
        bytes = StringEncodings::encode(whole, encoding, false, &strictOK);
    }
    m_length = length;
    const bool lossy = !text.isNull() && !strictOK;
    if (lossy) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object \"%@\":WARNING:String cannot be converted to "
                                       "chosen encoding, expect lossy conversion."),
                        {m_box.type()}),
            LogPriority::Minimum);
        m_box.reportLossyConversion(encoding);
    }
    if (path.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object(%@):ERROR:File path was nil."),
                        {m_box.title()}),
            LogPriority::Error);
        return false;
    }
    if (text.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object (%@):Can't write non-existant string data to file."),
                {m_box.title()}),
            LogPriority::Error);
        return false;
    }
    if (path.isEmpty()) {
        Console::log("BoxExportObject", "doHandleActualExport", Console::Error,
                     QStringLiteral("NO FILEPATH SUPPLIED"));
        return false;
    }
    if (length == 0) {
        Console::log("BoxExportObject", "doHandleActualExport", Console::Error,
                     QStringLiteral("NO STRING DATA SUPPLIED!!!"));
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Handle Export:ERROR:No string data."),
                        {m_box.title()}),
            LogPriority::Error);
        return false;
    }
    const auto unconvertible = [&] {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Handle Export:ERROR:unable to convert "
                                       "stringData into chosenEncoding:%d"),
                        {m_box.title(), qint64(encoding)}),
            LogPriority::Error);
        return false;
    };
    // A link at the name may point anywhere: nothing is written through one, whether it is
    // there now or made before the file is opened (LinkSafeFile never follows it).
    const auto refuseLink = [&] {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):ERROR:Refused to write through the "
                                       "link at %@."),
                        {m_box.title(), path}),
            LogPriority::Error);
        return false;
    };
    if (LinkSafeFile::isLink(path))
        return refuseLink();
    const bool exists = QFileInfo::exists(path);
    const bool appending = exists && !m_box.exportOverwriteOK();
    if (lossy || (appending && pieceByPiece)) {
        bool ok = false;
        bytes = StringEncodings::encode(text.whole(), encoding, lossy, &ok);
        if (!ok)
            return unconvertible();
    }
    bool written = false;
    if (exists && !m_box.exportOverwriteOK()) {
        if (!m_box.exportShouldAppend()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("BoxExportObject:doHandleActualExport:ERROR:file exists "
                                           "at path and Overwrite NOT ok... path:%@"),
                            {path}),
                LogPriority::Error);
            return false;
        }
        // Only the new bytes are added: the earlier content is never decoded and encoded again.
        LinkSafeFile appended(path);
        if (!appended.open(LinkSafeFile::Mode::Append)) {
            if (appended.refusedLink())
                return refuseLink();
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("BoxExportObject:doHandleActualExport:ERROR:file exists "
                                           "at path but couldn't read it to append... path:%@"),
                            {path}),
                LogPriority::Error);
            return false;
        }
        QFileDevice& file = appended.device();
        if (file.size() > 0 && encoding == StringEncodings::Unicode && bytes.size() >= 2
            && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
                || (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)))
            bytes.remove(0, 2); // one byte-order mark, at the start of the file
        const qint64 before = file.size();
        written = file.seek(before) && file.write(bytes) == bytes.size() && file.flush();
        if (!written) {
            // A torn append (a full disk) is undone: the file keeps its earlier content.
            const QString reason = file.errorString();
            const bool restored = file.resize(before);
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(restored
                                ? QStringLiteral(
                                    "Export Object (%@):ERROR:Appending to %@ failed (%@); the "
                                    "file was cut back to its earlier %d bytes.")
                                : QStringLiteral(
                                    "Export Object (%@):ERROR:Appending to %@ failed (%@) and the "
                                    "file could not be cut back to its earlier %d bytes."),
                            {m_box.title(), path, reason, before}),
                LogPriority::Error);
        }
        written = appended.commit() && written;
        if (written)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object:Appended File:%@"), {path}),
                LogPriority::Verbose);
    } else {
        // Written beside the path and then renamed onto it; without overwriting, a file that
        // appears at the path meanwhile is not replaced.
        LinkSafeFile file(path);
        const bool opened = file.open(m_box.exportOverwriteOK() ? LinkSafeFile::Mode::Replace
                                                                : LinkSafeFile::Mode::Create);
        if (!opened && file.refusedLink())
            return refuseLink();
        const auto write = [&file](const QByteArray& piece) {
            return file.device().write(piece) == piece.size();
        };
        bool encoded = true;
        if (pieceByPiece && !lossy)
            written = opened && writeEncodedInPieces(text, encoding, write, encoded);
        else
            written = opened && write(bytes);
        written = written && file.commit();
        if (!encoded)
            return unconvertible();
    }
    if (!written)
        return false;
    m_box.incrementLifetimeCount();
    return true;
}
