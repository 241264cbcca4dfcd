#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class QAbstractButton;
class QComboBox;
class QWidget;

// The value conversions every box panel shares: number fields, pop-ups read by position or
// by tag, and groups of radio or checkbox cells. A pop-up item's tag is its Qt::UserRole data
// and its position when it has none; a cell's tag is its "tag" property, else its row.
namespace SheetControls {

// The decimal integer at the start of the text, after optional white space and a sign;
// 0 when there is none (the processors read typed numbers the same way).
int integerValue(const QString& text);
QString numberText(int value);

// An out-of-range position or an absent tag leaves no item selected.
void selectPosition(QComboBox* popUp, int position);
int selectedPosition(const QComboBox* popUp);
int itemTag(const QComboBox* popUp, int position);
void selectTag(QComboBox* popUp, int tag);
// -1 when no item is selected.
int selectedTag(const QComboBox* popUp);
// Selects the item with this title; false (and nothing selected) when no item has it.
bool selectTitle(QComboBox* popUp, const QString& title);

// The cells of a group, in row order.
QList<QAbstractButton*> cells(const QWidget* group);
int cellTag(const QAbstractButton* cell);
// False, leaving the group as it was, when there is no such cell.
bool selectRow(QWidget* group, int row);
bool selectCellTag(QWidget* group, int tag);
// -1 when no cell is on.
int selectedRow(const QWidget* group);
int selectedCellTag(const QWidget* group);

// What each control shows now, in a form that compares equal exactly when the user left it
// as it was: a field's or text view's text, a checkbox's state, a pop-up's item and text, a
// group's selected cell, a colour well's colour.
QVariantList controlStates(const QList<QWidget*>& controls);

} // namespace SheetControls

class AppControllerServices;
class EditSheet;
class LogMessageSender;

// What the panels of every kind ask of the sheet's surroundings.
namespace SheetControls {

// The sheet's log sender, the shared one when the sheet has none.
LogMessageSender& logger(const EditSheet& sheet);
// Asks the log sender to relay a request for the application controller and answers the
// controller that replied, or nullptr.
AppControllerServices* appController(const EditSheet& sheet);
// Titles the sheet's panel box ("WKLEditBox", a group box of the sheet's window).
void setPanelBoxTitle(const EditSheet& sheet, const QString& title);

} // namespace SheetControls
