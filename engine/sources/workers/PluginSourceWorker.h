#pragma once

#include "engine/sources/workers/SourceWorker.h"

class QObject;

// A subtype that the registry does not hold names a plug-in: the loaded instance (adopting
// QUILPlugin_Protocol) is called with the box's entry for it.
class PluginSourceWorker : public SourceWorker
{
public:
    explicit PluginSourceWorker(QObject* plugin) : m_plugin(plugin) { }

    void start(BoxSourceObject& box) const override;

private:
    QObject* m_plugin;
};
