#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <bitset>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Leftmost-longest matching of a POSIX extended expression over bytes in the C locale, giving
// the whole matches glibc's regexec gives, for expressions made only of characters, ".",
// bracket lists, groups, alternatives and repetitions. glibc restarts its automaton at every
// position that might begin a match, which on a large page costs more than the rest of a
// chain; here the text is read once from its end to mark where matches begin, and each match
// is then read once forward.
class ByteDfaRegex
{
public:
    enum class Outcome { Match, NoMatch, GaveUp };

    // nullptr for an expression that uses anything else (anchors, back-references, escaped
    // letters or digits, word boundaries, collating elements, empty alternatives...), for
    // which callers use regexec. The expression must have compiled with regcomp.
    static std::unique_ptr<ByteDfaRegex> compile(const QByteArray& pattern, bool ignoreCase,
                                                 bool newlines);

    // A 16-bit unit from 0x100 up is read as this byte (regexec sees the same).
    static constexpr unsigned char SubstituteByte = 0x1A;

    // Reads the subject once from its end; required before next(). False when the
    // automaton outgrew its room: the caller then matches with regexec. The subject stays
    // where it is and is read again by next().
    bool prepare(const char* subject, qsizetype size);
    bool prepare(const char16_t* subject, qsizetype size);
    // The leftmost-longest match in [from, size) of the prepared subject. GaveUp as above.
    Outcome next(qsizetype from, qsizetype& start, qsizetype& end);

    ~ByteDfaRegex();
    ByteDfaRegex(const ByteDfaRegex&) = delete;
    ByteDfaRegex& operator=(const ByteDfaRegex&) = delete;

    using ByteSet = std::bitset<256>;
    // One state of a Thompson automaton: reads one byte of its set, or splits, or accepts.
    struct NfaState
    {
        enum Kind { Read, Split, Accept } kind = Read;
        int set = 0;
        int out = -1;
        int out2 = -1;
    };
    struct Nfa
    {
        std::vector<NfaState> states;
        int start = -1;
    };

    // Subsets of an automaton's states, made as the text needs them.
    class Dfa
    {
    public:
        // unanchored: a match may begin before every byte read.
        Dfa(const Nfa& nfa, const std::vector<ByteSet>& sets, bool unanchored);
        int start() const { return m_start; }
        bool accepting(int state) const { return m_accepting[size_t(state)] != 0; }
        static constexpr int Dead = 0;
        // -1 when there is no more room.
        int step(int state, unsigned char byte)
        {
            const int known = m_table[size_t(state) * 256 + byte];
            return known >= 0 ? known : compute(state, byte);
        }

    private:
        int compute(int state, unsigned char byte);
        int intern(std::vector<int>& seeds);
        struct KeyHash
        {
            size_t operator()(const std::vector<int>& key) const;
        };

        const Nfa& m_nfa;
        const std::vector<ByteSet>& m_sets;
        bool m_unanchored;
        int m_start = 0;
        std::vector<std::vector<int>> m_members;
        std::vector<std::uint8_t> m_accepting;
        std::vector<int> m_table;
        std::unordered_map<std::vector<int>, int, KeyHash> m_ids;
        std::vector<int> m_stack;
        std::vector<int> m_seen;
        int m_mark = 0;
    };

private:
    ByteDfaRegex() = default;
    template <typename Unit>
    bool prepareUnits(const Unit* subject, qsizetype size);
    template <typename Unit>
    Outcome nextUnits(const Unit* subject, qsizetype from, qsizetype& start, qsizetype& end);
    unsigned char foldedByte(char c) const { return m_fold[static_cast<unsigned char>(c)]; }
    unsigned char foldedByte(char16_t c) const { return m_fold[c < 0x100 ? c : SubstituteByte]; }

    std::vector<ByteSet> m_sets;
    Nfa m_forward;
    Nfa m_backward;
    unsigned char m_fold[256] = {};
    std::unique_ptr<Dfa> m_forwardDfa;
    std::unique_ptr<Dfa> m_backwardDfa;
    const char* m_bytes = nullptr;
    const char16_t* m_units = nullptr;
    qsizetype m_size = 0;
    std::vector<std::uint64_t> m_canStart; // one bit per position, the end included
};
