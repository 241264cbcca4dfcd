/*
 * Translates between variant maps and the XML of SOAP and XML-RPC using libxml2. Requests are
 * built as a document tree by recursive writers, one for each family, and serialised to UTF-8.
 * Replies are parsed into a tree, walked by matching recursive decoders and returned as a map
 * holding either a result or a fault. Names are matched without their namespace, so the prefixes a
 * server picks do not matter. Each tree is freed before its public method returns, and the maps
 * hold only copies.
 */
#include "toolkit/network/SoapEnvelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "toolkit/foundation/Console.h"

namespace {

// Both SOAP variants share these two namespaces; only the schema namespaces differ between 1999
// and 2001.
const char* const EnvelopeNS = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const EncodingNS = "http://schemas.xmlsoap.org/soap/encoding/";

// This is only a cast: the result is valid no longer than the bytes it points to. Callers may pass
// temporaries because libxml2 copies the strings within the same expression.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Null stays null, which lets callers tell an absent attribute from text.
QString text(const xmlChar* value)
{
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

QString contentOf(xmlNodePtr node)
{
    // libxml2 returns a newly allocated string with the text of all descendants, and it must be
    // released here.
    xmlChar* content = xmlNodeGetContent(node);
    const QString result = text(content);
    xmlFree(content);
    // An element without text gives an empty string that is not null, so its value differs from a
    // missing one.
    return result.isNull() ? QStringLiteral("") : result;
}

QString localName(xmlNodePtr node)
{
    // libxml2 stores the prefix apart from the name, so "SOAP-ENV:Body" is simply "Body" here.
    return text(node->name);
}

QList<xmlNodePtr> elementChildren(xmlNodePtr node)
{
    QList<xmlNodePtr> children;
    // Whitespace text and comments between elements are skipped. A null node gives an empty list,
    // which lets lookups be chained without checking each step.
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children << child;
    }
    return children;
}

xmlNodePtr firstChildNamed(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr child : elementChildren(node)) {
        if (localName(child) == QLatin1String(name))
            return child;
    }
    return nullptr;
}

QString attributeValue(xmlNodePtr node, const char* name)
{
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        // Attributes too are matched by local name, so "xsi:type" is found as "type" whatever
        // prefix the server uses.
        if (text(attribute->name) == QLatin1String(name)) {
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            const QString result = text(value);
            xmlFree(value);
            return result;
        }
    }
    return {};
}

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// ---- writing ----

// A child without a namespace (xmlNewChild would give it the parent's) whose text is escaped
// when written.
xmlNodePtr addElement(xmlNodePtr parent, const QByteArray& name, const QString* content = nullptr)
{
    // The new node has to belong to the parent's document, so the parent must already be attached
    // to one.
    xmlNodePtr node = xmlNewDocNode(parent->doc, nullptr, x(name.constData()), nullptr);
    // The text is added as its own node because the content argument of xmlNewDocNode would read
    // an ampersand as the start of an entity reference.
    if (content)
        xmlAddChild(node, xmlNewDocText(parent->doc, x(content->toUtf8().constData())));
    return xmlAddChild(parent, node);
}

xmlNodePtr addTextElement(xmlNodePtr parent, const char* name, const QString& content)
{
    return addElement(parent, QByteArray(name), &content);
}

QString xsdType(const QVariant& value)
{
    // Types not listed here travel as strings, using whatever text the variant converts to.
    switch (value.typeId()) {
    case QMetaType::Bool: return QStringLiteral("xsd:boolean");
    case QMetaType::Int:
    case QMetaType::UInt: return QStringLiteral("xsd:int");
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QStringLiteral("xsd:long");
    case QMetaType::Double: return QStringLiteral("xsd:double");
    default: return QStringLiteral("xsd:string");
    }
}

// No value (an invalid variant or a null pointer) is sent as nil, not as an empty string.
bool isNil(const QVariant& value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

QString scalarText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

void writeSoapValue(xmlNodePtr parent, const QString& name, const QVariant& value, xmlNsPtr xsi,
                    xmlNsPtr enc)
{
    const QByteArray elementName = utf8(name);
    // A nil element carries only the nil attribute, with no type and no text.
    if (isNil(value)) {
        xmlNewNsProp(addElement(parent, elementName), xsi, x("nil"), x("true"));
        return;
    }
    // A list of three becomes an element with arrayType "xsd:anyType[3]" and three children named
    // "item". decodeSoapValue recognises the same shape when reading.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        xmlNodePtr node = addElement(parent, elementName);
        xmlNewNsProp(node, xsi, x("type"), x("SOAP-ENC:Array"));
        const QByteArray arrayType = "xsd:anyType[" + QByteArray::number(list.size()) + ']';
        xmlNewNsProp(node, enc, x("arrayType"), x(arrayType.constData()));
        for (const QVariant& element : list)
            writeSoapValue(node, QStringLiteral("item"), element, xsi, enc);
        return;
    }
    // Keys become child element names, in the sorted order of the map, and the element itself gets
    // no type attribute.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        xmlNodePtr node = addElement(parent, elementName);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            writeSoapValue(node, it.key(), it.value(), xsi, enc);
        return;
    }
    const QString content = scalarText(value);
    xmlNodePtr node = addElement(parent, elementName, &content);
    xmlNewNsProp(node, xsi, x("type"), x(utf8(xsdType(value)).constData()));
}

