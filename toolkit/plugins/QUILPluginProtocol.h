#pragma once

#include "core/CoreExport.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// What a plug-in instance does. The instance is a QObject that also implements this and
// names it with Q_INTERFACES, so boxes reach it with qobject_cast.
class QUILL_CORE_EXPORT QUILPlugin_Protocol
{
public:
    virtual ~QUILPlugin_Protocol() = default;
    // The plug-in's work; an invalid answer is an error (a source plug-in answers its data,
    // the database plug-in a text that is empty on success).
    virtual QVariant doPlugin(const QVariantMap& settings) = 0;
    // The settings view for a box type ("Source" or "Export"), or nullptr.
    virtual QObject* contentViewForType(const QString& type) = 0;
    virtual QVariantMap settings() const = 0;
    virtual void configureWithSettings(const QVariantMap& settings) = 0;
};

#define QUILPlugin_Protocol_iid "org.quillmere.QUILPlugin_Protocol"
Q_DECLARE_INTERFACE(QUILPlugin_Protocol, QUILPlugin_Protocol_iid)

// The class side of a plug-in: set up with its bundle, make the one instance, let go.
class QUILL_CORE_EXPORT QUILPluginClass
{
public:
    virtual ~QUILPluginClass() = default;
    virtual bool initializePluginClass(const QString& bundlePath) = 0;
    // Releases everything the class holds, its instance included.
    virtual void terminatePluginClass() = 0;
    // The one instance (owned by the class), or nullptr to refuse the plug-in.
    virtual QObject* instantiatePlugin() = 0;
};

// The bundle's library exports one C function, QUILPluginClassNamed, answering the entry of
// the class with that name or nullptr when the library has no such class.
inline constexpr int QUILPluginProtocolVersion = 1;
struct QUILL_CORE_EXPORT QUILPluginClassEntry
{
    int protocolVersion; // QUILPluginProtocolVersion when the class adopts the protocol
    QUILPluginClass* pluginClass; // nullptr when the class is not a plug-in class at all
};
using QUILPluginClassLookup = const QUILPluginClassEntry* (*)(const char* className);
inline constexpr const char* QUILPluginEntryPointName = "QUILPluginClassNamed";
