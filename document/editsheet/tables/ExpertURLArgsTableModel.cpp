/*
 * Presents a list of "arg=value" texts as two columns and writes edits back as whole pairs. A read
 * splits the stored text with argOfPair or valueOfPair. A write splits the old text, replaces one
 * half, joins both with pairOf and stores the complete list in the box.
 */
#include "document/editsheet/tables/ExpertURLArgsTableModel.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {
const QString ArgColumn = QStringLiteral("Arg");
const QString ValueColumn = QStringLiteral("Value");
} // namespace

ExpertURLArgsTableModel::ExpertURLArgsTableModel(QObject* parent)
    : EditSheetTableModel({ArgColumn, ValueColumn}, parent)
{
}

QString ExpertURLArgsTableModel::argOfPair(const QString& pair)
{
    // For "q=a=b" the first "=" is at 1, so the argument is "q" and the value, read from 2 on, is
    // "a=b".
    const qsizetype at = pair.indexOf(u'=');
    return at < 0 ? QString() : pair.left(at);
}

QString ExpertURLArgsTableModel::valueOfPair(const QString& pair)
{
    const qsizetype at = pair.indexOf(u'=');
    return at < 0 ? QString() : pair.mid(at + 1);
}

QString ExpertURLArgsTableModel::pairOf(const QString& arg, const QString& value)
{
    return arg + u'=' + value;
}

int ExpertURLArgsTableModel::listCount() const
{
    const auto box = copyAs<BoxSourceObject>();
    return box ? int(box->expertURLArgs().size()) : 0;
}

QVariant ExpertURLArgsTableModel::cellText(int row, const QString& column) const
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return {};
    const QString pair = box->expertURLArgs().value(row).toString();
    if (column == ArgColumn)
        return pair.isEmpty() ? QStringLiteral("") : argOfPair(pair);
    if (column == ValueColumn)
        return pair.isEmpty() ? QStringLiteral("") : valueOfPair(pair);
    return {};
}

void ExpertURLArgsTableModel::setCellText(int row, const QString& column, const QString& text)
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return;
    QVariantList pairs = box->expertURLArgs();
    // A stale row past the end is dropped before at() is reached, which requires a valid index.
    if (row >= pairs.size())
        return;
    const QString old = pairs.at(row).toString();
    // Typing "b" under Arg turns "a=1" into "b=1". Typing "1" under Value turns "debug" into
    // "debug=1", where argOfPair alone would have lost the name.
    if (column == ArgColumn) {
        pairs[row] = pairOf(text, valueOfPair(old));
    } else if (column == ValueColumn) {
        // A text without "=" is an argument without a value: its name stays.
        pairs[row] = pairOf(old.contains(u'=') ? argOfPair(old) : old, text);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("WKLEditWindowController:tableView:setObjectValue:ERROR:Unknown table "
                           "column for ExpertURLArgs tableView:")
                + column,
            LogPriority::Quiet);
        // Leaving before the setter keeps the list as it was when the column is unknown.
        return;
    }
    box->setExpertURLArgs(pairs);
}
