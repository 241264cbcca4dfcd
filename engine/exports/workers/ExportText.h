#pragma once

#include <QString>
#include <QStringView>

#include <functional>

class TextTable;

// A text that an export writes, made piece by piece as it is written: a long text or a
// table of many cells is unified, encoded and written as it goes, never joined whole.
class ExportText
{
public:
    using Sink = std::function<void(QStringView)>;

    // No text at all (as a null QString).
    ExportText() = default;
    static ExportText ofText(QString text);
    // A table as the plain and comma forms write a list: the texts of a list joined by the
    // delimiter and ended by one line end; each row of rows joined so and ended by its own.
    // With quoteCells each text stands as DelimitedCell::written() puts it. The table must
    // outlive the text.
    static ExportText ofTable(const TextTable& table, QString delimiter, QString lineEnd,
                              bool quoteCells);

    ExportText prefixed(QString prefix) const;
    // With every line end unified to lineEnd (TextProcessor::unifyLinefeedsTo).
    ExportText unified(QString lineEnd) const;

    bool isNull() const { return !m_pieces; }
    // Calls sink with each piece in order: at most 64K characters each, but a prefix whole.
    void forEachPiece(const Sink& sink) const;
    // The number of UTF-16 units, counted by making the pieces.
    qsizetype size() const;
    QString whole() const;

private:
    explicit ExportText(std::function<void(const Sink&)> pieces) : m_pieces(std::move(pieces)) { }

    std::function<void(const Sink&)> m_pieces;
};
