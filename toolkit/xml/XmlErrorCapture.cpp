#include "toolkit/xml/XmlErrorCapture.h"

#include <libxml/globals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>

namespace {
// A tidied web page can report thousands of repairs; the first ones tell the story.
constexpr int MaximumKeptMessages = 20;
} // namespace

XmlErrorCapture::XmlErrorCapture()
    : m_previousStructured(xmlStructuredError),
      m_previousStructuredContext(xmlStructuredErrorContext), m_previousGeneric(xmlGenericError),
      m_previousGenericContext(xmlGenericErrorContext), m_previousXsltGeneric(xsltGenericError),
      m_previousXsltGenericContext(xsltGenericErrorContext)
{
    xmlSetStructuredErrorFunc(this, &XmlErrorCapture::structuredHandler);
    xmlSetGenericErrorFunc(this, &XmlErrorCapture::genericHandler);
    xsltSetGenericErrorFunc(this, &XmlErrorCapture::genericHandler);
}

XmlErrorCapture::~XmlErrorCapture()
{
    xmlSetStructuredErrorFunc(m_previousStructuredContext, m_previousStructured);
    xmlSetGenericErrorFunc(m_previousGenericContext, m_previousGeneric);
    xsltSetGenericErrorFunc(m_previousXsltGenericContext, m_previousXsltGeneric);
}

bool XmlErrorCapture::hasError() const
{
    return m_errorCount > 0 || !m_pending.trimmed().isEmpty();
}

QStringList XmlErrorCapture::messages() const
{
    QStringList all = m_messages;
    if (!m_pending.trimmed().isEmpty())
        all.append(QString::fromUtf8(m_pending.trimmed()));
    if (m_dropped > 0)
        all.append(QStringLiteral("(%1 more messages)").arg(m_dropped));
    return all;
}

QString XmlErrorCapture::description() const
{
    return messages().join(u'\n');
}

void XmlErrorCapture::clear()
{
    m_messages.clear();
    m_pending.clear();
    m_errorCount = 0;
    m_dropped = 0;
}

void XmlErrorCapture::addLine(const QString& line, bool isError)
{
    if (isError)
        ++m_errorCount;
    if (m_messages.size() >= MaximumKeptMessages) {
        ++m_dropped;
        return;
    }
    m_messages.append(line);
}

void XmlErrorCapture::structuredHandler(void* capture, xmlErrorPtr error)
{
    auto* self = static_cast<XmlErrorCapture*>(capture);
    if (!self || !error)
        return;
    QString text = QString::fromUtf8(error->message ? error->message : "unknown error").trimmed();
    if (error->line > 0)
        text = QStringLiteral("line %1: %2").arg(error->line).arg(text);
    self->addLine(text, error->level >= XML_ERR_ERROR);
}

void XmlErrorCapture::genericHandler(void* capture, const char* format, ...)
{
    auto* self = static_cast<XmlErrorCapture*>(capture);
    if (!self || !format)
        return;
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // Generic reports arrive in pieces; a line is complete at its line feed. Only the
    // libraries' error paths use this channel, so every line counts as an error.
    self->m_pending.append(buffer);
    qsizetype end;
    while ((end = self->m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = self->m_pending.left(end).trimmed();
        self->m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            self->addLine(QString::fromUtf8(line), true);
    }
}
