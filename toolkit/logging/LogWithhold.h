#pragma once

// While one lives, the lines that LogMessageSender is asked to post on its thread are
// counted instead of posted: for a trial of work whose lines would come out of their place,
// which is then done again in its place whenever it had any.
class LogWithhold
{
public:
    LogWithhold();
    ~LogWithhold();
    LogWithhold(const LogWithhold&) = delete;
    LogWithhold& operator=(const LogWithhold&) = delete;
    int count() const { return m_count; }

    // Counts the line when one lives on this thread, and answers whether it did.
    static bool withheld();

private:
    int m_count = 0;
    LogWithhold* m_outer;
};
