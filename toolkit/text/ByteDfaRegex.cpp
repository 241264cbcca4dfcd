/*
 * Finds the leftmost match of an extended regular expression, and the longest one there, without
 * backtracking. compile() parses the pattern into a tree and builds two automata from it, one for
 * the expression and one for its reverse. prepare() runs the reversed one over the subject from
 * its end and marks each position where a match can begin; next() then goes to the first mark and
 * runs the forward one to find the end. Deterministic states are made as the text calls for them.
 * Unsupported syntax gives a null pointer, and outgrown limits make prepare() return false or
 * next() give GaveUp.
 */
#include "toolkit/text/ByteDfaRegex.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using ByteSet = ByteDfaRegex::ByteSet;
using NfaState = ByteDfaRegex::NfaState;
using Nfa = ByteDfaRegex::Nfa;

// Room for the automata; an expression or a text that needs more is left to regexec.
constexpr size_t kMaxNfaStates = 20000;
constexpr size_t kMaxDfaStates = 4096;
constexpr int kMaxRepeat = 255;

unsigned char upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The C locale's classes: ASCII only.
std::optional<ByteSet> classSet(const QByteArray& name, bool ignoreCase)
{
    auto range = [](ByteSet& set, int from, int to) {
        for (int c = from; c <= to; ++c)
            set.set(size_t(c));
    };
    ByteSet set;
    // The parser and m_fold turn letters into capitals when case is ignored, so a set holding only
    // a to z would match nothing.
    QByteArray n = name;
    // Case is ignored by reading both classes of letters as letters.
    if (ignoreCase && (n == "upper" || n == "lower"))
        n = "alpha";
    if (n == "alpha" || n == "alnum" || n == "upper")
        range(set, 'A', 'Z');
    if (n == "alpha" || n == "alnum" || n == "lower")
        range(set, 'a', 'z');
    if (n == "digit" || n == "alnum" || n == "xdigit")
        range(set, '0', '9');
    if (n == "xdigit") {
        range(set, 'A', 'F');
        range(set, 'a', 'f');
    }
    if (n == "space")
        range(set, '\t', '\r');
    if (n == "space" || n == "blank")
        set.set(' ');
    if (n == "blank")
        set.set('\t');
    if (n == "punct") {
        range(set, 33, 47);
        range(set, 58, 64);
        range(set, 91, 96);
        range(set, 123, 126);
    }
    if (n == "print")
        range(set, 32, 126);
    if (n == "graph")
        range(set, 33, 126);
    if (n == "cntrl") {
        range(set, 0, 31);
        set.set(127);
    }
    // Tells an unknown name from a known one; otherwise a misspelt class would pass as an empty
    // set.
    static const char* const known[] = {"alpha", "alnum", "upper", "lower", "digit", "xdigit",
                                        "space", "blank", "punct", "print", "graph", "cntrl"};
    for (const char* k : known) {
        if (n == k)
            return set;
    }
    return std::nullopt;
}

// The expression as a tree. A node reads one byte of a set, or joins, or offers choices, or
// repeats its one child.
struct Node
{
    // Links are indices into the node and set vectors, since those grow while the tree is built.
    // set counts for Read only, min and max for Repeat only.
    enum Kind { Read, Concat, Alt, Repeat } kind = Read;
    int set = 0;
    std::vector<int> children;
    int min = 0;
    int max = -1; // -1: no limit
};

// Parses the extended syntax the way glibc reads it with its POSIX extended rules; fails
// (nullopt) on everything outside the plain part.
class Parser
{
public:
    Parser(const QByteArray& pattern, bool ignoreCase, bool newlines, std::vector<ByteSet>& sets,
           std::vector<Node>& nodes)
        : m_p(pattern), m_ignoreCase(ignoreCase), m_newlines(newlines), m_sets(sets), m_nodes(nodes)
    {
    }

    std::optional<int> parse()
    {
        const std::optional<int> root = alternatives();
        // Leftover text means an unmatched ')': "a)" stops at position 1 of 2 and is refused.
        if (!root || m_at != m_p.size())
            return std::nullopt;
        return root;
    }

private:
    bool atEnd() const { return m_at >= m_p.size(); }
    unsigned char peek(qsizetype ahead = 0) const
    {
        // 0 stands for the end; it cannot be a pattern byte, because compile() cuts the pattern at
        // its first NUL.
        return m_at + ahead < m_p.size() ? static_cast<unsigned char>(m_p[m_at + ahead]) : 0;
    }
    unsigned char literal(unsigned char c) const { return m_ignoreCase ? upper(c) : c; }

