/*
 * Builds each text as a function that makes its pieces anew for a given sink; nothing is made
 * until forEachPiece runs it. Prefixing and unifying wrap a copy of the earlier function, so
 * chains outlive the texts they came from, though a table is held by reference. size and whole run
 * the chain again from the start. An empty function means no text, which differs from a text
 * without characters.
 */
#include "engine/exports/workers/ExportText.h"

#include "toolkit/text/DelimitedCell.h"
#include "toolkit/text/LineEndUnifier.h"
#include "toolkit/text/TextTable.h"

namespace {

constexpr qsizetype kPiece = 1 << 16;

// Gathers short texts into pieces of about kPiece and cuts long ones down to it; a
// surrogate pair stays in one piece, so that each piece encodes on its own.
class PieceBuffer
{
public:
    explicit PieceBuffer(const ExportText::Sink& sink) : m_sink(sink) { m_buffer.reserve(kPiece); }

    template <typename View>
    void append(View text)
    {
        for (qsizetype at = 0; at < text.size();) {
            // Takes no more than the room left. The buffer enters each turn below kPiece, as a
            // full one is sent on at once, so length is at least 1 and the loop advances.
            const qsizetype length = qMin(kPiece - m_buffer.size(), text.size() - at);
            m_buffer.append(text.sliced(at, length));
            at += length;
            if (m_buffer.size() < kPiece)
                continue;
            // A full buffer ending in a high surrogate sends 65,535 units and keeps the last one,
            // which then opens the next piece with its other half.
            const bool cutPair = m_buffer.back().isHighSurrogate();
            m_sink(QStringView(m_buffer).first(m_buffer.size() - (cutPair ? 1 : 0)));
            m_buffer.remove(0, m_buffer.size() - (cutPair ? 1 : 0));
        }
    }
    void flush()
    {
        if (!m_buffer.isEmpty())
            m_sink(m_buffer);
        m_buffer.resize(0); // the room stays for the next pieces
    }

private:
    const ExportText::Sink& m_sink;
    QString m_buffer;
};

} // namespace

ExportText ExportText::ofText(QString text)
{
    if (text.isNull())
        return {};
    return ExportText([text = std::move(text)](const Sink& sink) {
        for (qsizetype at = 0; at < text.size();) {
            qsizetype length = qMin(kPiece, text.size() - at);
            // Only a full piece has text after it, so at least 65,535 units remain and the loop
            // still advances.
            if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
                --length; // a surrogate pair stays in one piece
            sink(QStringView(text).sliced(at, length));
            at += length;
        }
    });
}

ExportText ExportText::ofTable(const TextTable& table, QString delimiter, QString lineEnd,
                               bool quoteCells)
{
    return ExportText([&table, delimiter = std::move(delimiter), lineEnd = std::move(lineEnd),
                       quoteCells](const Sink& sink) {
        PieceBuffer out(sink);
        const auto appendText = [&](auto view) {
            if (quoteCells && DelimitedCell::needsQuotes(view, delimiter))
                out.append(QStringView(DelimitedCell::quoted(view.toString())));
            else
                out.append(view);
        };
        const bool list = table.shape() == TextTable::Shape::List;
        for (qsizetype element = 0; element < table.size(); ++element) {
            // A list runs on across elements, so only its very first text lacks a delimiter; rows
            // start afresh: a,b and c,d each get their own line.
            bool first = list ? element == 0 : true;
            table.visitTexts(element, [&](auto view) {
                if (!first)
                    out.append(QStringView(delimiter));
                first = false;
                appendText(view);
            });
            if (!list)
                out.append(QStringView(lineEnd));
        }
        if (list)
            out.append(QStringView(lineEnd));
        out.flush();
    });
}

ExportText ExportText::prefixed(QString prefix) const
{
    return ExportText([prefix = std::move(prefix), pieces = m_pieces](const Sink& sink) {
        // A prefix on no text gives a text of its own, no longer null.
        if (!prefix.isEmpty())
            sink(prefix);
        if (pieces)
            pieces(sink);
    });
}

ExportText ExportText::unified(QString lineEnd) const
{
    if (isNull())
        return {};
    return ExportText([lineEnd = std::move(lineEnd), pieces = m_pieces](const Sink& sink) {
        // The unifier hands on many short runs; they go on gathered into pieces.
        PieceBuffer out(sink);
        LineEndUnifier unifier(lineEnd, [&out](QStringView run) { out.append(run); });
        pieces([&unifier](QStringView piece) { unifier.feed(piece); });
        // Finished before the flush, so that a run handed on last still reaches the sink.
        unifier.finish();
        out.flush();
    });
}

void ExportText::forEachPiece(const Sink& sink) const
{
    if (m_pieces)
        m_pieces(sink);
}

qsizetype ExportText::size() const
{
    qsizetype size = 0;
    forEachPiece([&size](QStringView piece) { size += piece.size(); });
    return size;
}

QString ExportText::whole() const
{
    if (isNull())
        return {};
    // Starts empty rather than null, so a text without characters stays distinct from none.
    QString text = QStringLiteral("");
    forEachPiece([&text](QStringView piece) { text.append(piece); });
    return text;
}
