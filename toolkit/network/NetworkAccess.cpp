#include "toolkit/network/NetworkAccess.h"

namespace NetworkAccess {

namespace {

Maker& maker()
{
    static Maker current;
    return current;
}

// Lives as long as the process (or until the maker changes): replies still running at the
// end of a run finish or are dropped with it.
std::unique_ptr<QNetworkAccessManager>& sharedManager()
{
    static auto* manager = new std::unique_ptr<QNetworkAccessManager>();
    return *manager;
}

} // namespace

QNetworkAccessManager& shared()
{
    std::unique_ptr<QNetworkAccessManager>& manager = sharedManager();
    if (!manager)
        manager = make();
    return *manager;
}

std::unique_ptr<QNetworkAccessManager> make()
{
    return maker() ? maker()() : std::make_unique<QNetworkAccessManager>();
}

void setMaker(Maker made)
{
    maker() = std::move(made);
    sharedManager().reset();
}

} // namespace NetworkAccess