    int add(Node node)
    {
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size() - 1);
    }
    int addSet(const ByteSet& set)
    {
        m_sets.push_back(set);
        Node node;
        node.set = int(m_sets.size() - 1);
        return add(node);
    }

    std::optional<int> alternatives()
    {
        Node alt;
        alt.kind = Node::Alt;
        for (;;) {
            const std::optional<int> branch = concatenation();
            if (!branch)
                return std::nullopt;
            alt.children.push_back(*branch);
            if (atEnd() || peek() != '|')
                break;
            ++m_at;
        }
        return alt.children.size() == 1 ? alt.children.front() : add(alt);
    }

    std::optional<int> concatenation()
    {
        Node concat;
        concat.kind = Node::Concat;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            const std::optional<int> piece = repetition();
            if (!piece)
                return std::nullopt;
            concat.children.push_back(*piece);
        }
        if (concat.children.empty())
            return std::nullopt;
        return concat.children.size() == 1 ? concat.children.front() : add(concat);
    }

    std::optional<int> repetition()
    {
        std::optional<int> node = atom();
        // Operators in a row nest: "a+?" becomes an optional Repeat around the one for "a+".
        while (node && !atEnd()) {
            int min = 0;
            int max = -1;
            const unsigned char c = peek();
            if (c == '*') {
                ++m_at;
            } else if (c == '+') {
                min = 1;
                ++m_at;
            } else if (c == '?') {
                max = 1;
                ++m_at;
            } else if (c == '{') {
                ++m_at;
                if (!interval(min, max))
                    return std::nullopt;
            } else {
                break;
            }
            Node repeat;
            repeat.kind = Node::Repeat;
            repeat.children = {*node};
            repeat.min = min;
            repeat.max = max;
            node = add(repeat);
        }
        return node;
    }

    std::optional<int> number()
    {
        int value = 0;
        const qsizetype from = m_at;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            // Tested after each digit, so the value cannot overflow: 255 passes, and 256 fails
            // when 25 becomes 256.
            if (value > kMaxRepeat)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == from)
            return std::nullopt;
        return value;
    }

    bool interval(int& min, int& max)
    {
        // Starts just after the brace. "{3}" gives 3 and 3, "{2,}" gives 2 and -1, "{2,5}" gives 2
        // and 5; "{,5}" and "{5,2}" fail.
        const std::optional<int> low = number();
        if (!low)
            return false;
        min = *low;
        max = min;
        if (peek() == ',') {
            ++m_at;
            max = -1;
            if (peek() != '}') {
                const std::optional<int> high = number();
                if (!high || *high < min)
                    return false;
                max = *high;
            }
        }
        if (atEnd() || peek() != '}')
            return false;
        ++m_at;
        return true;
    }

    std::optional<int> atom()
    {
        const unsigned char c = peek();
        ++m_at;
        switch (c) {
        case '(': {
            if (peek() == ')')
                return std::nullopt;
            const std::optional<int> inner = alternatives();
            if (!inner || atEnd() || peek() != ')')
                return std::nullopt;
            ++m_at;
            return inner;
        }
        case '.': {
            ByteSet set;
            set.set();
            set.reset(0); // "." never matches NUL in POSIX syntax
            if (m_newlines)
                set.reset('\n');
            return addSet(set);
        }
        case '[': return bracket();
        case '\\': {
            // Only escaped operators; the rest are GNU operators or undefined.
            if (atEnd() || !std::strchr(".[]\\()*+?{}|^$", peek()) || peek() == 0)
                return std::nullopt;
            ByteSet set;
            set.set(peek());
            ++m_at;
            return addSet(set);
        }
        // Anchors, and repeat operators with nothing before them, make compile() fail.
        case ')':
        case '*':
        case '+':
        case '?':
        case '{':
        case '^':
        case '$': return std::nullopt;
        default: {
            ByteSet set;
            set.set(literal(c));
            return addSet(set);
        }
        }
    }

    std::optional<int> bracket()
    {
        ByteSet set;
        const bool negated = peek() == '^';
        if (negated)
            ++m_at;
        // A ']' in first place is an ordinary byte: "[]a]" reads ']' or 'a'.
        bool first = true;
        for (;;) {
            if (atEnd())
                return std::nullopt;
            const unsigned char c = peek();
            if (c == ']' && !first) {
                ++m_at;
                break;
            }
            if (c == '[' && (peek(1) == '=' || peek(1) == '.'))
                return std::nullopt;
            if (c == '[' && peek(1) == ':') {
                // In "[[:digit:]]" m_at is 1, close is 8, the name is the 5 bytes from 3, and
                // reading goes on at 10.
                const qsizetype close = m_p.indexOf(":]", m_at + 2);
                if (close < 0)
                    return std::nullopt;
                const std::optional<ByteSet> named =
                    classSet(m_p.mid(m_at + 2, close - m_at - 2), m_ignoreCase);
                if (!named)
                    return std::nullopt;
                set |= *named;
                m_at = close + 2;
                if (peek() == '-' && peek(1) != ']')
                    return std::nullopt;
                first = false;
                continue;
            }
            if (c == '-' && !first && peek(1) != ']')
                return std::nullopt;
            ++m_at;
            // A range, such as "a-f"; m_at is on the '-'. Both ends are folded, so with case
            // ignored this sets 'A' to 'F'. Ends beyond ASCII are refused, and so is a '-' right
            // after the range, as in "[a-c-e]".
            if (peek() == '-' && m_at + 1 < m_p.size() && peek(1) != ']') {
                const unsigned char last = peek(1);
                if (last == '[' || c >= 0x80 || last >= 0x80)
                    return std::nullopt;
                const unsigned char from = literal(c);
                const unsigned char to = literal(last);
                if (from > to)
                    return std::nullopt;
                for (int b = from; b <= to; ++b)
                    set.set(size_t(b));
                m_at += 2;
                if (peek() == '-' && peek(1) != ']')
                    return std::nullopt;
            } else {
                set.set(literal(c));
            }
            first = false;
        }
        // With case ignored, "[^a]" clears only 'A'. The set still holds 'a', which does no harm:
        // folded text never brings that byte.
        if (negated) {
            set.flip();
            if (m_newlines)
                set.reset('\n');
        }
        return addSet(set);
    }

    const QByteArray& m_p;
    qsizetype m_at = 0;
    bool m_ignoreCase;
    bool m_newlines;
    std::vector<ByteSet>& m_sets;
    std::vector<Node>& m_nodes;
};

