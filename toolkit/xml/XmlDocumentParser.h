#pragma once

#include "toolkit/xml/XmlArena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <libxml/tree.h>

#include <memory>

class XmlErrorCapture;

// Told of each element as the HTML or XML reader puts it into the tree and as it closes it,
// so that a reader of a large page may take what it needs and free what it has done with.
class HtmlParseWatch
{
public:
    virtual ~HtmlParseWatch() = default;
    // The element is the parser's current node now.
    virtual void elementStarted(xmlParserCtxtPtr parser, xmlNodePtr element) = 0;
    // The element is closed; the parser's current node is what held it.
    virtual void elementEnded(xmlParserCtxtPtr parser, xmlNodePtr element) = 0;
};

struct XmlDocumentDeleter
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocumentPointer = std::unique_ptr<xmlDoc, XmlDocumentDeleter>;

// Parses outside text into libxml2 documents the safe way: entities left unexpanded, no
// external resource ever loaded (DTDs, entities, XIncludes, XSLT document() and imports go
// neither to local files nor to the network, whatever the options), and a document whose
// entities would expand far beyond the size of the text refused.
class XmlDocumentParser
{
public:
    struct Options
    {
        bool tidyXML = false; // recover from well-formedness errors
        bool tidyHTML = false; // read as HTML (wins over tidyXML)
        bool validate = false; // validate against the DTD the text holds inline
        bool xinclude = false; // process XInclude elements that point into the text
        bool preserveWhitespace = false; // keep blank text nodes
        bool preserveCDATA = false; // keep CDATA sections as such
        // The document's memory comes from this arena when the lease is held: the document
        // must then be freed before the lease ends. What a watch frees is then not reused,
        // so a watched page in the arena costs its whole tree.
        const XmlArena::Lease* arena = nullptr;
    };

    // The document, or nullptr; what the libraries reported goes to the capture. A watch
    // follows the reading of HTML and of XML (not of XML that is validated or includes).
    static XmlDocumentPointer parse(QByteArrayView utf8, const Options& options,
                                    HtmlParseWatch* watch = nullptr);

    // Installs the entity loader, the arena's allocation functions, the EXSLT functions and
    // libxslt's security defaults once.
    static void initialise();

    // Entities may add this many characters to a document in any case; beyond it their
    // expansion may not exceed MaximumEntityAmplification times the text's size.
    static constexpr quint64 EntityExpansionAllowance = 1000000;
    static constexpr quint64 MaximumEntityAmplification = 5;
    // The characters of the document's text with every entity reference expanded; the count
    // stops growing once it is past limit.
    static quint64 expandedTextSize(xmlDocPtr doc, quint64 limit);
};
