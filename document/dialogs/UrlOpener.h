#pragma once

class QUrl;

// Where the windows hand a URL to the desktop (a help page, a result's source, a download
// page). The real one asks QDesktopServices; tests set their own so no browser starts.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Whether the desktop took the URL.
    virtual bool open(const QUrl& url) = 0;

    // The opener in use (not owned; nullptr restores the real one).
    static UrlOpener& shared();
    static void setShared(UrlOpener* opener);
};