void writeRpcValue(xmlNodePtr parent, const QVariant& value)
{
    // Every XML-RPC value, nested ones included, sits in its own value element, so the recursion
    // starts by adding one.
    xmlNodePtr holder = addElement(parent, "value");
    if (isNil(value)) {
        addElement(holder, "nil");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // XML-RPC puts a data element between the array and its values; decodeRpcValue steps
        // through the same level.
        xmlNodePtr data = addElement(addElement(holder, "array"), "data");
        for (const QVariant& element : value.toList())
            writeRpcValue(data, element);
        return;
    }
    case QMetaType::QVariantMap: {
        xmlNodePtr members = addElement(holder, "struct");
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            xmlNodePtr member = addElement(members, "member");
            // The key is written as text, so unlike a SOAP member it need not be a valid XML name.
            addTextElement(member, "name", it.key());
            writeRpcValue(member, it.value());
        }
        return;
    }
    case QMetaType::Bool:
        // XML-RPC writes booleans as 1 and 0, where the SOAP writer uses true and false.
        addTextElement(holder, "boolean",
                       value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    // An unsigned 64-bit number is not among these cases and goes out as a string through the
    // default.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: addTextElement(holder, "int", value.toString()); return;
    case QMetaType::Double: addTextElement(holder, "double", value.toString()); return;
    default: addTextElement(holder, "string", value.toString()); return;
    }
}

// Takes over the document and frees it, so the caller must not touch the tree afterwards.
QByteArray serialise(xmlDocPtr doc)
{
    xmlChar* buffer = nullptr;
    int size = 0;
    // The final 0 turns off indentation, so no whitespace is added between elements.
    xmlDocDumpFormatMemoryEnc(doc, &buffer, &size, "UTF-8", 0);
    // The bytes are copied here, before the libxml2 buffer is released.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    xmlFreeDoc(doc);
    return bytes;
}

// ---- reading ----

QVariant scalarFromType(const QString& content, const QString& type)
{
    // Drops the prefix: "xsd:int" becomes "int". Without a colon indexOf gives -1 and the whole
    // text is kept, which lets the XML-RPC element name "i4" be passed as a type.
    const QString kind = type.mid(type.indexOf(u':') + 1);
    bool ok = false;
    if (kind == QLatin1String("int") || kind == QLatin1String("short")
        || kind == QLatin1String("byte") || kind == QLatin1String("i4")) {
        const int number = content.trimmed().toInt(&ok);
        // Text that does not convert falls through to the end and is returned unchanged: "12x" or
        // 4294967296 declared as int comes back as a string.
        if (ok)
            return number;
    } else if (kind == QLatin1String("long") || kind == QLatin1String("integer")) {
        const qint64 number = content.trimmed().toLongLong(&ok);
        if (ok)
            return number;
    } else if (kind == QLatin1String("double") || kind == QLatin1String("float")
               || kind == QLatin1String("decimal")) {
        const double number = content.trimmed().toDouble(&ok);
        if (ok)
            return number;
    } else if (kind == QLatin1String("boolean")) {
        const QString b = content.trimmed();
        // Any text other than "true" or "1" counts as false, so a boolean has no fallback to text.
        return b == QLatin1String("true") || b == QLatin1String("1");
    }
    return content;
}

QVariant decodeSoapValue(xmlNodePtr node)
{
    const QList<xmlNodePtr> children = elementChildren(node);
    const QString type = attributeValue(node, "type");
    if (children.isEmpty()) {
        // An array without elements would otherwise be taken for a scalar and decoded as an empty
        // string.
        if (type.endsWith(QLatin1String("Array")) || !attributeValue(node, "arrayType").isNull())
            return QVariantList();
        return scalarFromType(contentOf(node), type);
    }
    // Servers may leave out the array type, so children that are all named "item" also make a
    // list, even if there is just one.
    bool allItems = true;
    for (xmlNodePtr child : children)
        allItems = allItems && localName(child) == QLatin1String("item");
    if (allItems || type.endsWith(QLatin1String("Array"))
        || !attributeValue(node, "arrayType").isNull()) {
        QVariantList list;
        for (xmlNodePtr child : children)
            list << decodeSoapValue(child);
        return list;
    }
    QVariantMap map;
    // If two children share a name, the later one replaces the earlier.
    for (xmlNodePtr child : children)
        map.insert(localName(child), decodeSoapValue(child));
    return map;
}

