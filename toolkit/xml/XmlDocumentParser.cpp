#include "toolkit/xml/XmlDocumentParser.h"

#include "toolkit/foundation/Console.h"

#include <QUrl>

#include <libexslt/exslt.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xinclude.h>
#include <libxslt/security.h>

#include <climits>
#include <mutex>

namespace {
thread_local bool t_localFilesAllowed = false;

// A local path for a file URL or a plain path; a null QString for anything else.
QString localPathOf(const QString& resource)
{
    const QUrl url(resource);
    if (url.scheme() == QLatin1String("file"))
        return url.toLocalFile();
    if (url.scheme().isEmpty() && !resource.isEmpty())
        return resource;
    return {};
}

xmlParserInputPtr guardedEntityLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt)
{
    const QString resource = QString::fromUtf8(url ? url : "");
    const QString path = XmlDocumentParser::localFilesAllowed() ? localPathOf(resource) : QString();
    if (path.isEmpty()) {
        Console::log(QStringLiteral("XMLMan"), QStringLiteral("loadExternalResource"),
                     QStringLiteral("WARNING"),
                     QStringLiteral("refused external resource:") + resource);
        return nullptr;
    }
    return xmlNewInputFromFile(ctxt, path.toUtf8().constData());
}
}

void XmlDocumentParser::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(&guardedEntityLoader);
        exsltRegisterAll();
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

bool XmlDocumentParser::localFilesAllowed()
{
    return t_localFilesAllowed;
}

XmlDocumentParser::LocalFileScope::LocalFileScope(bool allow) : m_previous(t_localFilesAllowed)
{
    t_localFilesAllowed = allow;
}

XmlDocumentParser::LocalFileScope::~LocalFileScope()
{
    t_localFilesAllowed = m_previous;
}

XmlDocumentPointer XmlDocumentParser::parse(const QByteArray& utf8, const Options& options)
{
    initialise();
    if (utf8.size() > INT_MAX)
        return {};
    const LocalFileScope scope(options.validate || options.xinclude);
    // The text is already Unicode: a declared or meta charset must not re-decode it.
    if (options.tidyHTML) {
        int flags = HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;
        if (!options.preserveWhitespace)
            flags |= HTML_PARSE_NOBLANKS;
        return XmlDocumentPointer(
            htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", flags));
    }
    int flags = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    if (options.tidyXML)
        flags |= XML_PARSE_RECOVER;
    if (!options.preserveWhitespace)
        flags |= XML_PARSE_NOBLANKS;
    if (!options.preserveCDATA)
        flags |= XML_PARSE_NOCDATA;
    if (options.validate)
        flags |= XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;
    XmlDocumentPointer doc(
        xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", flags));
    if (doc && options.xinclude)
        xmlXIncludeProcessFlags(doc.get(), flags | XML_PARSE_NOXINCNODE);
    return doc;
}
