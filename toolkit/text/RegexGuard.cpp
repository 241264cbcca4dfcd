/*
 * Judges how costly a POSIX regular expression may be, and runs regcomp and regexec in a child
 * process under time and memory bounds. A recursive reader turns the pattern into a Shape;
 * refusal() rejects from it outright, while needsBound() and needsCompileBound() tell whether
 * matching or compiling calls for the child. boundedScan() and compilesInTime() share
 * runBounded(), which forks, gathers what the child writes to a pipe, and kills it past a limit. A
 * returned text is the reason for refusing or stopping; an empty optional means neither happened.
 * The time limit is shared by the whole process.
 */
#include "toolkit/text/RegexGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature; both end in the
// one macro that limitChild() tests.
#define QUILL_REGEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_REGEX_ASAN 1
#endif
#endif

namespace RegexGuard {

namespace {

// regcomp writes out counted repetitions; past this many positions its automaton takes
// seconds and gigabytes to build and run.
constexpr qint64 kMaxExpandedSize = 20000;
// Far above any limit, so sums and products stay exact enough without overflowing.
constexpr qint64 kSizeCap = qint64(1) << 40;

qint64 capped(qint64 value)
{
    return std::min(value, kSizeCap);
}

// What one stretch of the expression passes up to the stretch around it. Findings about the whole
// expression go straight into m_shape instead, so they survive however deep the reader was when it
// met them.
struct Part
{
    qint64 size = 0;
    bool backReference = false;
    bool repeatedGroup = false; // holds a group that is repeated, or is one
    bool group = false;
};

// Reads the expression as glibc's POSIX extended or basic syntax (with the GNU operators)
// far enough to see its groups, back-references and repetitions; what it cannot read is
// taken as literal text, which only makes the reading more cautious.
class ShapeReader
{
public:
    ShapeReader(const QByteArray& pattern, bool extended) : m_p(pattern), m_extended(extended) { }

    // Each pass reads up to the end or to a closing parenthesis without a partner, which is
    // stepped over so that the loop moves on: "a)b" in extended syntax gives 1 + 1 = 2.
    Shape read()
    {
        Part whole;
        while (!atEnd()) {
            const Part part = alternatives();
            whole.size = capped(whole.size + part.size);
            if (!atEnd())
                ++m_at; // a closing parenthesis that opens nothing
        }
        m_shape.expandedSize = whole.size;
        return m_shape;
    }

private:
    bool atEnd() const { return m_at >= m_p.size(); }
    char peek(qsizetype ahead = 0) const
    {
        // Past the end this yields a null character, which matches no operator, so callers may
        // look ahead without testing the length first.
        return m_at + ahead < m_p.size() ? m_p[m_at + ahead] : '\0';
    }
    bool atAlternation() const
    {
        return m_extended ? peek() == '|' : peek() == '\\' && peek(1) == '|';
    }
    bool atClose() const { return m_extended ? peek() == ')' : peek() == '\\' && peek(1) == ')'; }

    // Branches are added up, not compared, because the automaton holds the positions of all of
    // them: "abc|de" counts 5. An empty branch adds 0.
    Part alternatives()
    {
        Part all;
        for (;;) {
            const Part one = concatenation();
            all.size = capped(all.size + one.size);
            all.backReference = all.backReference || one.backReference;
            all.repeatedGroup = all.repeatedGroup || one.repeatedGroup;
            if (!atAlternation())
                return all;
            m_at += m_extended ? 1 : 2;
        }
    }

    Part concatenation()
    {
        Part all;
        // Stops in front of "|" or a closing parenthesis without taking it; alternatives() takes
        // the first, group() or read() the second.
        while (!atEnd() && !atAlternation() && !atClose()) {
            const Part one = repetition();
            all.size = capped(all.size + one.size);
            all.backReference = all.backReference || one.backReference;
            all.repeatedGroup = all.repeatedGroup || one.repeatedGroup;
        }
        return all;
    }

