#pragma once

#include "core/CoreExport.h"
#include "toolkit/text/TextTable.h"

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

// XPath queries and XSLT transformations over texts, for the XPath and XSLT processors.
// Class methods only. Every failure answers nothing (std::nullopt or a null QString) after
// one priority-5 log line; details go to the console.
class QUILL_CORE_EXPORT XMLMan
{
public:
    // The strings of the nodes the expression selects, in document order (QString elements);
    // empty when nothing matches. stringMethod 1: string value; 2: canonical XML with
    // comments; anything else: XML text.
    static std::optional<QVariantList> arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
        const QString& text, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML);
    // The same over UTF-8 bytes (a page as it came, with no text made of it).
    static std::optional<QVariantList> arrayFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
        QByteArrayView utf8, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML);
    // The same strings in one table (of the List shape), which a large page's many cells
    // need: each costs its characters and an offset rather than a string of its own.
    static std::optional<TextTable> tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
        QByteArrayView utf8, const QString& xpath, int stringMethod, bool tidyXML, bool tidyHTML);
    static std::optional<QVariantList> arrayFromStringUsingXpathStringMethod(const QString& text,
                                                                             const QString& xpath,
                                                                             int stringMethod);

    // The stylesheet applied to the XML text. Settings keys "NSXMLDocumentTidyXML",
    // "NSXMLDocumentTidyHTML", "NSXMLDocumentValidate" and "NSXMLDocumentXInclude" count
    // only when their value is the string "YES". A null QString on failure.
    static QString applyXSLTToXMLWithSettings(const QString& xslt, const QString& xml,
                                              const QVariantMap& settings);
    // One stylesheet applied to many XML texts, each as applyXSLTToXMLWithSettings would.
    // The stylesheet is read once, on first use, when that reading reports nothing; one that
    // reports something is read again for each text, so each logs what it would alone.
    class QUILL_CORE_EXPORT Transformation
    {
    public:
        Transformation(const QString& xslt, const QVariantMap& settings);
        ~Transformation();
        Transformation(const Transformation&) = delete;
        Transformation& operator=(const Transformation&) = delete;
        QString apply(const QString& xml);
        // The same on the text's UTF-8 bytes.
        QString applyToUtf8(QByteArrayView xml);

    private:
        struct Kept;
        QString m_xslt;
        QVariantMap m_settings;
        std::unique_ptr<Kept> m_kept;
    };
    static QString applyXSLTToXML(const QString& xslt, const QString& xml);

    // The start-up self-test over the resource "Test_XSLT.xslt"; throws SelfTestFailure.
    static void testXMLMan();
};
