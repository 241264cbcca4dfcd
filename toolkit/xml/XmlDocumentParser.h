#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

class XmlErrorCapture;

struct XmlDocumentDeleter
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocumentPointer = std::unique_ptr<xmlDoc, XmlDocumentDeleter>;

// Parses outside text into libxml2 documents the safe way: never through the network,
// entities left unexpanded, and external resources (DTDs, entities, XIncludes, XSLT
// document() and imports) refused unless the caller asked for validation or XInclude,
// and then only local files.
class XmlDocumentParser
{
public:
    struct Options
    {
        bool tidyXML = false;   // recover from well-formedness errors
        bool tidyHTML = false;  // read as HTML (wins over tidyXML)
        bool validate = false;  // load the DTD and validate against it
        bool xinclude = false;  // process XInclude elements
        bool preserveWhitespace = false;  // keep blank text nodes
        bool preserveCDATA = false;       // keep CDATA sections as such
    };

    // The document, or nullptr; what the libraries reported goes to the capture.
    static XmlDocumentPointer parse(const QByteArray& utf8, const Options& options);

    // Installs the entity loader, the EXSLT functions and libxslt's security defaults once.
    static void initialise();
    // Whether external local files may be read at this moment.
    static bool localFilesAllowed();

    // Allows local external files while alive (validation or XInclude asked for).
    class LocalFileScope
    {
    public:
        explicit LocalFileScope(bool allow);
        ~LocalFileScope();
        LocalFileScope(const LocalFileScope&) = delete;
        LocalFileScope& operator=(const LocalFileScope&) = delete;

    private:
        bool m_previous;
    };
};
