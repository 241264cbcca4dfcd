#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

#include "toolkit/logging/LogPriority.h"

class AppControllerServices;
class BoxBaseObj;
class QAbstractButton;
class QAbstractItemModel;
class QComboBox;
class QLineEdit;
class QTableView;
class QVariant;
class QWidget;

// Small readers and writers of panel controls shared by the source panels.
namespace PanelControls {

// A matrix is a container of radio buttons named "<matrix>Cell<i>"; its value is the index
// of the checked one (-1 when none is).
int selectedCell(const QWidget* matrix);
// Checks the cell; an index without a cell changes nothing and answers false.
bool selectCell(QWidget* matrix, int index);

// Selects the item with this title; answers false (selection unchanged) when there is none.
bool selectTitle(QComboBox* popUp, const QString& title);
// Selects the item whose tag (item data) is the value; answers false when there is none.
bool selectTag(QComboBox* popUp, int tag);

// The number at the start of the text, as the platform's intValue and floatValue read it:
// leading blanks skipped, 0 when the text does not start with a number.
int leadingInt(const QString& text);
double leadingDouble(const QString& text);

// The replace range as the generator stores it: "{location, length}".
QString rangeText(int location, int length);
// Location and length of a range text; false when the text is not one.
bool parseRange(const QString& text, int* location, int* length);

// A log line through the shared log sender.
void logLine(const QString& text, LogPriority priority);
// The application controller as the shared log sender knows it, after asking for it anew.
AppControllerServices* appController();

// The installed fixed-width font families, for the ASCII Art panel.
QStringList fixedWidthFonts();

// The panel's string of the key.
QString localizedText(const char* key);

// A new row's text: empty, never null, since the archive has no null element in a list.
inline const QString EmptyRow = QStringLiteral("");

// The list with an entry appended for "+" or the selected row removed for "-"; any other
// title, or "-" without a row inside the list, leaves it as it is. Answers whether it changed.
bool applyListButton(QVariantList& list, const QString& title, const QVariant& added, int selected);

// Gives the table its model (owned by the table), its last column stretched.
void setTableModel(QTableView* table, QAbstractItemModel* model);
// The first selected row of the table, -1 when none is.
int selectedTableRow(const QTableView* table);
void selectTableRow(QTableView* table, int row);
// The table's sheet model reads the copy's list afresh, or shows this copy's lists from now
// on (none between edits).
void reloadTable(QTableView* table);
void showCopyInTable(QTableView* table, const std::shared_ptr<BoxBaseObj>& copy);

// Asks for a folder or a file for a path field; both choices are logged, cancelled or not.
void choosePathInto(QLineEdit* field, bool folder, const char* cancelledKey, const char* chosenKey,
                    QWidget* window);

// Connects the buttons' clicks to the action, which is told the button clicked.
void onClicks(const QList<QAbstractButton*>& buttons,
              const std::function<void(QAbstractButton* sender)>& action);

} // namespace PanelControls
