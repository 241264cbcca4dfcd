#pragma once

#include <QByteArray>
#include <QString>

#include <regex.h>

#include <chrono>
#include <optional>
#include <vector>

// glibc's regexec crashes, loops or grows without bound on some expressions a user may type:
// a back-reference under a repetition crashes it, back-reference matching is polynomial of a
// degree that grows with the groups, and a repeated group inside another repetition can loop
// forever once sub-matches are asked for. What no scan can survive is refused before it
// starts; what may merely run away is scanned in a child process under a bound.
namespace RegexGuard {

// What the guard needs to know of an expression, read as regcomp reads it.
struct Shape
{
    bool backReference = false;
    // A back-reference inside something repeated (or repeated itself).
    bool repeatedBackReference = false;
    // A repeated group inside another repetition.
    bool nestedRepeatedGroup = false;
    // More than one repetition operator in a row.
    bool stackedRepetition = false;
    // Positions once every counted repetition is written out, as regcomp does.
    qint64 expandedSize = 0;
};

Shape shapeOf(const QByteArray& pattern, bool extended);

// Why the expression is refused before any scan, in the words of a compile error; nullopt
// for one regexec can be given.
std::optional<QString> refusal(const Shape& shape);

// Whether a scan asking for the given number of sub-matches must run under the bound.
bool needsBound(const Shape& shape, size_t subMatches);

// The whole scan of the match lists and the replacement in a child process: regexec from
// offset 0, then from the end of each match, until none or an empty one. Each match adds
// subMatches entries to out, with offsets from the start of the subject. The reason when the
// child ran out of time or memory, or crashed.
std::optional<QString> boundedScan(const regex_t& regex, const char* subject, qsizetype size,
                                   size_t subMatches, std::vector<regmatch_t>& out);

// Whether regcomp may take without bound to build the expression (its closures over empty
// matches grow exponentially with some nested and stacked repetitions).
bool needsCompileBound(const Shape& shape);
// Why regcomp could not build the expression within the bounds, tried in a child process in
// the calling thread's locale; nullopt when it can.
std::optional<QString> compilesInTime(const QByteArray& pattern, int flags);

// The bounds of a scan in the child; tests shorten the time.
std::chrono::milliseconds timeLimit();
void setTimeLimit(std::chrono::milliseconds limit);
constexpr qint64 kMemoryLimitBytes = qint64(1) << 30;

} // namespace RegexGuard
