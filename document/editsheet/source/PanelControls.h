#pragma once

#include <QString>
#include <QStringList>

#include "toolkit/logging/LogPriority.h"

class AppControllerServices;
class QComboBox;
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

} // namespace PanelControls
