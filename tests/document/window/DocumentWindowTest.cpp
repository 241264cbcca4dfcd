#include "document/MyDocument.h"
#include "document/window/DocumentWindow.h"

#include <gtest/gtest.h>

TEST(DocumentWindowTest, TitleNamesTheDocument)
{
    auto* window = new DocumentWindow(new MyDocument);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled QUIL DOC[*]"));
    delete window;
}