// Thompson's construction, built from the end: each node gets the state that follows it and
// gives back its entry. With reversed, joined nodes are read last to first, which gives the
// automaton of the reversed expression.
class NfaBuilder
{
public:
    NfaBuilder(const std::vector<Node>& nodes, bool reversed, Nfa& nfa)
        : m_nodes(nodes), m_reversed(reversed), m_nfa(nfa)
    {
    }

    bool build(int root)
    {
        NfaState accept;
        accept.kind = NfaState::Accept;
        const int end = add(accept);
        m_nfa.start = node(root, end);
        return m_nfa.states.size() <= kMaxNfaStates;
    }

private:
    int add(const NfaState& state)
    {
        m_nfa.states.push_back(state);
        return int(m_nfa.states.size() - 1);
    }
    int split(int out, int out2)
    {
        NfaState state;
        state.kind = NfaState::Split;
        state.out = out;
        state.out2 = out2;
        return add(state);
    }

    int node(int index, int next)
    {
        // Stops the growth at the limit: "((a{255}){255}){255}" would ask for over 16 million
        // states. The half-built automaton is not used, since build() then returns false.
        if (m_nfa.states.size() > kMaxNfaStates)
            return next;
        const Node& n = m_nodes[size_t(index)];
        switch (n.kind) {
        case Node::Read: {
            NfaState state;
            state.set = n.set;
            state.out = next;
            return add(state);
        }
        // For "ab" the forward order makes 'b' first and then an 'a' that leads to it; the
        // reversed order makes 'a' first, so that 'b' is read before it.
        case Node::Concat: {
            int entry = next;
            if (m_reversed) {
                for (int child : n.children)
                    entry = node(child, entry);
            } else {
                for (auto child = n.children.rbegin(); child != n.children.rend(); ++child)
                    entry = node(*child, entry);
            }
            return entry;
        }
        case Node::Alt: {
            int entry = node(n.children.back(), next);
            for (auto child = n.children.rbegin() + 1; child != n.children.rend(); ++child)
                entry = split(node(*child, next), entry);
            return entry;
        }
        case Node::Repeat: {
            const int child = n.children.front();
            int entry = next;
            if (n.max < 0) {
                // The split is made before the body because the body has to lead back to it; its
                // way into the body is filled in afterwards. It is reached again by index, as the
                // states may have moved while the vector grew.
                const int loop = split(-1, next);
                const int body = node(child, loop);
                m_nfa.states[size_t(loop)].out = body;
                entry = loop;
            } else {
                // Optional copies nest, each able to leave for next: "a{2,4}" gives two of them
                // here and two required copies below, so 4 copies of 'a' in all.
                for (int i = n.min; i < n.max; ++i)
                    entry = split(node(child, entry), next);
            }
            for (int i = 0; i < n.min; ++i)
                entry = node(child, entry);
            return entry;
        }
        }
        return next;
    }