    // The repetition operator at the reading position: its largest count (-1 for none), and
    // how many characters it takes.
    bool repetitionOperator(qint64& largest, qsizetype& length) const
    {
        const char c = peek();
        if (m_extended && (c == '*' || c == '+' || c == '?')) {
            // An unbounded operator counts as two copies and "?" as one, so stacking them grows
            // the size: "((a*)*)*" comes to 2 * 2 * 2 = 8.
            largest = c == '?' ? 1 : 2;
            length = 1;
            return true;
        }
        if (!m_extended && c == '*') {
            largest = 2;
            length = 1;
            return true;
        }
        if (!m_extended && c == '\\' && (peek(1) == '+' || peek(1) == '?')) {
            largest = peek(1) == '?' ? 1 : 2;
            length = 2;
            return true;
        }
        const bool braced = m_extended ? c == '{' : c == '\\' && peek(1) == '{';
        if (!braced)
            return false;
        // Reads ahead on a copy of the position. If the braces turn out not to form an interval,
        // false leaves m_at where it was and the brace is then read as an ordinary atom.
        qsizetype at = m_at + (m_extended ? 1 : 2);
        qint64 low = 0;
        qint64 high = -1;
        bool digits = false;
        while (at < m_p.size() && m_p[at] >= '0' && m_p[at] <= '9') {
            // Capped at every digit, so a long run of digits cannot overflow: the cap times ten
            // still fits in 64 bits.
            low = capped(low * 10 + (m_p[at++] - '0'));
            digits = true;
        }
        // "{3}" keeps high equal to low and counts 3; "{2,5}" counts 5; "{2,}" leaves high at -1
        // and counts 2 + 1 = 3; "{,5}" passes without a lower count and gives 5. "{0}" is counted
        // as 1, so the repeated part never vanishes from the size.
        high = low;
        if (at < m_p.size() && m_p[at] == ',') {
            ++at;
            high = -1;
            if (at < m_p.size() && m_p[at] >= '0' && m_p[at] <= '9') {
                high = 0;
                while (at < m_p.size() && m_p[at] >= '0' && m_p[at] <= '9')
                    high = capped(high * 10 + (m_p[at++] - '0'));
            }
        } else if (!digits) {
            return false;
        }
        if (!m_extended) {
            if (at >= m_p.size() || m_p[at] != '\\')
                return false;
            ++at;
        }
        if (at >= m_p.size() || m_p[at] != '}')
            return false;
        // An open interval is written out as its lower count and a star.
        largest = high < 0 ? low + 1 : std::max<qint64>(high, 1);
        length = at + 1 - m_at;
        return true;
    }

    // Sizes multiply from the inside out: in "(ab{3}){4}" the b counts 3, the group 1 + 3 = 4 and
    // the whole 16. Three nested "{100}" reach 1,000,000, which refusal() turns down.
    Part repetition()
    {
        Part part = atom();
        qint64 largest = 0;
        qsizetype length = 0;
        int operators = 0;
        while (!atEnd() && repetitionOperator(largest, length)) {
            m_at += length;
            if (++operators > 1)
                m_shape.stackedRepetition = true;
            // The flag comes up through groups as well, so "(a)(\1)*" is caught although the star
            // follows a parenthesis, not the reference itself.
            if (part.backReference)
                m_shape.repeatedBackReference = true;
            // Tested before repeatedGroup is updated below, so a group's first repetition does not
            // count as nested: "(a)*" sets no flag here, "((a)*)*" does at the outer star, and so
            // does "(a)**" at the second one.
            if (part.repeatedGroup)
                m_shape.nestedRepeatedGroup = true;
            part.size = capped(part.size * largest);
            part.repeatedGroup = part.repeatedGroup || part.group;
        }
        return part;
    }

    // A star that repeats nothing (at the start in basic syntax) is read as a literal.
    Part atom()
    {
        Part part;
        part.size = 1;
        const char c = peek();
        if (m_extended && c == '(') {
            ++m_at;
            return group();
        }
        if (c == '\\') {
            const char next = peek(1);
            // A backslash at the very end has no partner; the step is then one, which keeps m_at
            // from passing the end.
            m_at += std::min<qsizetype>(2, m_p.size() - m_at);
            if (!m_extended && next == '(')
                return group();
            if (next >= '1' && next <= '9') {
                part.backReference = true;
                m_shape.backReference = true;
            }
            return part;
        }
        // A whole bracket expression is one position, whatever number of characters it lists.
        if (c == '[') {
            skipBracket();
            return part;
        }
        // Anchors consume no text and add nothing to the size.
        if (c == '^' || c == '$')
            part.size = 0;
        ++m_at;
        return part;
    }

    // The caller has already stepped over the opening parenthesis. The group keeps the size and
    // flags of its contents and adds only its own mark; one left unclosed simply ends with the
    // expression.
    Part group()
    {
        Part part = alternatives();
        if (atClose())
            m_at += m_extended ? 1 : 2;
        part.group = true;
        return part;
    }

    // A "]" directly after "[" or "[^" is a member, not the end, as in "[]a]". Named elements such
    // as "[:alpha:]" are jumped over whole, so their own "]" does not end the set; without a
    // matching close, their "[" is an ordinary member.
    void skipBracket()
    {
        ++m_at; // [
        if (peek() == '^')
            ++m_at;
        if (peek() == ']')
            ++m_at;
        while (!atEnd() && peek() != ']') {
            if (peek() == '[' && (peek(1) == ':' || peek(1) == '=' || peek(1) == '.')) {
                const char kind = peek(1);
                const qsizetype close = m_p.indexOf(QByteArray{kind, ']'}, m_at + 2);
                if (close >= 0) {
                    m_at = close + 2;
                    continue;
                }
            }
            ++m_at;
        }
        if (!atEnd())
            ++m_at; // ]
    }

