#pragma once

#include <QByteArray>
#include <QString>

// Hands a secret (a password's option file) to the next child this process starts, through
// a pipe the child reads as the file path(). The bytes never touch the disk, so a killed
// program leaves nothing behind. Only the next child started inherits the pipe; the parent's
// end goes with that start or with this object, whichever comes first.
class SecretPipe
{
public:
    SecretPipe() = default;
    ~SecretPipe();
    SecretPipe(const SecretPipe&) = delete;
    SecretPipe& operator=(const SecretPipe&) = delete;

    // False when the pipe cannot be made or the bytes do not fit in it at once.
    bool open(const QByteArray& bytes);
    // The path under which the child reads the bytes; empty before open().
    QString path() const;

    // For the process starter: the descriptor the next child must inherit, or -1. The
    // caller owns it from then on and closes it once the child has started.
    static int takePendingDescriptor();

private:
    int m_fd = -1;
};
