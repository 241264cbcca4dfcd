/*
 * Parses XML property-list data with libplist and converts the node tree to a QVariant. Size, form
 * and nesting depth are checked first, so refused data never reaches the parser.
 */
#include "toolkit/scripting/NSDataPList.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/PropertyListDepth.h"
#include "toolkit/scripting/PropertyListNodes.h"

#include <limits>

QVariant NSDataPList::propertyListFromXML(const QByteArray& data)
{
    QString error;
    plist_t root = nullptr;
    // libplist's XML reader also accepts other forms; only XML data is meant here.
    if (data.size() > std::numeric_limits<int32_t>::max())
        error = QStringLiteral("data too large");
    else if (!data.trimmed().startsWith('<'))
        error = QStringLiteral("data is not an XML property list");
    else if (PropertyListDepth::withinLimit(data, PropertyListNodes::MaximumDepth + 1, error))
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    // A null root with no error yet means the parser itself failed; the earlier checks leave their
    // own text.
    QVariant result;
    if (root) {
        result = PropertyListNodes::valueFromNode(root, error);
        // The tree is ours to free, once the conversion has read it, whether or not that
        // succeeded.
        plist_free(root);
    } else if (error.isEmpty()) {
        error = QStringLiteral("malformed XML property list");
    }
    if (!result.isValid())
        Console::logRaw(
            cocoaFormat(QStringLiteral("Error loading from Property List: %@"), {error}));
    return result;
}
