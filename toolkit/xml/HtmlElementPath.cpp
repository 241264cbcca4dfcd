#include "toolkit/xml/HtmlElementPath.h"

#include <cstring>

namespace {

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNameCharacter(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

} // namespace

std::optional<HtmlElementPath> HtmlElementPath::compile(const QString& xpath)
{
    HtmlElementPath path;
    qsizetype at = 0;
    const qsizetype end = xpath.size();
    while (at < end) {
        if (xpath.at(at) != u'/' || path.m_steps.size() == MaximumSteps)
            return std::nullopt;
        Step step;
        step.anyDepth = at + 1 < end && xpath.at(at + 1) == u'/';
        at += step.anyDepth ? 2 : 1;
        if (at < end && xpath.at(at) == u'*') {
            ++at;
        } else {
            // ASCII names only: the tree's names are compared byte for byte as XPath does.
            const qsizetype start = at;
            if (at == end || !isNameStart(xpath.at(at)))
                return std::nullopt;
            while (at < end && isNameCharacter(xpath.at(at)))
                ++at;
            step.name = xpath.mid(start, at - start).toLatin1();
        }
        path.m_steps.push_back(step);
    }
    if (path.m_steps.empty())
        return std::nullopt;
    return path;
}

HtmlElementPath::Reach HtmlElementPath::childReach(const Reach& parent, const char* name) const
{
    Reach reach{0, parent.within};
    for (std::size_t k = 0; k < m_steps.size(); ++k) {
        const Step& step = m_steps[k];
        const quint64 from = step.anyDepth ? parent.within : parent.reached;
        if (!((from >> k) & 1))
            continue;
        if (step.name.isEmpty() || std::strcmp(step.name.constData(), name ? name : "") == 0)
            reach.reached |= quint64(1) << (k + 1);
    }
    reach.within |= reach.reached;
    return reach;
}
