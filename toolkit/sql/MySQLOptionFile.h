#pragma once

#include <QString>
#include <QTemporaryFile>

// A temporary option file that hands the mysql client its password, so the password never
// stands on a command line. Readable and writable by the current user alone; removed when
// the object goes, so keep it alive until the client has ended.
class MySQLOptionFile
{
public:
    // Writes the "[client]" group with the password; false when the file cannot be written.
    bool create(const QString& password);
    QString path() const { return m_file.fileName(); }
    // The client's option naming this file; it must come before every other argument.
    QString argument() const { return QStringLiteral("--defaults-extra-file=") + path(); }

    // The password as a quoted option value: the client's own escapes for backslash,
    // double quote and the control characters its reader knows, so no password can end the
    // value or start another option line.
    static QString quotedValue(const QString& password);

private:
    QTemporaryFile m_file;
};