    const std::vector<Node>& m_nodes;
    bool m_reversed;
    Nfa& m_nfa;
};

} // namespace

size_t ByteDfaRegex::Dfa::KeyHash::operator()(const std::vector<int>& key) const
{
    size_t hash = key.size();
    for (int v : key)
        hash = hash * 1000003u ^ size_t(v);
    return hash;
}

ByteDfaRegex::Dfa::Dfa(const Nfa& nfa, const std::vector<ByteSet>& sets, bool unanchored)
    : m_nfa(nfa), m_sets(sets), m_unanchored(unanchored), m_seen(nfa.states.size(), 0)
{
    std::vector<int> none;
    intern(none); // the dead state, Dead
    std::vector<int> seeds{nfa.start};
    m_start = intern(seeds);
}

// The state of the subset reached from the seeds without reading: its reading states in
// order, with -1 in front when it accepts.
int ByteDfaRegex::Dfa::intern(std::vector<int>& seeds)
{
    ++m_mark;
    std::vector<int> key;
    bool accepts = false;
    m_stack.assign(seeds.rbegin(), seeds.rend());
    while (!m_stack.empty()) {
        const int s = m_stack.back();
        m_stack.pop_back();
        // Empty loops, as in "(a*)*", come back to the same state; the mark ends them.
        if (s < 0 || m_seen[size_t(s)] == m_mark)
            continue;
        m_seen[size_t(s)] = m_mark;
        const NfaState& state = m_nfa.states[size_t(s)];
        if (state.kind == NfaState::Read) {
            key.push_back(s);
        } else if (state.kind == NfaState::Accept) {
            accepts = true;
        } else {
            m_stack.push_back(state.out2);
            m_stack.push_back(state.out);
        }
    }
    // Sorted, so that one subset gets one number whatever order it was reached in.
    std::sort(key.begin(), key.end());
    // Keeps an accepting subset apart from one with the same reading states that does not accept.
    if (accepts)
        key.insert(key.begin(), -1);
    const auto found = m_ids.find(key);
    if (found != m_ids.end())
        return found->second;
    // The limit stops new subsets only; known ones are still found above. Callers take -1 as
    // having no room.
    if (m_members.size() >= kMaxDfaStates)
        return -1;
    // The number indexes m_accepting, m_members and a row of 256 entries in m_table, so all three
    // grow together. -1 marks an entry not yet computed. The key is copied into the map before it
    // is moved.
    const int id = int(m_members.size());
    m_ids.emplace(key, id);
    m_accepting.push_back(accepts ? 1 : 0);
    m_members.push_back(std::move(key));
    m_table.resize(m_members.size() * 256, -1);
    return id;
}

int ByteDfaRegex::Dfa::compute(int state, unsigned char byte)
{
    // Fills in one table entry: follows the byte from each reading state of the subset and interns
    // where they lead. No seeds give the dead state.
    std::vector<int> seeds;
    for (int s : m_members[size_t(state)]) {
        if (s < 0)
            continue;
        const NfaState& read = m_nfa.states[size_t(s)];
        if (m_sets[size_t(read.set)].test(byte))
            seeds.push_back(read.out);
    }
    // Starting again at each byte lets a match begin anywhere, so this automaton accepts whenever
    // some match ends at the current place.
    if (m_unanchored)
        seeds.push_back(m_nfa.start);
    // intern() can resize the table, so the entry is addressed only afterwards.
    const int next = intern(seeds);
    if (next >= 0)
        m_table[size_t(state) * 256 + byte] = next;
    return next;
}

