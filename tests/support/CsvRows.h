#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Files read back as rows of texts by the standard readers of their formats, Python's own
// modules. Each gives nothing when python3 fails or refuses the file (the reason goes to the
// failure message).

// The rows of a UTF-8 delimited file as the csv module reads them in its strict mode, which
// refuses a malformed quote.
std::optional<QList<QStringList>> csvRowsOf(const QString& path, QChar delimiter = u',');
// The rows of every HTML table in the file as html.parser reads them: the text of each cell
// of each <tr>, character references decoded.
std::optional<QList<QStringList>> htmlTableRowsOf(const QString& path);
// An XML-tagged array as xml.etree reads it: an <array> of <element>s is one row, an <array>
// of such arrays one row each; any other root is refused.
std::optional<QList<QStringList>> xmlArrayRowsOf(const QString& path);
