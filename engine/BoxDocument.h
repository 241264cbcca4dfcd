#pragma once

#include "engine/ObjectSpecifier.h"

class QObject;

// What a box needs of the document that holds it. The document layer implements it; a box
// keeps a plain pointer to it and never owns it.
class BoxDocument : public ScriptableObject
{
public:
    // The user asked to stop the running document (Escape, or closing its window).
    virtual bool shouldCancelProcessing() const = 0;
    // Keeps an open result window for as long as the document lives; takes ownership.
    virtual void addResultsWindowController(QObject* controller) = 0;
    // The key under which the document's boxes are addressed by scripting.
    static QString boxesKey() { return QStringLiteral("mySetOfBoxObjects"); }
};
