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
        // Bytes of a piece go out after the text gathered before them.
        while (m_gathered.size() < kUnitsAtATime && m_piece.ascii.isEmpty()) {
            const QString& text = m_piece.text;
            if (m_encoded == text.size()) {
                if (!m_moreText)
                    break;
                m_piece.text.clear();
                m_encoded = 0;
                m_moreText = m_nextText(m_piece);
                if (!m_piece.ascii.isEmpty())
                    m_endsWithLineFeed = m_piece.ascii.back() == '\n';
                else if (!text.isEmpty())
                    m_endsWithLineFeed = text.back() == u'\n';
                continue;
            }
            const qsizetype units = unitsKeepingPairs(
                text, m_encoded,
                std::min(kUnitsAtATime - m_gathered.size(), text.size() - m_encoded));
            const QStringView part = QStringView(text).mid(m_encoded, units);
            m_encoded += units;
            if (m_gathered.isEmpty() && units >= kUnitsAtATime) {
                run = part;
                break;
            }
            m_gathered += part;
        }
        if (run.isEmpty())
            run = m_gathered;
        if (!run.isEmpty())
            appendEncoded(bytes, run, m_encoding);
        if (!m_piece.ascii.isEmpty()) {
            bytes += m_piece.ascii;
            m_piece.ascii.resize(0); // keeps its room for the next piece
        }
        if (m_encoded == m_piece.text.size() && !m_moreText) {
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
    return [pieces, next = qsizetype(0)](Piece& piece) mutable {
        if (next < pieces.size())
            piece.text = pieces.at(next++);
        return next < pieces.size();
    };
}

QString MySQLClientInput::whole(const NextText& nextText)
{
    QString text;
    Piece piece;
    for (bool more = true; more;) {
        piece.text.clear();
        piece.ascii.clear();
        more = nextText(piece);
        text += piece.text;
        text += QLatin1StringView(piece.ascii);
    }
    return text;
}
