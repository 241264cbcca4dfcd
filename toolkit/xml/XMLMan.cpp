#include "toolkit/xml/XMLMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/xml/HtmlElementPath.h"
#include "toolkit/xml/HtmlPathStream.h"
#include "toolkit/xml/XmlDocumentParser.h"
#include "toolkit/xml/XmlErrorCapture.h"
#include "toolkit/xml/XmlNodeStrings.h"

#include <QFile>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace {
constexpr LogPriority ErrorPriority = LogPriority::Error;
constexpr qsizetype ArenaPageBytes = qsizetype(1) << 20;

QString describe(const XmlErrorCapture& errors, const QString& fallback)
{
    const QString text = errors.description();
    return text.isEmpty() ? fallback : text;
}

bool isYes(const QVariantMap& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("YES");
}

// The serialised result of a transformation, the way the caller expects it: text and HTML
// outputs are raw bytes read as UTF-8; an XML result is the document's own XML text, the
// declaration directly followed by the content.
QString resultText(xmlDocPtr result, xsltStylesheetPtr style)
{
    const QByteArray method =
        style->method ? QByteArray(reinterpret_cast<const char*>(style->method)) : QByteArray();
    const bool rawForm =
        result->type == XML_HTML_DOCUMENT_NODE || (!method.isEmpty() && method != "xml");
    if (rawForm) {
        xmlChar* bytes = nullptr;
        int length = 0;
        if (xsltSaveResultToString(&bytes, &length, result, style) < 0)
            return {};
        if (!bytes)
            return QStringLiteral(""); // an empty result is still a result
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
        xmlFree(bytes);
        return text;
    }
    QString text;
    if (style->omitXmlDeclaration != 1) {
        text = QStringLiteral("<?xml version=\"1.0\"");
        if (result->encoding)
            text += QStringLiteral(" encoding=\"")
                + QString::fromUtf8(reinterpret_cast<const char*>(result->encoding)) + u'"';
        if (result->standalone == 0 || result->standalone == 1)
            text += result->standalone ? QStringLiteral(" standalone=\"yes\"")
                                       : QStringLiteral(" standalone=\"no\"");
        text += QStringLiteral("?>");
    }
    for (xmlNodePtr child = result->children; child; child = child->next) {
        if (child->type != XML_DTD_NODE)
            text += xmlTextOfNode(child);
    }
    return text;
}

struct TransformContextDeleter
{
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct XPathContextDeleter
{
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter
{
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
} // namespace

std::optional<QVariantList> XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
    const QString& text, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML)
{
    return arrayFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(text.toUtf8(), xpath, stringMethod,
                                                              tidyXML, tidyHTML);
}

namespace {

// Whether the expression can give a node set: false only when it is known not to, from its
// answer over a document of one element (an XPath 1.0 expression has one type whatever the
// document it is asked of).
bool mayGiveNodes(const QString& xpath)
{
    if (xpath.isEmpty())
        return true;
    XmlErrorCapture quiet;
    XmlDocumentPointer doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("x")));
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(doc.get()));
    context->error = &XmlErrorCapture::structuredHandler;
    context->userData = &quiet;
    const QByteArray expression = xpath.toUtf8();
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> found(xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>(expression.constData()), context.get()));
    return !found || found->type == XPATH_NODESET || quiet.hasError();
}

// The document read from the text. A streamable path (HtmlElementPath) is answered while the
// page is read, into `strings`, without its whole tree (some 30 bytes for each byte of the page);
// `streamed` then says so, and the document is what is left of the tree. An expression that
// gives no node set keeps none of the tree: it is only asked of what is left, for the
// failure it gives.
XmlDocumentPointer readDocument(QByteArrayView utf8, const XmlDocumentParser::Options& options,
                                const QString& xpath, XmlNodeStrings& strings,
                                XmlErrorCapture& errors, bool& streamed)
{
    streamed = false;
    const bool nodes = mayGiveNodes(xpath);
    const std::optional<HtmlElementPath> path =
        nodes ? HtmlElementPath::compileStreamable(xpath) : std::optional(HtmlElementPath());
    if (path) {
        HtmlPathStream stream(*path, strings);
        XmlDocumentPointer doc = XmlDocumentParser::parse(utf8, options, &stream);
        if (doc)
            stream.finish(doc.get());
        if (!stream.abandoned()) {
            streamed = nodes;
            return doc;
        }
        // Read again into a whole tree, as if the first reading had never been.
        errors.clear();
        strings = XmlNodeStrings(strings.stringMethod());
    }
    return XmlDocumentParser::parse(utf8, options);
}