QVariant decodeRpcValue(xmlNodePtr value)
{
    const QList<xmlNodePtr> children = elementChildren(value);
    // A value without a type element is a string in XML-RPC. A null node also ends here and gives
    // an empty string.
    if (children.isEmpty())
        return contentOf(value);
    xmlNodePtr typed = children.first();
    const QString kind = localName(typed);
    if (kind == QLatin1String("struct")) {
        QVariantMap map;
        for (xmlNodePtr member : elementChildren(typed)) {
            xmlNodePtr name = firstChildNamed(member, "name");
            xmlNodePtr inner = firstChildNamed(member, "value");
            // A member lacking its name or its value is left out, and the rest of the struct is
            // still decoded.
            if (name && inner)
                map.insert(contentOf(name), decodeRpcValue(inner));
        }
        return map;
    }
    if (kind == QLatin1String("array")) {
        QVariantList list;
        // If the data element is missing, the lookup gives null and the list stays empty.
        for (xmlNodePtr inner : elementChildren(firstChildNamed(typed, "data")))
            list << decodeRpcValue(inner);
        return list;
    }
    // The element name serves as the type: "i4" gives an int and "double" a double, while "string"
    // or an unknown name returns the text.
    return scalarFromType(contentOf(typed), kind);
}

QVariantMap fault(const QVariant& code, const QVariant& string, const QVariant& extra)
{
    // Parts that are invalid variants are left out altogether, so callers can test for them with
    // contains().
    QVariantMap result{{SoapEnvelope::IsFaultKey, true}};
    if (code.isValid())
        result.insert(SoapEnvelope::FaultCodeKey, code);
    if (string.isValid())
        result.insert(SoapEnvelope::FaultStringKey, string);
    if (extra.isValid())
        result.insert(SoapEnvelope::FaultExtraKey, extra);
    return result;
}

QVariantMap decodeSoap(xmlNodePtr root)
{
    xmlNodePtr body = firstChildNamed(root, "Body");
    // A missing Body gives an empty list here, so it is reported by the same check as a Body
    // without elements.
    const QList<xmlNodePtr> parts = elementChildren(body);
    if (localName(root) != QLatin1String("Envelope") || parts.isEmpty())
        return fault({}, QStringLiteral("The reply holds no SOAP body."), {});
    // The first element in the body is either the fault or the wrapper around the returned values.
    xmlNodePtr first = parts.first();
    if (localName(first) == QLatin1String("Fault")) {
        QVariant code, string, extra;
        if (xmlNodePtr node = firstChildNamed(first, "faultcode"))
            code = contentOf(node);
        if (xmlNodePtr node = firstChildNamed(first, "faultstring"))
            string = contentOf(node);
        if (xmlNodePtr node = firstChildNamed(first, "detail")) {
            const QVariant detail = decodeSoapValue(node);
            // The extra part is made a map in every case because SOAPMan looks up "msg" in it.
            // Plain text "x" is stored as an entry "detail" with the value "x".
            extra = detail.typeId() == QMetaType::QVariantMap
                ? detail
                : QVariant(QVariantMap{{QStringLiteral("detail"), detail}});
        }
        return fault(code, string, extra);
    }
    const QList<xmlNodePtr> values = elementChildren(first);
    QVariantMap result;
    // A single returned value is the result itself and its element name is dropped. Two or more
    // become a map by name, and with none the result key stays absent, which is not a fault.
    if (values.size() == 1) {
        result.insert(SoapEnvelope::ResultKey, decodeSoapValue(values.first()));
    } else if (values.size() > 1) {
        QVariantMap map;
        for (xmlNodePtr value : values)
            map.insert(localName(value), decodeSoapValue(value));
        result.insert(SoapEnvelope::ResultKey, map);
    }
    return result;
}

QVariantMap decodeRpc(xmlNodePtr root)
{
    if (localName(root) != QLatin1String("methodResponse"))
        return fault({}, QStringLiteral("The reply is no XML-RPC method response."), {});
    if (xmlNodePtr faultNode = firstChildNamed(root, "fault")) {
        // A fault without a value decodes to an empty string and then to an empty map, so it is
        // still reported as a fault, but with no details.
        QVariantMap members = decodeRpcValue(firstChildNamed(faultNode, "value")).toMap();
        // take() removes the two standard members, so whatever remains in the map becomes the
        // extra part.
        const QVariant code = members.take(QStringLiteral("faultCode"));
        const QVariant string = members.take(QStringLiteral("faultString"));
        return fault(code, string, members.isEmpty() ? QVariant() : QVariant(members));
    }
    QVariantMap result;
    // Only the first parameter is read. Null passes through the nested lookups, so a response
    // without parameters gives a map with no result.
    xmlNodePtr param = firstChildNamed(firstChildNamed(root, "params"), "param");
    if (xmlNodePtr value = firstChildNamed(param, "value"))
        result.insert(SoapEnvelope::ResultKey, decodeRpcValue(value));
    return result;
}

} // namespace

