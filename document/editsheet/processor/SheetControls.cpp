/*
 * Converts between control states and the plain values that boxes store, and reaches the sheet's
 * logger, controller and title box. Pop-ups and cell groups follow one convention: an explicit tag
 * wins, the position stands in for a missing one, and -1 means no selection. The tag functions
 * build on the position functions, and controlStates takes snapshots that can be compared to find
 * edited rows.
 */
#include "document/editsheet/processor/SheetControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/source/ColorWell.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"

namespace SheetControls {

int integerValue(const QString& text)
{
    return ProcessorWorkerSupport::leadingInteger(text);
}

QString numberText(int value)
{
    // Written without group separators, so 1000 becomes "1000" and integerValue reads the same
    // number back.
    return QString::number(value);
}

void selectPosition(QComboBox* popUp, int position)
{
    // With three items, positions 0 to 2 select and 3 clears the selection.
    popUp->setCurrentIndex(position >= 0 && position < popUp->count() ? position : -1);
}

int selectedPosition(const QComboBox* popUp)
{
    return popUp->currentIndex();
}

int itemTag(const QComboBox* popUp, int position)
{
    const QVariant tag = popUp->itemData(position);
    // An item at position 2 without data has tag 2; with data 10 it has tag 10.
    return tag.isValid() ? tag.toInt() : position;
}

void selectTag(QComboBox* popUp, int tag)
{
    for (int i = 0; i < popUp->count(); ++i) {
        // The first match wins, so an explicit tag equal to the position of an earlier untagged
        // item is never reached.
        if (itemTag(popUp, i) == tag) {
            popUp->setCurrentIndex(i);
            return;
        }
    }
    popUp->setCurrentIndex(-1);
}

int selectedTag(const QComboBox* popUp)
{
    const int position = popUp->currentIndex();
    // An item tagged -1 could not be told from an empty selection.
    return position < 0 ? -1 : itemTag(popUp, position);
}

bool selectTitle(QComboBox* popUp, const QString& title)
{
    const int position = popUp->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText answers -1 when nothing matches, and that same value clears the selection.
    popUp->setCurrentIndex(position);
    return position >= 0;
}

QList<QAbstractButton*> cells(const QWidget* group)
{
    // Direct children only, so the buttons of a nested group don't shift the rows. The order is
    // that of the group's child list, which raising or lowering a widget changes.
    return group->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

int cellTag(const QAbstractButton* cell)
{
    const QVariant tag = cell->property("tag");
    // The fallback needs a parent widget, since the row is counted among the parent's cells.
    return tag.isValid() ? tag.toInt() : int(cells(cell->parentWidget()).indexOf(cell));
}

bool selectRow(QWidget* group, int row)
{
    const QList<QAbstractButton*> all = cells(group);
    if (row < 0 || row >= all.size())
        return false;
    all.at(row)->setChecked(true);
    return true;
}

bool selectCellTag(QWidget* group, int tag)
{
    for (QAbstractButton* cell : cells(group)) {
        if (cellTag(cell) == tag) {
            cell->setChecked(true);
            return true;
        }
    }
    return false;
}

int selectedRow(const QWidget* group)
{
    const QList<QAbstractButton*> all = cells(group);
    for (int row = 0; row < all.size(); ++row) {
        // In a group of checkboxes several cells can be on; only the first is reported.
        if (all.at(row)->isChecked())
            return row;
    }
    return -1;
}

int selectedCellTag(const QWidget* group)
{
    const int row = selectedRow(group);
    return row < 0 ? -1 : cellTag(cells(group).at(row));
}

namespace {
// Reduces a control to a value for comparison. The colour well is tested before the general
// button, so its colour would count even if it were a button itself.
QVariant controlState(const QWidget* control)
{
    if (const auto* field = qobject_cast<const QLineEdit*>(control))
        return field->text();
    if (const auto* view = qobject_cast<const QPlainTextEdit*>(control))
        return view->toPlainText();
    if (const auto* view = qobject_cast<const QTextEdit*>(control))
        return view->toPlainText();
    // Both parts are kept, because a refilled list can show another text at the same position.
    if (const auto* popUp = qobject_cast<const QComboBox*>(control))
        return QVariantList{popUp->currentIndex(), popUp->currentText()};
    if (const auto* well = qobject_cast<const ColorWell*>(control))
        return well->color();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    if (control && !cells(control).isEmpty())
        return selectedRow(control);
    // A control of another kind counts as edited, so its row is always written.
    return QVariant::fromValue(QUuid::createUuid());
}
} // namespace

QVariantList controlStates(const QList<QWidget*>& controls)
{
    QVariantList states;
    for (const QWidget* control : controls)
        states << controlState(control);
    return states;
}

} // namespace SheetControls

namespace SheetControls {

LogMessageSender& logger(const EditSheet& sheet)
{
    LogMessageSender* sender = sheet.logger();
    return sender ? *sender : *LogMessageSender::sharedLogMessageSender();
}

AppControllerServices* appController(const EditSheet& sheet)
{
    LogMessageSender& sender = logger(sheet);
    // The note must go out before the controller is read, since the reply to it is what sets the
    // controller.
    sender.sendDocUpdateNote();
    return sender.appController();
}

void setPanelBoxTitle(const EditSheet& sheet, const QString& title)
{
    // Without a window, or without that group box in it, the title is silently dropped.
    if (QWidget* window = sheet.sheetWindow()) {
        if (auto* box = window->findChild<QGroupBox*>(QStringLiteral("WKLEditBox")))
            box->setTitle(title);
    }
}

} // namespace SheetControls
