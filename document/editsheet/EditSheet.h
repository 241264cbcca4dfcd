#pragma once

#include <QString>

#include <memory>

class BoxBaseObj;
class LogMessageSender;
class MyDocument;
class QWidget;

// What the panels of one box kind may ask of the edit sheet that shows them. The sheet's
// controller implements it; a kind's panel code never reaches the controller otherwise.
class EditSheet
{
public:
    virtual ~EditSheet() = default;

    // The document the sheet edits for (its real box, undo stack and canvas); none for a
    // sheet made without a document.
    virtual MyDocument* creatorDoc() const = 0;
    virtual LogMessageSender* logger() const = 0;
    // The document's real box that the copy under edit stands for (the basic report's input
    // table reorders its inputs); none between edits or once the box has gone.
    virtual std::shared_ptr<BoxBaseObj> inObjectToEditPointer() const { return nullptr; }
    // The sheet's own window: the parent of its choosers and alerts.
    virtual QWidget* sheetWindow() const = 0;

    // The panel cache. A kind adds each of its panels once, under its view name
    // ("WKLEditSourceURLListView", ...); the sheet owns it from then on.
    virtual void addPanel(const QString& viewName, QWidget* view) = 0;
    virtual QWidget* panel(const QString& viewName) const = 0;
    // Makes a cached panel the content of the panel box; an unknown name shows the default.
    virtual void showPanel(const QString& viewName) = 0;
    virtual void showDefaultPanel() = 0;
    // Shows a view the sheet does not own (a plug-in's settings view): the sheet takes it out
    // again, without deleting it, before it shows anything else and before it goes away.
    virtual void showForeignView(QWidget* view) = 0;

    // OK stays disabled while a cell of the URL list or of the processor arguments is edited.
    virtual void setOKEnabled(bool enabled) = 0;
    // Grows (true) or shrinks (false) the sheet by 60 points at its bottom, animated.
    virtual void testAnimation(bool grow) = 0;
};
