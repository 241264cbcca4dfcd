#pragma once

// What the run and the notification handlers ask of the document's window: the canvas
// animation, the status line, the change mark, the edit sheet. Every call does nothing until
// a window attaches its own hooks, so a document without a window (the tests, a headless run)
// runs the same code.
class DocumentWindowHooks
{
public:
    virtual ~DocumentWindowHooks() = default;
    virtual void startProcessing() {}
    virtual void finishProcessing() {}
    virtual bool isProcessing() const { return false; }
    virtual void setNeedsDisplay() {}
    virtual void display() {}
    virtual void updateUI() {}
    virtual void markChangeDone() {}
    virtual bool isKeyWindow() const { return false; }
    virtual void addBoxOfColumn(int /*column*/) {}
    virtual void handleDocumentDidFinishProcessing() {}
};
