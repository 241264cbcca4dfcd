#include "toolkit/text/TextProcessor.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/text/TextProcessorInternal.h"

#include <algorithm>
#include <vector>

using namespace TextProcessorInternal;

namespace TextProcessorInternal {

QString defaultDelimiter()
{
    return UserDefaults::standardUserDefaults().stringForKey(
        QStringLiteral("QUIL Pref Key Default Delimiter"));
}

} // namespace TextProcessorInternal

namespace {

// Every case-insensitive occurrence of find, left to right, each search going on after the
// previous occurrence (which is where it would go on after inserted text, and where it goes
// on after a deletion), so the result is built in one pass. A null replacement deletes.
// When logging, reports positions as they stand in the text being changed.
QString replaceAllLiteral(const QString& text, const QString& find, const QString& replacement,
                          bool logging)
{
    if (find.isEmpty() || text.isEmpty())
        return text;
    std::vector<qsizetype> found;
    for (qsizetype at = indexOfText(text, find, 0, Qt::CaseInsensitive); at >= 0;
         at = indexOfText(text, find, at + find.size(), Qt::CaseInsensitive))
        found.push_back(at);
    const qsizetype grow = replacement.size() - find.size();
    if (logging) {
        qsizetype shift = 0;
        for (const qsizetype at : found) {
            Console::logRaw(
                cocoaFormat(QStringLiteral("doFindAndReplaceAll: matched at %d for %d chars"),
                            {qint64(at + shift), qint64(find.size())}));
            if (replacement.isNull())
                Console::logRaw(
                    QStringLiteral("there's no replacementString, deleting characters"));
            else
                Console::logRaw(cocoaFormat(QStringLiteral("replacing with %@"), {replacement}));
            shift += grow;
        }
        const qsizetype from = found.empty() ? 0 : found.back() + find.size();
        Console::logRaw(cocoaFormat(
            QStringLiteral(
                "doFindAndReplaceAll: no match of %@ in sourceString range loc:%d len:%d"),
            {find, qint64(from + shift), qint64(text.size() - from)}));
    }
    if (found.empty())
        return text;
    // Sized once: appending to one growing string copies it again and again at large sizes.
    QString out(text.size() + grow * qsizetype(found.size()), Qt::Uninitialized);
    adviseHugePages(out);
    QChar* write = out.data();
    qsizetype from = 0;
    for (const qsizetype at : found) {
        write = std::copy(text.constData() + from, text.constData() + at, write);
        write =
            std::copy(replacement.constData(), replacement.constData() + replacement.size(), write);
        from = at + find.size();
    }
    std::copy(text.constData() + from, text.constData() + text.size(), write);
    return out;
}

} // namespace

bool TextProcessor::replaceAllLatin1InPlace(const QString& find, const QString& replacement,
                                            QByteArray& text)
{
    if (!QtPrivate::isAscii(QStringView(find)) || !QtPrivate::isLatin1(QStringView(replacement)))
        return false;
    if (find.isEmpty() || text.isEmpty())
        return true;
    // An ASCII find text stands at the same places in the bytes as in the text they spell
    // (no other Latin-1 character folds to an ASCII one), and each search goes on after the
    // previous occurrence, as replaceAllLiteral's does.
    const ByteText bytes(text);
    std::vector<qsizetype> found;
    for (qsizetype at = indexOfText(bytes, find, 0, Qt::CaseInsensitive); at >= 0;
         at = indexOfText(bytes, find, at + find.size(), Qt::CaseInsensitive))
        found.push_back(at);
    if (found.empty())
        return true;
    const QByteArray with = replacement.toLatin1();
    const qsizetype grow = with.size() - find.size();
    // A replacement no longer than the find text is written over the text itself: what is
    // written never overtakes what is still to be read.
    QByteArray out;
    char* write = nullptr;
    if (grow <= 0) {
        write = text.data();
    } else {
        out = QByteArray(text.size() + grow * qsizetype(found.size()), Qt::Uninitialized);
        write = out.data();
    }
    char* const begin = write;
    const char* const read = text.constData();
    qsizetype from = 0;
    for (const qsizetype at : found) {
        write = std::copy(read + from, read + at, write);
        write = std::copy(with.constData(), with.constData() + with.size(), write);
        from = at + find.size();
    }
    write = std::copy(read + from, read + text.size(), write);
    if (grow > 0) {
        text = std::move(out);
        return true;
    }
    const qsizetype room = text.size() - (write - begin);
    text.truncate(write - begin);
    if (room >= 4096)
        text.squeeze();
    return true;
}

TextProcessor::TextProcessor() : m_lastError(QStringLiteral("")) { }

void TextProcessor::doFindAndReplaceAllWithStringInStringInPlace(const QString& find,
                                                                 const QString& replacement,
                                                                 QString& text)
{
    // An empty replacement deletes here, as a null one does.
    text = replaceAllLiteral(text, find, replacement.isEmpty() ? QString() : replacement, false);
}

QString TextProcessor::doFindAndReplaceAllInNSStringWithString(const QString& find,
                                                               const QString& text,
                                                               const QString& replacement)
{
    return replaceAllLiteral(text, find, replacement, false);
}

QString& TextProcessor::doFindAndReplaceAllInStringWithString(const QString& find, QString& text,
                                                              const QString& replacement)
{
    text = replaceAllLiteral(text, find, replacement, true);
    return text;
}

QString TextProcessor::doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
    const QString& find, const QString& text, const QString& replacement, const QString& condition,
    bool following)
{
    if (find.isEmpty() || text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0; // first character of text not yet copied
    qsizetype search = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, search, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = at + find.size();
        const bool followed = occursAt(text, end, condition, Qt::CaseInsensitive);
        search = end;
        if (followed != following)
            continue;
        out.append(QStringView(text).mid(from, at - from));
        out.append(replacement);
        from = end;
    }
    out.append(QStringView(text).mid(from));
    return out;
}
