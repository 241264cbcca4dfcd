#pragma once

#include <QString>

class AsynchTaskMan;

// Told by an AsynchTaskMan when its command has ended; the runner does not own its client.
class AsynchTaskManClient
{
public:
    virtual ~AsynchTaskManClient() = default;
    // All output is in the runner's resultData() by now.
    virtual void AsynchTaskDidFinishLoading(AsynchTaskMan* runner) = 0;
    // Declared for failures; AsynchTaskMan itself never sends it.
    virtual void AsynchTaskDidFailWithError(AsynchTaskMan* runner, const QString& error)
    {
        (void)runner;
        (void)error;
    }
};
