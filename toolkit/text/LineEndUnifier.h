#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Turns every line end of a text (CR LF, "<BR>" LF, "<br />", CR, LF, the tags in any case)
// into one chosen line end, fed piece by piece: a long text is unified as it is written,
// never copied whole. A line end that may go on in the next piece (a CR, "<br") is held
// back until that piece comes; the result is the same wherever the pieces are cut.
class LineEndUnifier
{
public:
    using Sink = std::function<void(QStringView)>;

    LineEndUnifier(QString lineEnd, Sink sink)
        : m_lineEnd(std::move(lineEnd)), m_sink(std::move(sink))
    {
    }

    void feed(QStringView piece);
    // Hands on what was held back; the end of the text.
    void finish();

    // The whole text unified at once.
    static QString unified(QStringView text, const QString& lineEnd);

private:
    // Unifies text; unless final, a line end that may go on past its end is held back.
    void unify(QStringView text, bool final);

    QString m_lineEnd;
    Sink m_sink;
    QString m_held;
};
