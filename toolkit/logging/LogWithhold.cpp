/*
 * Counts withheld lines per thread. Only the innermost guard counts a line, so guards must end in
 * reverse order of construction.
 */
#include "toolkit/logging/LogWithhold.h"

namespace {

thread_local LogWithhold* t_withhold = nullptr;

} // namespace

LogWithhold::LogWithhold() : m_outer(t_withhold)
{
    t_withhold = this;
}

LogWithhold::~LogWithhold()
{
    t_withhold = m_outer;
}

bool LogWithhold::withheld()
{
    if (!t_withhold)
        return false;
    ++t_withhold->m_count;
    return true;
}
