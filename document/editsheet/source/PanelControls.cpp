/*
 * Reads and writes panel controls in terms of plain values, so that the panels need not deal with
 * missing cells, titles or rows themselves. Lookups answer -1 or false instead of failing, and
 * number parsing falls back to 0. The functions keep no panel state: what they need comes in as
 * arguments or from the shared log sender, file chooser and font database.
 */
#include "document/editsheet/source/PanelControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QWidget>

#include "document/dialogs/FileChooser.h"
#include "document/editsheet/tables/EditSheetTableModel.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

namespace PanelControls {

namespace {
// For a matrix named "kind", index 2 looks for the child "kindCell2"; the answer is null when
// there is no such button.
QRadioButton* cell(const QWidget* matrix, int index)
{
    return matrix->findChild<QRadioButton*>(matrix->objectName()
                                            + QStringLiteral("Cell%1").arg(index));
}

// The longest prefix that looks like a number of the given pattern.
QString leadingNumber(const QString& text, const QRegularExpression& pattern)
{
    // Group 1 leaves out the leading blanks. Without a match the null string makes the callers'
    // conversions fail, which they turn into 0.
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace

int selectedCell(const QWidget* matrix)
{
    // The first missing number ends the search, so cells must be numbered from 0 without gaps; a
    // checked cell behind a gap would not be found.
    for (int index = 0;; ++index) {
        const QRadioButton* button = cell(matrix, index);
        if (!button)
            return -1;
        if (button->isChecked())
            return index;
    }
}

bool selectCell(QWidget* matrix, int index)
{
    QRadioButton* button = index >= 0 ? cell(matrix, index) : nullptr;
    if (!button)
        return false;
    button->setChecked(true);
    return true;
}

bool selectTitle(QComboBox* popUp, const QString& title)
{
    // Case counts here: "Get" does not select an item titled "GET".
    const int index = popUp->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    popUp->setCurrentIndex(index);
    return true;
}

bool selectTag(QComboBox* popUp, int tag)
{
    const int index = popUp->findData(tag);
    if (index < 0)
        return false;
    popUp->setCurrentIndex(index);
    return true;
}

int leadingInt(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([-+]?\\d+)"));
    bool ok = false;
    // "12abc" gives 12 and "abc" gives 0. Digits beyond the range of an int also give 0, since
    // toInt() then reports failure.
    const int value = leadingNumber(text, pattern).toInt(&ok);
    return ok ? value : 0;
}

double leadingDouble(const QString& text)
{
    // The fraction and the exponent are optional, so "3.", ".5" and "1e3x" read as 3, 0.5 and
    // 1000, while "1e" stops before the e and reads as 1.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)"));
    bool ok = false;
    const double value = leadingNumber(text, pattern).toDouble(&ok);
    return ok ? value : 0.0;
}

QString rangeText(int location, int length)
{
    return QStringLiteral("{%1, %2}").arg(location).arg(length);
}

bool parseRange(const QString& text, int* location, int* length)
{
    // The whole text has to match and signs are not accepted: "{ 3,4 }" gives 3 and 4, but "{-1,
    // 4}" is refused.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*\\{\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // The outputs are left untouched on failure, so callers must set them beforehand or check the
    // answer.
    if (!match.hasMatch())
        return false;
    *location = match.captured(1).toInt();
    *length = match.captured(2).toInt();
    return true;
}

void logLine(const QString& text, LogPriority priority)
{
    LogMessageSender::sendLogMessageWithPriority(text, priority);
}

AppControllerServices* appController()
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendDocUpdateNote();
    return sender->appController();
}

QStringList fixedWidthFonts()
{
    QStringList fonts;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            fonts << family;
    return fonts;
}

QString localizedText(const char* key)
{
    return StringTable::localizedString(QLatin1String(key));
}

bool applyListButton(QVariantList& list, const QString& title, const QVariant& added, int selected)
{
    if (title == QLatin1String("+")) {
        list << added;
        return true;
    }
    // The range check turns a "-" without a selection (-1) into no change.
    if (title == QLatin1String("-") && selected >= 0 && selected < list.size()) {
        list.removeAt(selected);
        return true;
    }
    return false;
}

void setTableModel(QTableView* table, QAbstractItemModel* model)
{
    table->setModel(model);
    table->horizontalHeader()->setStretchLastSection(true);
}

int selectedTableRow(const QTableView* table)
{
    const QItemSelectionModel* selection = table->selectionModel();
    // A table has no selection model until it has been given a model.
    if (!selection)
        return -1;
    // Qt lists just the rows selected across all columns here, so a single selected cell in a
    // wider table counts as no row.
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void selectTableRow(QTableView* table, int row)
{
    if (table->model() && row >= 0)
        table->selectRow(row);
}

void reloadTable(QTableView* table)
{
    // A table with another kind of model, such as the SOAP parameters, is left alone; its owner
    // has to reload it.
    if (auto* model = qobject_cast<EditSheetTableModel*>(table->model()))
        model->reload();
}

void showCopyInTable(QTableView* table, const std::shared_ptr<BoxBaseObj>& copy)
{
    if (auto* model = qobject_cast<EditSheetTableModel*>(table->model()))
        model->setObjectToEdit(copy);
}

void choosePathInto(QLineEdit* field, bool folder, const char* cancelledKey, const char* chosenKey,
                    QWidget* window)
{
    FileChooser& chooser = FileChooser::shared();
    const QString path = folder ? chooser.existingFolder(window, QString(), QString())
                                : chooser.openFileName(window, QString(), QString());
    // A null path is taken as a cancelled choice, and the field keeps its text.
    if (path.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(localizedText(cancelledKey),
                                                     LogPriority::Verbose);
        return;
    }
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(localizedText(chosenKey), {path}),
                                                 LogPriority::Verbose);
    field->setText(path);
}

void onClicks(const QList<QAbstractButton*>& buttons,
              const std::function<void(QAbstractButton* sender)>& action)
{
    // The button is also the context of its connection, which therefore ends with it. Each
    // connection holds its own copy of the action, so whatever the action captured by pointer must
    // outlive the buttons' clicks.
    for (QAbstractButton* button : buttons)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [action, button] { action(button); });
}

} // namespace PanelControls