QByteArray SoapEnvelope::requestDocument(Protocol protocol, const QString& method,
                                         const QString& methodNamespace,
                                         const QVariantMap& parameters, const QStringList& order)
{
    QStringList names;
    // The order list decides what is sent: a listed name without a value is skipped, and a
    // parameter that is not listed is not written.
    for (const QString& name : order) {
        if (!parameters.contains(name))
            continue;
        // A name such as "2nd" or "a b" is rejected, since SOAP uses it as an element name. The
        // check applies to XML-RPC as well, and it runs before the document is created, so
        // returning early leaves nothing to free.
        if (xmlValidateNCName(x(utf8(name).constData()), 0) != 0) {
            Console::log(QStringLiteral("SOAPMan"), QStringLiteral("requestDocument"),
                         Console::Error, QStringLiteral("parameter name is no XML name: ") + name);
            return {};
        }
        names << name;
    }
    if (xmlValidateNCName(x(utf8(method).constData()), 0) != 0) {
        Console::log(QStringLiteral("SOAPMan"), QStringLiteral("requestDocument"), Console::Error,
                     QStringLiteral("method name is no XML name: ") + method);
        return {};
    }

    xmlDocPtr doc = xmlNewDoc(x("1.0"));
    if (protocol == XMLRPC) {
        xmlNodePtr call = xmlNewNode(nullptr, x("methodCall"));
        // The root has to be attached first because addElement takes the document from its parent.
        xmlDocSetRootElement(doc, call);
        addTextElement(call, "methodName", method);
        xmlNodePtr params = addElement(call, "params");
        // XML-RPC parameters are positional: the names fix their sequence but are not written.
        for (const QString& name : names)
            writeRpcValue(addElement(params, "param"), parameters.value(name));
        return serialise(doc);
    }
    const char* schema = protocol == SOAP1999 ? "http://www.w3.org/1999/XMLSchema"
                                              : "http://www.w3.org/2001/XMLSchema";
    // The instance namespace, used for the type and nil attributes, is the chosen schema's address
    // with "-instance" added.
    const QByteArray instance = QByteArray(schema) + "-instance";
    xmlNodePtr envelope = xmlNewNode(nullptr, x("Envelope"));
    xmlDocSetRootElement(doc, envelope);
    xmlNsPtr env = xmlNewNs(envelope, x(EnvelopeNS), x("SOAP-ENV"));
    xmlSetNs(envelope, env);
    // These declarations are made once on the envelope, and the pointers are handed down so that
    // nested values refer to them. The "xsd" one needs no pointer because it appears only inside
    // attribute text.
    xmlNsPtr enc = xmlNewNs(envelope, x(EncodingNS), x("SOAP-ENC"));
    xmlNsPtr xsi = xmlNewNs(envelope, x(instance.constData()), x("xsi"));
    xmlNewNs(envelope, x(schema), x("xsd"));
    xmlNewNsProp(envelope, env, x("encodingStyle"), x(EncodingNS));
    xmlNodePtr body = xmlNewChild(envelope, env, x("Body"), nullptr);
    xmlNodePtr call = addElement(body, utf8(method));
    // Only the method element gets the caller's namespace; its parameters stay unqualified.
    if (!methodNamespace.isEmpty())
        xmlSetNs(call, xmlNewNs(call, x(utf8(methodNamespace).constData()), x("m")));
    for (const QString& name : names)
        writeSoapValue(call, name, parameters.value(name), xsi, enc);
    return serialise(doc);
}

QVariantMap SoapEnvelope::decodeReply(Protocol protocol, const QByteArray& document)
{
    // The parser may not fetch anything over the network, and its messages are kept off the error
    // output because failure is reported as a fault.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlReadMemory(document.constData(), static_cast<int>(document.size()), nullptr,
                                  nullptr, options);
    if (!doc)
        return fault({}, QStringLiteral("The reply is no XML document."), {});
    QVariantMap result;
    // Any document type declaration is refused before the tree is read, as it could define
    // entities that change the text the decoders see. SOAP itself does not permit one in a
    // message.
    if (doc->intSubset)
        result = fault({}, QStringLiteral("The reply carries a document type declaration."), {});
    else if (protocol == XMLRPC)
        result = decodeRpc(xmlDocGetRootElement(doc));
    else
        result = decodeSoap(xmlDocGetRootElement(doc));
    // The tree can go now because the decoders copied all names and texts into Qt strings.
    xmlFreeDoc(doc);
    return result;
}
