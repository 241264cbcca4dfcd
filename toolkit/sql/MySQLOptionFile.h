#pragma once

#include <QString>

#include "toolkit/tasks/SecretPipe.h"

// The option file that hands the mysql client its password, so the password never stands
// on a command line. It reaches the next child started through a pipe, never the disk, so
// nothing is left behind however the program ends; keep the object alive until the client
// has started.
class MySQLOptionFile
{
public:
    // Prepares the "[client]" group with the password; false when it cannot be handed over.
    bool create(const QString& password);
    QString path() const { return m_pipe.path(); }
    // The client's option naming this file; it must come before every other argument.
    QString argument() const { return QStringLiteral("--defaults-extra-file=") + path(); }

    // The password as a quoted option value: the client's own escapes for backslash,
    // double quote and the control characters its reader knows, so no password can end the
    // value or start another option line.
    static QString quotedValue(const QString& password);

private:
    SecretPipe m_pipe;
};
