#pragma once

#include <QString>
#include <QStringList>

#include <libxml/xmlerror.h>

// Collects what libxml2 and libxslt report while alive (they would print to standard error
// otherwise) and restores the previous handlers afterwards. Main-thread use.
class XmlErrorCapture
{
public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    // True once an error (not a warning) was reported.
    bool hasError() const;
    // The reported lines, warnings included, the first ones only on a very noisy input.
    QStringList messages() const;
    // The messages as one text, for log lines.
    QString description() const;
    void clear();

    // Handlers for contexts that take their own (an XPath context, a transformation).
    static void structuredHandler(void* capture, xmlErrorPtr error);
    static void genericHandler(void* capture, const char* format, ...);

private:
    void addLine(const QString& line, bool isError);

    QStringList m_messages;
    QByteArray m_pending;
    int m_errorCount = 0;
    int m_dropped = 0;
    xmlStructuredErrorFunc m_previousStructured;
    void* m_previousStructuredContext;
    xmlGenericErrorFunc m_previousGeneric;
    void* m_previousGenericContext;
    xmlGenericErrorFunc m_previousXsltGeneric;
    void* m_previousXsltGenericContext;
};
