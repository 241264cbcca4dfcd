// One library for every test bundle: each bundle's Info.plist picks a different principal
// class, so the same code can be a good plug-in or a broken one. Every class call is noted
// in the application object's "quilTestPluginJournal" property, which the tests read.

#include "toolkit/plugins/QUILPluginProtocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

#include <cstring>
#include <memory>

namespace {

void note(const QString& line)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QStringList journal = app->property("quilTestPluginJournal").toStringList();
    journal << line;
    app->setProperty("quilTestPluginJournal", journal);
}

} // namespace

class QUILTestPlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    QVariant doPlugin(const QVariantMap& settings) override
    {
        if (settings.value(QStringLiteral("fail")).toBool())
            return QVariant();
        return QStringLiteral("plug-in text for ")
            + settings.value(QStringLiteral("name")).toString();
    }
    QObject* contentViewForType(const QString& type) override
    {
        return type == QLatin1String("Source") ? &m_view : nullptr;
    }
    QVariantMap settings() const override { return m_settings; }
    void configureWithSettings(const QVariantMap& settings) override { m_settings = settings; }

private:
    QObject m_view;
    QVariantMap m_settings;
};

namespace {

// What one principal class does when the host asks it.
struct Behaviour
{
    const char* name;
    int protocolVersion;
    bool isPluginClass;
    int initializeLimit; // answers YES this many times, NO afterwards
    enum Instance { Protocol, PlainObject, None } instance;
};

class TestPluginClass : public QUILPluginClass
{
public:
    explicit TestPluginClass(const Behaviour& behaviour) : m_behaviour(behaviour) { }
    bool initializePluginClass(const QString& bundlePath) override
    {
        note(name() + QStringLiteral(":initialize:") + QFileInfo(bundlePath).fileName());
        return m_initializations++ < m_behaviour.initializeLimit;
    }
    void terminatePluginClass() override
    {
        note(name() + QStringLiteral(":terminate"));
        m_instance.reset();
    }
    QObject* instantiatePlugin() override
    {
        note(name() + QStringLiteral(":instantiate"));
        if (m_behaviour.instance == Behaviour::Protocol)
            m_instance = std::make_unique<QUILTestPlugin>();
        else if (m_behaviour.instance == Behaviour::PlainObject)
            m_instance = std::make_unique<QObject>();
        if (m_instance)
            m_instance->setObjectName(name());
        return m_instance.get();
    }

private:
    QString name() const { return QString::fromLatin1(m_behaviour.name); }

    Behaviour m_behaviour;
    int m_initializations = 0;
    std::unique_ptr<QObject> m_instance;
};

const Behaviour kBehaviours[] = {
    {"QUILTestPlugin", QUILPluginProtocolVersion, true, 1000, Behaviour::Protocol},
    {"QUILSecondTestPlugin", QUILPluginProtocolVersion, true, 1000, Behaviour::Protocol},
    {"QUILPostgresPlugin", QUILPluginProtocolVersion, true, 1000, Behaviour::Protocol},
    {"WrongVersionPlugin", QUILPluginProtocolVersion + 1, true, 1000, Behaviour::Protocol},
    {"NotAdoptingPlugin", QUILPluginProtocolVersion, true, 1000, Behaviour::PlainObject},
    {"NotAClassPlugin", QUILPluginProtocolVersion, false, 1000, Behaviour::Protocol},
    {"RefusesInitPlugin", QUILPluginProtocolVersion, true, 0, Behaviour::Protocol},
    {"InitOnceNilPlugin", QUILPluginProtocolVersion, true, 1, Behaviour::None},
    {"NilInstancePlugin", QUILPluginProtocolVersion, true, 1000, Behaviour::None},
};

} // namespace

extern "C" Q_DECL_EXPORT const QUILPluginClassEntry* QUILPluginClassNamed(const char* className)
{
    static std::unique_ptr<TestPluginClass> classes[std::size(kBehaviours)];
    static QUILPluginClassEntry entries[std::size(kBehaviours)];
    for (size_t i = 0; i < std::size(kBehaviours); ++i) {
        if (std::strcmp(kBehaviours[i].name, className) != 0)
            continue;
        if (!classes[i])
            classes[i] = std::make_unique<TestPluginClass>(kBehaviours[i]);
        entries[i] = {kBehaviours[i].protocolVersion,
                      kBehaviours[i].isPluginClass ? classes[i].get() : nullptr};
        return &entries[i];
    }
    return nullptr;
}

#include "TestPlugin.moc"
