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

// Log lines show URLs among other words: every one loses its password, nothing else changes.
TEST(URLText, EveryURLOfATextLosesItsPassword)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Src:A URL failed to load:http://bob:secret@127.0.0.1:1/a Reason:refused",
         "Src:A URL failed to load:http://bob@127.0.0.1:1/a Reason:refused"},
        {"from http://a:p1@h/x to ftp://b:p2@k", "from http://a@h/x to ftp://b@k"},
        {"(http://a:p@h),https://c:q@i?x", "(http://a@h),https://c@i?x"},
        {"http://host then bob:pw@mail", "http://host then bob:pw@mail"},
        {"http://host/a then bob:pw@mail", "http://host/a then bob:pw@mail"},
        {"at 12:30 write to a@b", "at 12:30 write to a@b"},
        {"http:///nothing", "http:///nothing"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLText::textWithoutPasswords(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.text;
}
