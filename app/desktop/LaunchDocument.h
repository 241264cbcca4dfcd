#pragma once

#include <QString>
#include <QStringList>

// The document a window launch names, and the term to show in it (--search); an empty path
// when it names none.
struct LaunchDocument
{
    QString path;
    QString term;
};

// A file manager passes the file as the one argument; --search names a file and a term.
LaunchDocument launchDocumentOf(const QStringList& arguments);
