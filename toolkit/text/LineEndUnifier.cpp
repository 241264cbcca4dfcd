#include "toolkit/text/LineEndUnifier.h"

#include <array>
#include <utility>

namespace {

// The line-end forms, longest first so that CR LF and a tag followed by LF count once.
const std::array<QStringView, 5> kForms = {u"\r\n", u"<BR>\n", u"<br />", u"\r", u"\n"};

bool startsLike(QStringView text, QStringView form)
{
    return text.size() >= form.size()
        && text.first(form.size()).compare(form, Qt::CaseInsensitive) == 0;
}

// Whether the text is the start of a longer form: what comes next may complete it.
bool mayGoOn(QStringView rest)
{
    for (const QStringView form : kForms) {
        if (rest.size() < form.size()
            && form.first(rest.size()).compare(rest, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void LineEndUnifier::feed(QStringView piece)
{
    if (m_held.isEmpty()) {
        unify(piece, false);
        return;
    }
    QString joined = std::exchange(m_held, QString());
    joined.append(piece);
    unify(joined, false);
}

void LineEndUnifier::finish()
{
    const QString held = std::exchange(m_held, QString());
    unify(held, true);
}

void LineEndUnifier::unify(QStringView text, bool final)
{
    qsizetype i = 0;
    qsizetype copied = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n' && c != u'<') {
            ++i;
            continue;
        }
        const QStringView rest = text.sliced(i);
        if (!final && rest.size() < 6 && mayGoOn(rest)) {
            m_held = rest.toString();
            break;
        }
        qsizetype matched = 0;
        bool keep = false;
        for (const QStringView form : kForms) {
            if (!startsLike(rest, form))
                continue;
            matched = form.size();
            // A form that is the wanted line end stays as it stands, inside the run that is
            // handed on whole: most texts already end their lines so.
            keep = form.compare(m_lineEnd, Qt::CaseInsensitive) == 0;
            if (!keep && i > copied)
                m_sink(text.sliced(copied, i - copied));
            if (!keep)
                m_sink(QStringView(m_lineEnd));
            break;
        }
        if (matched == 0) {
            ++i;
            continue;
        }
        i += matched;
        if (!keep)
            copied = i;
    }
    const qsizetype end = m_held.isEmpty() ? text.size() : text.size() - m_held.size();
    if (end > copied)
        m_sink(text.sliced(copied, end - copied));
}

QString LineEndUnifier::unified(QStringView text, const QString& lineEnd)
{
    QString out;
    out.reserve(text.size());
    LineEndUnifier unifier(lineEnd, [&out](QStringView piece) { out.append(piece); });
    unifier.feed(text);
    unifier.finish();
    return out;
}
