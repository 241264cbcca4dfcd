#include "toolkit/sql/MySQLOptionFile.h"

#include <QDir>

QString MySQLOptionFile::quotedValue(const QString& password)
{
    QString value;
    value.reserve(password.size() + 2);
    value += u'"';
    for (const QChar c : password) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'"': value += QStringLiteral("\\\""); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\b': value += QStringLiteral("\\b"); break;
        default: value += c;
        }
    }
    value += u'"';
    return value;
}

bool MySQLOptionFile::create(const QString& password)
{
    m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/quill-mysql-XXXXXX.cnf"));
    // QTemporaryFile creates the file 0600 already; set it again in case the umask or the
    // platform differs, before a byte of the secret is written.
    if (!m_file.open() || !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray body = "[client]\npassword=" + quotedValue(password).toUtf8() + '\n';
    const bool ok = m_file.write(body) == body.size() && m_file.flush();
    m_file.close();
    return ok;
}
