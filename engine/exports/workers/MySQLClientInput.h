#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// What the mysql client reads on its standard input, encoded as the client takes it: the
// text comes piece by piece and goes out in pieces of about a pipe's size, so that neither
// the whole text nor its bytes are held at once. The client reads statements up to the end
// of its input, so the last line is ended too.
class MySQLClientInput
{
public:
    // A piece of the text: text, or ASCII text already in bytes, which every encoding the
    // client is given it in holds as it is. One of the two.
    struct Piece
    {
        QString text;
        QByteArray ascii;
    };
    // Fills `piece` (empty when called) with the next piece; false when it was the last.
    using NextText = std::function<bool(Piece& piece)>;

    MySQLClientInput(unsigned long encoding, NextText nextText);

    // Fills `bytes` with the next encoded piece; false when it was the last
    // (MySQLClientRun::runPieceByPiece).
    bool operator()(QByteArray& bytes);

    // `units` of the text from `at`, one more where they would end inside a surrogate pair,
    // so that each slice encodes (and escapes) on its own.
    static qsizetype unitsKeepingPairs(QStringView text, qsizetype at, qsizetype units);

    // The pieces one after the other.
    static NextText ofPieces(const QStringList& pieces);
    // All the text, joined.
    static QString whole(const NextText& nextText);

private:
    unsigned long m_encoding;
    NextText m_nextText;
    Piece m_piece; // the piece being encoded
    qsizetype m_encoded = 0; // units of its text encoded so far
    QString m_gathered; // short pieces gathered into one run to encode
    bool m_moreText = true;
    bool m_endsWithLineFeed = false;
    bool m_done = false;
};
