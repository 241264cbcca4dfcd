#pragma once

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "document/MyDocument.h"
#include "document/editsheet/WKLEditWindowController.h"

#include "tests/support/PrivateDefaults.h"

// A document with one new box of a canvas column, edited in the real sheet on a shown
// window: for tests of a kind's panels together with the sheet's OK and undo step.
template <class Box>
class RealEditSheet
{
public:
    explicit RealEditSheet(int column)
    {
        host.show();
        doc.doAddBox(column);
        doc.setModified(false);
        box = std::dynamic_pointer_cast<Box>(doc.mySetOfBoxObjects().last());
        EXPECT_TRUE(box);
    }

    void open()
    {
        sheet.doHandleEditWindowViewChange(box);
        sheet.doAttachSheet();
    }
    template <class Control>
    Control* control(const char* name)
    {
        auto* found = sheet.window()->findChild<Control*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    PrivateDefaults defaults;
    QWidget host;
    MyDocument doc;
    WKLEditWindowController sheet{&doc, &host};
    std::shared_ptr<Box> box;
};
