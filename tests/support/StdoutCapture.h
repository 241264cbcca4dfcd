#pragma once

#include <QByteArray>

// Sends this process's standard output (file descriptor 1) to a file of its own while alive,
// so that what is written there, by stdio or by write(2), can be read back.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written to standard output since the capture began.
    QByteArray bytes() const;

private:
    int m_saved = -1;
    int m_file = -1;
};
