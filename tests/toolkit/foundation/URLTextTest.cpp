#include "toolkit/foundation/URLText.h"

#include <gtest/gtest.h>

TEST(URLText, OnlyThePasswordIsRemoved)
{
    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://bob:secret@host/feed?a=1", "http://bob@host/feed?a=1"},
        {"https://bob:s:e@c@host:8080/x", "https://bob@host:8080/x"},
        {"http://bob:secret@host", "http://bob@host"},
        {"ftp://:secret@host/", "ftp://@host/"},
        {"http://bob@host/", "http://bob@host/"},
        {"http://host:8080/a@b:c", "http://host:8080/a@b:c"},
        {"http://host/?u=a:b@c", "http://host/?u=a:b@c"},
        {"/local/path:with@signs", "/local/path:with@signs"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLText::stringWithoutPassword(QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.expected))
            << c.url;
}