    // A reference, so the pattern must outlive the reader; shapeOf() holds it in a local until
    // read() has returned.
    const QByteArray& m_p;
    const bool m_extended;
    qsizetype m_at = 0;
    Shape m_shape;
};

// In milliseconds. Atomic because setTimeLimit() may be called while another thread is running a
// scan.
std::atomic<qint64> g_timeLimitMs{10000};

enum ChildExit { ChildDone = 0, ChildFailed = 3 };

// Resident bytes of a process, from its statm.
qint64 residentBytes(pid_t pid)
{
    // The second number in statm is the resident size, in pages. -1 stands for a process that
    // could not be read.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    FILE* statm = std::fopen(path, "r");
    if (!statm)
        return -1;
    long long pages = 0;
    long long resident = 0;
    const bool ok = std::fscanf(statm, "%lld %lld", &pages, &resident) == 2;
    std::fclose(statm);
    return ok ? qint64(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// A pipe may take only part of a large block and a signal may interrupt the call, so writing goes
// on until everything is out. False means the answer is incomplete and the child must not report
// success.
bool writeAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= size_t(written);
    }
    return true;
}

// The child's own limits, a backstop to the parent's watch.
void limitChild()
{
    // Whole seconds of processor time, set above the parent's limit so that the parent normally
    // stops the child first: 10000 ms gives 12 and 14. Passing the lower one raises SIGXCPU, which
    // runBounded() reports as taking too long.
    const rlimit cpu{rlim_t(g_timeLimitMs.load() / 1000 + 2),
                     rlim_t(g_timeLimitMs.load() / 1000 + 4)};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef QUILL_REGEX_ASAN
    // The sanitizer reserves terabytes of address space at start: there the parent's watch
    // of the resident size is the only bound.
    long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages > 0) {
        // The fork starts with the parent's whole address space, so the allowance is added to the
        // present size; a fixed limit could already be exceeded before any work is done.
        const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + kMemoryLimitBytes);
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
    }
#endif
}

// Writes one record of subMatches entries for each match, in order. subMatches must be at least 1,
// since entry 0, the whole match, steers the loop.
void scanInChild(int fd, const regex_t& regex, const char* subject, qsizetype size,
                 size_t subMatches)
{
    limitChild();
    std::vector<regmatch_t> matches(subMatches);
    qsizetype offset = 0;
    // The end itself is still tried, because an expression may match the empty text there.
    while (offset <= size) {
        matches[0].rm_so = 0;
        matches[0].rm_eo = regoff_t(size - offset);
        const int status =
            regexec(&regex, subject + offset, subMatches, matches.data(), REG_STARTEND);
        if (status == REG_NOMATCH)
            break;
        if (status != 0)
            _exit(ChildFailed);
        // Each search reads the rest as a text of its own, so its positions count from offset: a
        // match at 1 to 3 found from offset 4 becomes 5 to 7. A group that took no part has -1 and
        // must stay so.
        for (regmatch_t& m : matches) {
            if (m.rm_so >= 0) {
                m.rm_so += regoff_t(offset);
                m.rm_eo += regoff_t(offset);
            }
        }
        if (!writeAll(fd, matches.data(), matches.size() * sizeof(regmatch_t)))
            _exit(ChildFailed);
        // An empty match is sent like the others, then ends the scan: going on from its end might
        // find the same place again forever.
        if (matches[0].rm_so == matches[0].rm_eo)
            break;
        offset = matches[0].rm_eo;
    }
}

} // namespace

Shape shapeOf(const QByteArray& pattern, bool extended)
{
    // regcomp reads the expression as a C string.
    const qsizetype nul = pattern.indexOf('\0');
    // Cut at the first null character, so that the shape describes the same text regcomp will
    // compile.
    const QByteArray expression = nul < 0 ? pattern : pattern.left(nul);
    return ShapeReader(expression, extended).read();
}

std::optional<QString> refusal(const Shape& shape)
{
    if (shape.repeatedBackReference)
        return QStringLiteral("Back reference under a repetition is not supported");
    // A size of exactly 20000 is still accepted.
    if (shape.expandedSize > kMaxExpandedSize)
        return QStringLiteral("Regular expression too big");
    return std::nullopt;
}

bool needsBound(const Shape& shape, size_t subMatches)
{
    // subMatches counts the whole match too, so above 1 means that groups are wanted; nested
    // repeated groups call for the child only then, back-references regardless.
    return shape.backReference || (shape.nestedRepeatedGroup && subMatches > 1);
}