std::unique_ptr<ByteDfaRegex> ByteDfaRegex::compile(const QByteArray& pattern, bool ignoreCase,
                                                    bool newlines)
{
    std::unique_ptr<ByteDfaRegex> regex(new ByteDfaRegex);
    std::vector<Node> nodes;
    // The expression ends at a NUL, as a C string does.
    const QByteArray text = pattern.left(qsizetype(std::strlen(pattern.constData())));
    Parser parser(text, ignoreCase, newlines, regex->m_sets, nodes);
    const std::optional<int> root = parser.parse();
    if (!root)
        return nullptr;
    if (!NfaBuilder(nodes, false, regex->m_forward).build(*root)
        || !NfaBuilder(nodes, true, regex->m_backward).build(*root))
        return nullptr;
    // This table folds the subject's bytes; the parser has folded the pattern's literals, so both
    // sides meet as capitals when case is ignored.
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        regex->m_fold[c] = ignoreCase ? upper(byte) : byte;
    }
    return regex;
}

ByteDfaRegex::~ByteDfaRegex() = default;

// Walks the subject once from its end with the reversed automaton. It accepts after reading a
// position when some match begins there: for "ab" in "xab" it reads 'b', then 'a' at 1, and marks
// 1. False means the automaton outgrew its limit. Both automata are made anew, so each subject
// starts with all the room.
template <typename Unit>
bool ByteDfaRegex::prepareUnits(const Unit* subject, qsizetype size)
{
    m_size = size;
    m_forwardDfa = std::make_unique<Dfa>(m_forward, m_sets, false);
    m_backwardDfa = std::make_unique<Dfa>(m_backward, m_sets, true);
    // There are size + 1 positions, as an empty match can begin at the end: for size 64, position
    // 64 is bit 0 of the second word.
    m_canStart.assign(size_t(size / 64 + 1), 0);
    Dfa& dfa = *m_backwardDfa;
    int state = dfa.start();
    auto mark = [this](qsizetype at) {
        m_canStart[size_t(at / 64)] |= std::uint64_t(1) << (at % 64);
    };
    if (dfa.accepting(state))
        mark(size);
    for (qsizetype at = size - 1; at >= 0; --at) {
        state = dfa.step(state, foldedByte(subject[at]));
        if (state < 0)
            return false;
        if (dfa.accepting(state))
            mark(at);
    }
    return true;
}

bool ByteDfaRegex::prepare(const char* subject, qsizetype size)
{
    // Only the pointer is kept: the subject has to stay alive and unchanged while next() is used.
    // Setting one pointer and clearing the other tells next() which unit type to read.
    m_bytes = subject;
    m_units = nullptr;
    return prepareUnits(subject, size);
}

bool ByteDfaRegex::prepare(const char16_t* subject, qsizetype size)
{
    m_bytes = nullptr;
    m_units = subject;
    return prepareUnits(subject, size);
}

// Keeps no place between calls. After an empty match, where start equals end, the caller has to
// pass a larger from or gets the same match again.
ByteDfaRegex::Outcome ByteDfaRegex::next(qsizetype from, qsizetype& start, qsizetype& end)
{
    return m_units ? nextUnits(m_units, from, start, end) : nextUnits(m_bytes, from, start, end);
}

template <typename Unit>
ByteDfaRegex::Outcome ByteDfaRegex::nextUnits(const Unit* subject, qsizetype from, qsizetype& start,
                                              qsizetype& end)
{
    if (from > m_size)
        return Outcome::NoMatch;
    // The first marked position at or after from.
    size_t word = size_t(from / 64);
    // Clears the marks before from: for 70 that is bits 0 to 5 of the second word. A mark at 70 is
    // then bit 6, and 64 + 6 gives it back below.
    std::uint64_t bits = m_canStart[word] & (~std::uint64_t(0) << (from % 64));
    while (bits == 0) {
        if (++word >= m_canStart.size())
            return Outcome::NoMatch;
        bits = m_canStart[word];
    }
    const qsizetype at = qsizetype(word * 64) + qsizetype(__builtin_ctzll(bits));
    if (at > m_size)
        return Outcome::NoMatch;
    Dfa& dfa = *m_forwardDfa;
    int state = dfa.start();
    // The scan goes on past the first accepting state to get the longest match: for "a|ab" in
    // "abc" last is 1, then 2, and 'c' leads to the dead state, so the match is 0 to 2.
    qsizetype last = dfa.accepting(state) ? at : -1;
    for (qsizetype i = at; i < m_size; ++i) {
        state = dfa.step(state, foldedByte(subject[i]));
        if (state < 0)
            return Outcome::GaveUp;
        if (state == Dfa::Dead)
            break;
        if (dfa.accepting(state))
            last = i + 1;
    }
    if (last < 0)
        return Outcome::GaveUp; // cannot happen: the mark says a match begins here
    start = at;
    end = last;
    return Outcome::Match;
}
