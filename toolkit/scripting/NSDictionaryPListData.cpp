/*
 * Builds a libplist node tree from the value, writes it as XML and copies that text into a byte
 * array.
 */
#include "toolkit/scripting/NSDictionaryPListData.h"

#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/PropertyListNodes.h"

#include <cstdlib>

QByteArray NSDictionaryPListData::xmlDataFromPropertyList(const QVariant& propertyList)
{
    QString error;
    plist_t root = PropertyListNodes::nodeFromValue(propertyList, error);
    if (!root) {
        Console::log(QStringLiteral("NSDictionaryPListData"),
                     QStringLiteral("xmlDataFromPropertyList"), Console::Error, error);
        return {};
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    // Copies the text, so the buffer libplist allocated can be freed right after.
    QByteArray result(xml, qsizetype(length));
    std::free(xml);
    return result;
}
