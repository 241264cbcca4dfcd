// The bundle's one entry point: the host asks it for the principal class by name.

#include "plugins/history/QUILSafariPlugin.h"

#include <cstring>

extern "C" Q_DECL_EXPORT const QUILPluginClassEntry* QUILPluginClassNamed(const char* className)
{
    static QUILPluginClassEntry entry{QUILPluginProtocolVersion, &QUILSafariPluginClass::shared()};
    return className && std::strcmp(className, "QUILSafariPlugin") == 0 ? &entry : nullptr;
}
