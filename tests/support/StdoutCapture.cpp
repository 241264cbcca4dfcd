/*
 * Redirects descriptor 1 with dup2, keeping a duplicate of the old one to restore later.
 */
#include "tests/support/StdoutCapture.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    // Text already buffered belongs to the old output and must leave before the switch.
    std::fflush(stdout);
    QByteArray name = QDir::tempPath().toLocal8Bit() + "/quill-stdout-XXXXXX";
    m_file = mkstemp(name.data());
    if (m_file < 0)
        return;
    // The nameless file lives until its descriptor is closed.
    unlink(name.constData());
    m_saved = dup(STDOUT_FILENO);
    dup2(m_file, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    if (m_file < 0)
        return;
    std::fflush(stdout);
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
    close(m_file);
}

QByteArray StdoutCapture::bytes() const
{
    QByteArray out;
    if (m_file < 0)
        return out;
    std::fflush(stdout);
    char buffer[4096];
    for (off_t at = 0;;) {
        // Reading by position leaves the offset shared with standard output untouched, so later
        // writes still append.
        const ssize_t n = pread(m_file, buffer, sizeof buffer, at);
        if (n <= 0)
            return out;
        out.append(buffer, n);
        at += n;
    }
}
