#include "toolkit/xml/XmlNodeStrings.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include <libxml/c14n.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {
QString takeXmlString(xmlChar* text)
{
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

QString bufferText(xmlBufferPtr buffer)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                             xmlBufferLength(buffer));
}

bool isInsideSubtree(void* root, xmlNodePtr node, xmlNodePtr parent)
{
    // Namespace nodes come without a parent link of their own; the element is passed beside.
    xmlNodePtr current = (node && node->type == XML_NAMESPACE_DECL) ? parent : node;
    for (; current; current = current->parent) {
        if (current == root)
            return true;
        if (current->type == XML_DOCUMENT_NODE || current->type == XML_HTML_DOCUMENT_NODE)
            break;
    }
    return current == root;
}

int visibleInSubtree(void* root, xmlNodePtr node, xmlNodePtr parent)
{
    return isInsideSubtree(root, node, parent) ? 1 : 0;
}

// The node's subtree in canonical XML 1.0 with comments; a null QString when impossible.
QString canonicalTextOf(xmlDocPtr doc, xmlNodePtr node)
{
    if (node->type == XML_NAMESPACE_DECL)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, nullptr);
    QString result;
    const int written =
        xmlC14NExecute(doc, &visibleInSubtree, node, XML_C14N_1_0, nullptr, 1, output);
    xmlOutputBufferClose(output);
    if (written >= 0)
        result = bufferText(buffer);
    xmlBufferFree(buffer);
    return result;
}

QString nodeName(xmlNodePtr node)
{
    if (node->type == XML_NAMESPACE_DECL)
        return QStringLiteral("namespace");
    if (!node->name)
        return QStringLiteral("(node type %1)").arg(int(node->type));
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name));
}

// The table's texts again, in the order given.
TextTable reordered(const TextTable& table, const std::vector<qsizetype>& order)
{
    qsizetype characters = 0;
    for (const qsizetype text : order)
        characters += table.visitText(text, [](auto view) { return view.size(); });
    TextTable result;
    result.reserve(qsizetype(order.size()), characters);
    for (const qsizetype text : order) {
        table.visitText(text, [&result](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                result.appendLatin1(QByteArrayView(view.data(), view.size()));
            else
                result.append(view);
        });
    }
    return result;
}
} // namespace

QString xmlTextOfNode(xmlNodePtr node)
{
    if (node->type == XML_NAMESPACE_DECL) {
        const auto* ns = reinterpret_cast<const xmlNs*>(node);
        QString name = QStringLiteral("xmlns");
        if (ns->prefix)
            name += u':' + QString::fromUtf8(reinterpret_cast<const char*>(ns->prefix));
        return name + QStringLiteral("=\"")
            + QString::fromUtf8(reinterpret_cast<const char*>(ns->href)) + u'"';
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_XML | XML_SAVE_NO_DECL);
    QString result;
    if (save) {
        xmlSaveTree(save, node);
        xmlSaveClose(save);
        result = bufferText(buffer);
        // An attribute is written as it stands inside its element, after a space.
        if (node->type == XML_ATTRIBUTE_NODE && result.startsWith(u' '))
            result.remove(0, 1);
    }
    xmlBufferFree(buffer);
    return result;
}

QString xmlNodeString(xmlDocPtr doc, xmlNodePtr node, int stringMethod)
{
    switch (stringMethod) {
    case 1: return takeXmlString(xmlXPathCastNodeToString(node));
    case 2: return canonicalTextOf(doc, node);
    default: return xmlTextOfNode(node);
    }
}

void XmlNodeStrings::add(qsizetype place, xmlDocPtr doc, xmlNodePtr node)
{
    const QString value = xmlNodeString(doc, node, m_stringMethod);
    if (!m_outOfOrder && place != m_added)
        leaveDocumentOrder();
    ++m_added;
    if (value.isNull()) {
        m_missing.emplace_back(place, nodeName(node));
        return;
    }
    if (m_outOfOrder)
        m_placeOfString.push_back(place);
    m_strings.append(value);
}

void XmlNodeStrings::leaveDocumentOrder()
{
    // Every node so far came in document order: the strings at the places the missing and
    // the dropped ones left.
    m_outOfOrder = true;
    auto missing = m_missing.cbegin();
    auto dropped = m_dropped.cbegin();
    for (qsizetype at = 0; at < m_added; ++at) {
        if (missing != m_missing.cend() && missing->first == at)
            ++missing;
        else if (dropped != m_dropped.cend() && *dropped == at)
            ++dropped;
        else
            m_placeOfString.push_back(at);
    }
    m_dropped.clear();
}

void XmlNodeStrings::drop(qsizetype place)
{
    // The last place reserved is given back; an out-of-order table leaves any other empty.
    if (place == m_places - 1) {
        --m_places;
        return;
    }
    if (m_outOfOrder)
        return;
    if (place != m_added) {
        leaveDocumentOrder();
        return;
    }
    m_dropped.push_back(place);
    ++m_added;
}

TextTable XmlNodeStrings::take()
{
    std::sort(m_missing.begin(), m_missing.end());
    for (const auto& [place, name] : m_missing) {
        Console::log(QStringLiteral("XMLMan"), QStringLiteral("arrayFromString"), Console::Warning,
                     cocoaFormat(QStringLiteral("couldn't get method %d string value for node:%@"),
                                 {m_stringMethod, name}));
    }
    m_missing.clear();
    TextTable strings = std::exchange(m_strings, TextTable());
    if (m_outOfOrder) {
        std::vector<qsizetype> byPlace(m_places, -1);
        for (qsizetype i = 0; i < qsizetype(m_placeOfString.size()); ++i)
            byPlace[m_placeOfString[i]] = i;
        std::erase(byPlace, -1);
        strings = reordered(strings, byPlace);
        m_placeOfString.clear();
        m_outOfOrder = false;
    }
    m_places = 0;
    m_added = 0;
    m_dropped.clear();
    return strings;
}
