#include "engine/exports/workers/MySQLClientInput.h"

#include "toolkit/foundation/StringEncodings.h"

#include <algorithm>
#include <utility>

namespace {

// A quarter of the pipe to the client: few writes, and little held besides what is sent.
constexpr qsizetype kPieceBytes = 256 * 1024;
// Encoded at a time, so that no encoded copy of a large value is made whole.
constexpr qsizetype kUnitsAtATime = 32 * 1024;

void appendEncoded(QByteArray& bytes, QStringView text, unsigned long encoding)
{
    if (encoding == StringEncodings::UTF8) {
        bytes += text.toUtf8();
        return;
    }
    bool ok = false;
    bytes += StringEncodings::encode(text.toString(), quint32(encoding), true, &ok);
}

} // namespace

MySQLClientInput::MySQLClientInput(unsigned long encoding, NextText nextText)
    : m_encoding(encoding), m_nextText(std::move(nextText))
{
}

bool MySQLClientInput::operator()(QByteArray& bytes)
{
    // A piece ends past the size by at most one encoded run and its line feed.
    bytes.reserve(kPieceBytes + 4 * kUnitsAtATime + 1);
    while (!m_done && bytes.size() < kPieceBytes) {
        // Short texts (a statement each) are gathered into runs, so that the encoder is not
        // set up anew for every one of them; a long one is encoded where it stands.
        m_gathered.resize(0);
        QStringView run;
        while (m_gathered.size() < kUnitsAtATime) {
            if (m_encoded == m_text.size()) {
                if (!m_moreText)
                    break;
                m_text.clear();
                m_encoded = 0;
                m_moreText = m_nextText(m_text);
                if (!m_text.isEmpty())
                    m_endsWithLineFeed = m_text.back() == u'\n';
                continue;
            }
            const qsizetype units = unitsKeepingPairs(
                m_text, m_encoded,
                std::min(kUnitsAtATime - m_gathered.size(), m_text.size() - m_encoded));
            const QStringView part = QStringView(m_text).mid(m_encoded, units);
            m_encoded += units;
            if (m_gathered.isEmpty() && units >= kUnitsAtATime) {
                run = part;
                break;
            }
            m_gathered += part;
        }
        if (run.isEmpty())
            run = m_gathered;
        appendEncoded(bytes, run, m_encoding);
        if (m_encoded == m_text.size() && !m_moreText) {
            if (!m_endsWithLineFeed)
                bytes += '\n';
            m_done = true;
        }
    }
    return !m_done;
}

qsizetype MySQLClientInput::unitsKeepingPairs(QStringView text, qsizetype at, qsizetype units)
{
    return units > 0 && at + units < text.size() && text.at(at + units - 1).isHighSurrogate()
        ? units + 1
        : units;
}

MySQLClientInput::NextText MySQLClientInput::ofPieces(const QStringList& pieces)
{
    return [pieces, next = qsizetype(0)](QString& text) mutable {
        if (next < pieces.size())
            text = pieces.at(next++);
        return next < pieces.size();
    };
}

QString MySQLClientInput::whole(const NextText& nextText)
{
    QString text;
    QString piece;
    for (bool more = true; more;) {
        piece.clear();
        more = nextText(piece);
        text += piece;
    }
    return text;
}
