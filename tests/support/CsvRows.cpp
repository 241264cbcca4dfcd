/*
 * Reads files back into rows by running python3 with one of three small scripts, each of which
 * prints its rows as a JSON array of string arrays. The public functions differ only in the script
 * and arguments they pass on. The shared helper runs the process, turns the JSON into string lists
 * and reports a failure to the running test.
 */
#include "tests/support/CsvRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// With newline='' the csv module sees line ends untouched, so a CRLF inside a quoted cell comes
// back as CRLF.
const char* kCsvReader = "import csv, json, sys\n"
                         "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                         "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], "
                         "strict=True))))\n";

// The cell is None outside td and th, which drops the white space between cells. Text is added up
// because the parser may deliver one cell in several pieces.
const char* kHtmlReader = "import html.parser, json, sys\n"
                          "class Rows(html.parser.HTMLParser):\n"
                          "    rows, cell = [], None\n"
                          "    def handle_starttag(self, tag, attrs):\n"
                          "        if tag == 'tr': self.rows.append([])\n"
                          "        elif tag in ('td', 'th'): self.cell = ''\n"
                          "    def handle_endtag(self, tag):\n"
                          "        if tag in ('td', 'th') and self.cell is not None:\n"
                          "            self.rows[-1].append(self.cell)\n"
                          "            self.cell = None\n"
                          "    def handle_data(self, data):\n"
                          "        if self.cell is not None: self.cell += data\n"
                          "reader = Rows()\n"
                          "with open(sys.argv[1], encoding='utf-8') as f: reader.feed(f.read())\n"
                          "reader.close()\n"
                          "print(json.dumps(reader.rows))\n";

// The first child decides the shape. An empty root is not nested and gives one empty row; an empty
// element has None as its text, which becomes ''.
const char* kXmlReader = "import json, sys, xml.etree.ElementTree as tree\n"
                         "root = tree.parse(sys.argv[1]).getroot()\n"
                         "assert root.tag == 'array', root.tag\n"
                         "row = lambda array: [e.text or '' for e in array]\n"
                         "nested = len(root) > 0 and root[0].tag == 'array'\n"
                         "print(json.dumps([row(a) for a in root] if nested else [row(root)]))\n";

std::optional<QList<QStringList>> pythonRows(const char* reader, const QStringList& arguments,
                                             const char* what)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(reader)} << arguments);
    // The wait also fails when python3 cannot be started. ADD_FAILURE lets the test run on, so
    // callers must check the optional before using it.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        ADD_FAILURE() << "python3's " << what << " reader failed on "
                      << arguments.value(0).toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rows << row.toVariant().toStringList();
    return rows;
}

} // namespace

std::optional<QList<QStringList>> csvRowsOf(const QString& path, QChar delimiter)
{
    return pythonRows(kCsvReader, {path, QString(delimiter)}, "csv");
}

std::optional<QList<QStringList>> htmlTableRowsOf(const QString& path)
{
    return pythonRows(kHtmlReader, {path}, "HTML");
}

std::optional<QList<QStringList>> xmlArrayRowsOf(const QString& path)
{
    return pythonRows(kXmlReader, {path}, "XML");
}