std::chrono::milliseconds timeLimit()
{
    return std::chrono::milliseconds(g_timeLimitMs.load());
}

void setTimeLimit(std::chrono::milliseconds limit)
{
    g_timeLimitMs.store(limit.count());
}

namespace {

// Runs work in a child process, which writes its answer to the descriptor it is given and
// ends with ChildDone; the answer, or why the child was stopped or failed.
std::optional<QString> runBounded(const QString& what, const std::function<void(int)>& work,
                                  std::vector<char>& bytes)
{
    bytes.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe for the matcher");
    // Taken before the fork, because the child may share the parent's resident pages; only growth
    // beyond this figure is held against it.
    const qint64 baseResident = residentBytes(getpid());
    // The fork copies stdio's buffers, so pending output is written first and cannot come out
    // twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return QStringLiteral("no process for the matcher");
    }
    if (child == 0) {
        close(fds[0]);
        limitChild();
        work(fds[1]);
        _exit(ChildDone); // nothing of the parent's is torn down or reported here
    }
    // The end of the answer shows as a read of 0 bytes, which comes only once every writing end is
    // closed, the parent's included.
    close(fds[1]);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeLimit();
    const QString tooLong = QStringLiteral("%1 took longer than %2 seconds")
                                .arg(what)
                                .arg(double(timeLimit().count()) / 1000.0);
    std::optional<QString> stopped;
    char buffer[65536];
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        // Waits at most 20 ms, so the clock and the memory are checked even while the child writes
        // nothing. They are also checked after each read, so steady output does not postpone them.
        const int ready = poll(&wait, 1, 20);
        if (ready > 0) {
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
            else if (errno != EINTR && errno != EAGAIN)
                break;
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (Clock::now() > deadline) {
            stopped = tooLong;
            break;
        }
        // If the child's size cannot be read, -1 keeps the difference below the limit; if the
        // parent's could not, the check is skipped.
        const qint64 resident = residentBytes(child);
        if (baseResident >= 0 && resident - baseResident > kMemoryLimitBytes) {
            stopped =
                QStringLiteral("%1 needed more than %2 MB").arg(what).arg(kMemoryLimitBytes >> 20);
            break;
        }
    }
    // Closed before waiting, so a child still writing after a failed read gets an error or SIGPIPE
    // rather than blocking on a full pipe while the parent waits for it.
    close(fds[0]);
    if (stopped)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (stopped)
        return stopped;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return tooLong;
    // Covers both ChildFailed and death by a signal, such as a crash.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != ChildDone)
        return QStringLiteral("%1 failed or ran out of memory").arg(what);
    return std::nullopt;
}

} // namespace

std::optional<QString> boundedScan(const regex_t& regex, const char* subject, qsizetype size,
                                   size_t subMatches, std::vector<regmatch_t>& out)
{
    // Cleared first, so out stays empty whenever a reason is returned.
    out.clear();
    std::vector<char> bytes;
    if (std::optional<QString> stopped = runBounded(
            QStringLiteral("matching"),
            [&](int fd) { scanInChild(fd, regex, subject, size, subMatches); }, bytes))
        return stopped;
    const size_t record = subMatches * sizeof(regmatch_t);
    if (bytes.size() % record != 0)
        return QStringLiteral("matching failed or ran out of memory");
    // The records lie flat, one match after another: with subMatches 3, group g of match k is at 3
    // * k + g. Parent and child are the same program, so the bytes can be copied back unchanged.
    out.resize(bytes.size() / sizeof(regmatch_t));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(out.data()));
    return std::nullopt;
}

bool needsCompileBound(const Shape& shape)
{
    return shape.nestedRepeatedGroup || shape.stackedRepetition;
}

// Tells whether regcomp comes to an end within the bounds, not whether the expression is valid: a
// syntax error also ends the child normally and gives an empty optional.
std::optional<QString> compilesInTime(const QByteArray& pattern, int flags)
{
    // Asked once for each expression: a document runs the same ones on every item.
    static std::mutex guard;
    static std::map<std::pair<QByteArray, int>, std::optional<QString>> known;
    // The flags belong to the key, since the same text can compile differently under others.
    const auto key = std::make_pair(pattern, flags);
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto it = known.find(key);
        if (it != known.end())
            return it->second;
    }
    std::vector<char> bytes;
    const std::optional<QString> stopped = runBounded(
        QStringLiteral("compiling"),
        [&](int) {
            regex_t regex;
            if (regcomp(&regex, pattern.constData(), flags) == 0)
                regfree(&regex);
        },
        bytes);
    // The lock is not held while the child runs, so other expressions need not wait for it. Two
    // threads may therefore test the same new one; emplace keeps the first answer stored.
    const std::lock_guard<std::mutex> lock(guard);
    known.emplace(key, stopped);
    return stopped;
}

} // namespace RegexGuard