// The strings of the nodes the expression selects in the document; false after the log line
// when the query fails.
bool addSelectedNodes(xmlDocPtr doc, const QString& xpath, XmlNodeStrings& strings,
                      XmlErrorCapture& errors)
{
    // No handler of the context's own: libxml2 hands such a handler its error without the
    // message text, and the capture's global handler gets the whole report.
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(doc));
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> found;
    if (!xpath.isEmpty()) {
        const QByteArray expression = xpath.toUtf8();
        found.reset(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()),
                                           context.get()));
    }
    if (!found || found->type != XPATH_NODESET || errors.hasError()) {
        QString reason = errors.description();
        if (reason.isEmpty())
            reason = xpath.isEmpty() ? QStringLiteral("empty XPath expression")
                                     : QStringLiteral("the XPath result is not a node set");
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("During Xpath processing, encountered error getting nodes from "
                               "XML document:\n%@"),
                {reason}),
            ErrorPriority);
        return false;
    }
    const xmlNodeSetPtr nodes = found->nodesetval;
    const int count = nodes ? nodes->nodeNr : 0;
    for (int i = 0; i < count; ++i)
        strings.add(strings.reservePlace(), doc, nodes->nodeTab[i]);
    return true;
}

} // namespace

std::optional<QVariantList> XMLMan::arrayFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
    QByteArrayView utf8, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML)
{
    const std::optional<TextTable> table = tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
        utf8, xpath, stringMethod, tidyXML, tidyHTML);
    if (!table)
        return std::nullopt;
    return table->toList();
}

std::optional<TextTable> XMLMan::tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
    QByteArrayView utf8, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML)
{
    XmlErrorCapture errors;
    XmlDocumentParser::Options options;
    options.tidyXML = tidyXML;
    options.tidyHTML = tidyHTML;
    options.preserveWhitespace = true;
    options.preserveCDATA = true;
    // A page of up to a megabyte goes in the arena, though what its streamed reading lets
    // go of is then not reused: its whole tree is a few tens of MB at most. A larger page
    // is read with its memory given back as it goes.
    const std::optional<XmlArena::Lease> arena = utf8.size() <= ArenaPageBytes
        ? std::optional<XmlArena::Lease>(std::in_place)
        : std::nullopt;
    options.arena = arena ? &*arena : nullptr;
    XmlNodeStrings strings(stringMethod);
    bool streamed = false;
    XmlDocumentPointer doc = readDocument(utf8, options, xpath, strings, errors, streamed);
    const QString method = QStringLiteral("arrayFromString");
    if (!doc) {
        const QString reason = describe(errors, QStringLiteral("no document could be made"));
        Console::log(QStringLiteral("XMLMan"), method, Console::Error,
                     QStringLiteral("unable to make xml document from input:error:") + reason);
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("During Xpath processing, encountered error making XML "
                                       "document from input:\n%@"),
                        {reason}),
            ErrorPriority);
        return std::nullopt;
    }
    if (errors.hasError()) {
        Console::log(QStringLiteral("XMLMan"), method, Console::Warning,
                     QStringLiteral("created XMLDoc from input, but error not nil:")
                         + errors.description());
    }
    errors.clear();
    if (!streamed && !addSelectedNodes(doc.get(), xpath, strings, errors))
        return std::nullopt;
    // The tree goes before the table of strings is handed on.
    doc.reset();
    return strings.take();
}

std::optional<QVariantList> XMLMan::arrayFromStringUsingXpathStringMethod(const QString& text,
                                                                          const QString& xpath,
                                                                          int stringMethod)
{
    return arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(text, xpath, stringMethod, false,
                                                                false);
}

QString XMLMan::applyXSLTToXMLWithSettings(const QString& xslt, const QString& xml,
                                           const QVariantMap& settings)
{
    return Transformation(xslt, settings).apply(xml);
}

struct XMLMan::Transformation::Kept
{
    // Its own deleter, not one of this file's: the class is seen from other files.
    struct FreeStylesheet
    {
        void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
    };
    std::unique_ptr<xsltStylesheet, FreeStylesheet> style;
};

XMLMan::Transformation::Transformation(const QString& xslt, const QVariantMap& settings)
    : m_xslt(xslt), m_settings(settings), m_kept(std::make_unique<Kept>())
{
}

XMLMan::Transformation::~Transformation() = default;

QString XMLMan::Transformation::apply(const QString& xml)
{
    return applyToUtf8(xml.toUtf8());
}

