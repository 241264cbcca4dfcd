#pragma once

// How much a user-log line matters, lowest first. The log window's level filter, the log file's
// prefixes and the console echo are all keyed by it.
enum class LogPriority : int { Debug, Verbose, Info, Minimum, Quiet, Error };

// A priority that arrives as a number from outside (plug-ins, the scripting service). Numbers
// without a level stay out of range and are logged with the default prefix.
constexpr LogPriority logPriorityFromNumber(int number)
{
    return static_cast<LogPriority>(number);
}
