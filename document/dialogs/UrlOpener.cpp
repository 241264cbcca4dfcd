/*
 * Passes URLs to QDesktopServices unless SharedSeam holds a replacement.
 */
#include "document/dialogs/UrlOpener.h"
#include "document/dialogs/SharedSeam.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

using SharedOpener = SharedSeam<UrlOpener, DesktopUrlOpener>;
} // namespace

UrlOpener& UrlOpener::shared()
{
    return SharedOpener::get();
}

void UrlOpener::setShared(UrlOpener* opener)
{
    // The replacement stays owned by the caller and must outlive its use.
    SharedOpener::set(opener);
}