QString XMLMan::Transformation::applyToUtf8(QByteArrayView xml)
{
    XmlErrorCapture errors;
    XmlDocumentParser::Options options;
    options.tidyXML = isYes(m_settings, QStringLiteral("NSXMLDocumentTidyXML"));
    options.tidyHTML = isYes(m_settings, QStringLiteral("NSXMLDocumentTidyHTML"));
    options.validate = isYes(m_settings, QStringLiteral("NSXMLDocumentValidate"));
    options.xinclude = isYes(m_settings, QStringLiteral("NSXMLDocumentXInclude"));
    // The page is read, transformed and dropped here: its tree goes in this thread's arena,
    // and is freed before the lease ends.
    const XmlArena::Lease arena;
    options.arena = &arena;
    const XmlDocumentPointer doc = XmlDocumentParser::parse(xml, options);
    // The HTML reader reports what it recovered from (an HTML5 element it does not know) as
    // errors; its document is whole, and such reports stay warnings, as for an XPath query.
    if (!doc || (errors.hasError() && !options.tidyHTML)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("XSLT Processor Error when converting incoming text to XML "
                                       "Document:%@"),
                        {describe(errors, QStringLiteral("no document could be made"))}),
            ErrorPriority);
        return {};
    }
    if (errors.hasError())
        Console::log(QStringLiteral("XMLMan"), QStringLiteral("applyXSLT"), Console::Warning,
                     QStringLiteral("created XMLDoc from input, but error not nil:")
                         + errors.description());
    errors.clear();

    decltype(Kept::style) read;
    if (!m_kept->style) {
        // The stylesheet is read as safely as the input; what it would load (imports,
        // document()) is refused by the same loader and the security preferences.
        XmlDocumentParser::Options stylesheetOptions;
        XmlDocumentPointer styleDoc = XmlDocumentParser::parse(m_xslt.toUtf8(), stylesheetOptions);
        if (styleDoc) {
            read.reset(xsltParseStylesheetDoc(styleDoc.get()));
            if (read)
                styleDoc.release(); // the stylesheet owns its document now
        }
        if (read && read->errors == 0 && !errors.hasError() && errors.messages().isEmpty())
            m_kept->style = std::move(read);
    }
    xsltStylesheet* const style = m_kept->style ? m_kept->style.get() : read.get();
    xmlDocPtr result = nullptr;
    if (style && style->errors == 0) {
        std::unique_ptr<xsltTransformContext, TransformContextDeleter> context(
            xsltNewTransformContext(style, doc.get()));
        if (context) {
            xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), context.get());
            xsltSetTransformErrorFunc(context.get(), &errors, &XmlErrorCapture::genericHandler);
            result =
                xsltApplyStylesheetUser(style, doc.get(), nullptr, nullptr, nullptr, context.get());
        }
    }
    if (result) {
        const XmlDocumentPointer owned(result);
        if (errors.hasError()) {
            Console::log("XMLMan", "applyXSLT",
                         QStringLiteral("SUCCESS:But, xsltError:") + errors.description());
        }
        const QString text = resultText(result, style);
        if (!text.isNull())
            return text;
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("XSLT Error:%@"),
                        {QStringLiteral("the transformation's result could not be written")}),
            ErrorPriority);
        return {};
    }
    if (errors.hasError() || !errors.messages().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("XSLT Error:%@"), {errors.description()}), ErrorPriority);
        return {};
    }
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("XSLT Error:Check Console log output for low-level parser errors."),
        ErrorPriority);
    return {};
}

QString XMLMan::applyXSLTToXML(const QString& xslt, const QString& xml)
{
    return applyXSLTToXMLWithSettings(xslt, xml, {});
}

void XMLMan::testXMLMan()
{
    const QString path =
        cocoaFormat(QStringLiteral("%@/%@"),
                    {StringTable::resourceDirectory(), QStringLiteral("Test_XSLT.xslt")});
    QFile file(path);
    QString stylesheet;
    if (file.open(QIODevice::ReadOnly))
        stylesheet = QString::fromUtf8(file.readAll());

    struct Case
    {
        const char* input;
        const char* expected;
    };
    static const Case cases[] = {
        {"<root><value>4</value></root>", "<?xml version=\"1.0\"?><out>2</out>"},
        {"<root><value>81</value></root>", "<?xml version=\"1.0\"?><out>9</out>"},
        {"<root><value>0.25</value></root>", "<?xml version=\"1.0\"?><out>0.5</out>"},
        {"<root><value>2</value></root>", "<?xml version=\"1.0\"?><out>1.414213562373095</out>"},
    };
    for (const Case& testCase : cases) {
        const QString result = applyXSLTToXML(stylesheet, QString::fromUtf8(testCase.input));
        const QString expected = QString::fromUtf8(testCase.expected);
        if (result != expected) {
            throw SelfTestFailure(cocoaFormat(QStringLiteral("XMLMan:testXMLMan:XSLT:\r\n%@\r\n%@"),
                                              {result, expected}));
        }
    }
    Console::log("XMLMan", "testXMLMan", QStringLiteral("XSLT:PASS"));
}
