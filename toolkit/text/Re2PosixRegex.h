#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

namespace re2 {
class RE2;
}

// Leftmost-longest whole matches of a POSIX extended expression, the ones glibc's regexec
// finds in the C.UTF-8 locale, found by RE2 in time linear in the text. The expression is
// rewritten into RE2's syntax with every character set spelled out by code point, so ranges
// go by code point and case folding, classes and newlines follow glibc's rules rather than
// RE2's; ASCII ranges under ignored case keep glibc's reading (between the upper-case ends).
class Re2PosixRegex
{
public:
    // nullptr for what only regexec does (back-references, basic syntax, GNU escapes,
    // collating elements, empty alternatives...) and for an expression RE2 cannot build
    // within its memory bound. The expression must have compiled with regcomp(flags).
    // latin1: the subject is its Latin-1 bytes, else its UTF-8 form.
    static std::unique_ptr<Re2PosixRegex> compile(const QString& pattern, int flags, bool latin1);
    ~Re2PosixRegex();
    Re2PosixRegex(const Re2PosixRegex&) = delete;
    Re2PosixRegex& operator=(const Re2PosixRegex&) = delete;

    // The first match in subject[from, size), which is read as a text of its own (as regexec
    // reads subject + from): "^" matches at from. Inline for runs of a set's bytes, which
    // scans for many short matches ask for once a match.
    bool find(const char* subject, qsizetype size, qsizetype from, qsizetype& start,
              qsizetype& end) const
    {
        return m_runBytes ? nextRun(subject, size, from, start, end)
                          : findByProgram(subject, size, from, start, end);
    }

private:
    Re2PosixRegex() = default;
    // The leftmost run of the set's bytes, and its longest.
    bool nextRun(const char* subject, qsizetype size, qsizetype from, qsizetype& start,
                 qsizetype& end) const
    {
        const std::array<bool, 256>& in = *m_runBytes;
        const char* const stop = subject + size;
        const char* at = subject + from;
        while (at != stop && !in[uchar(*at)])
            ++at;
        if (at == stop)
            return false;
        start = at - subject;
        while (at != stop && in[uchar(*at)])
            ++at;
        end = at - subject;
        return true;
    }
    bool findByProgram(const char* subject, qsizetype size, qsizetype from, qsizetype& start,
                       qsizetype& end) const;
    // Failed starts tried before the attempts may stop.
    static constexpr int kStartsMissedFreely = 16;

    // The bytes whose runs are the matches, for an expression that is one set repeated;
    // otherwise RE2's program.
    std::optional<std::array<bool, 256>> m_runBytes;
    std::unique_ptr<re2::RE2> m_re2;
    // The range of a match's first byte, where trying starts is sound; the counts that decide
    // whether it pays. A regex is used by one scan, on one thread, at a time.
    uchar m_startsFrom = 0;
    uchar m_startsTo = 0;
    mutable bool m_triesStarts = false;
    mutable qint64 m_startsMatched = 0;
    mutable qint64 m_startsMissed = 0;
};
