/*
 * Picks the highest-scoring sentences of a text and joins them with spaces. splitSentences cuts
 * the text and lists each sentence's lower-case words; summarize counts the words over the whole
 * text, scores each sentence from those counts, and sorts indices rather than the sentences, so
 * that the text order can be restored.
 */
#include "toolkit/text/Summarizer.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct Sentence
{
    QString text;
    QStringList words;
    double score = 0.0;
    qsizetype index = 0;
};

// A mark ends a sentence only before white space or at the end of the text, so "3.5" is not cut. A
// blank line also ends one, which separates headings without a full stop.
bool endsSentence(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'\n' && i + 1 < text.size() && text.at(i + 1) == u'\n')
        return true;
    if (c != u'.' && c != u'!' && c != u'?')
        return false;
    return i + 1 >= text.size() || text.at(i + 1).isSpace();
}

QList<Sentence> splitSentences(const QString& text)
{
    QList<Sentence> sentences;
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        const QString piece = text.mid(start, end - start).simplified();
        // Moved on before the early returns, so a dropped piece is not read again with the next
        // one.
        start = end;
        if (piece.isEmpty())
            return;
        Sentence s;
        s.text = piece;
        QString word;
        for (const QChar c : piece) {
            if (c.isLetterOrNumber()) {
                word.append(c.toLower());
            } else if (!word.isEmpty()) {
                s.words.append(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            s.words.append(word);
        // Pieces without a letter or digit are dropped; summarize divides by the word count and
        // relies on this.
        if (s.words.isEmpty())
            return;
        s.index = sentences.size();
        sentences.append(s);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (endsSentence(text, i))
            take(i + 1);
    }
    take(text.size());
    return sentences;
}

} // namespace

QString Summarizer::summarize(const QString& text, int count)
{
    if (count <= 0 || text.isEmpty())
        return QString();
    QList<Sentence> sentences = splitSentences(text);
    if (sentences.isEmpty())
        return QString();

    // Short words carry little meaning in any language; they do not count.
    QHash<QString, int> frequency;
    for (const Sentence& s : std::as_const(sentences)) {
        for (const QString& w : s.words) {
            if (w.size() > 3)
                ++frequency[w];
        }
    }
    for (Sentence& s : sentences) {
        double sum = 0.0;
        for (const QString& w : std::as_const(s.words))
            sum += frequency.value(w, 0);
        // The average keeps long sentences from winning by length. Short words add 0 but still
        // count in the divisor: "the cats", with "cats" found twice, gives (0 + 2) / 2 = 1, and
        // 1.5 as the opening sentence.
        s.score = sum / double(s.words.size());
        s.score *= 1.0 + 0.5 / double(s.index + 1); // opening sentences weigh more
    }
    std::vector<qsizetype> order(size_t(sentences.size()));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so of equal scores the earlier sentence wins.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return sentences.at(a).score > sentences.at(b).score;
    });
    order.resize(std::min(order.size(), size_t(count)));
    // Back from rank order to text order.
    std::sort(order.begin(), order.end());
    QStringList chosen;
    for (const qsizetype i : order)
        chosen.append(sentences.at(i).text);
    return chosen.join(u' ');
}
