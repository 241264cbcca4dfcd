/*
 * Switches the process-wide user defaults to a store file in the fixture's temporary folder, and
 * back again on destruction.
 */
#include "tests/support/PrivateDefaults.h"

#include "toolkit/foundation/PreferenceKeys.h"

// The previous path is read here, before the body redirects the store, so the destructor can put
// it back.
PrivateDefaults::PrivateDefaults(bool registerApplicationDefaults)
    : m_storePath(m_dir.filePath(QStringLiteral("defaults.store"))),
      m_previousStorePath(UserDefaults::privateStorePath()), m_register(registerApplicationDefaults)
{
    UserDefaults::setPrivateStorePath(m_storePath);
    registerDefaults();
}

PrivateDefaults::~PrivateDefaults()
{
    UserDefaults::setPrivateStorePath(m_previousStorePath);
}

void PrivateDefaults::relaunch()
{
    UserDefaults::resetStandardUserDefaults();
    registerDefaults();
}

void PrivateDefaults::registerDefaults()
{
    if (m_register)
        registerApplicationDefaults(UserDefaults::standardUserDefaults(), m_dir.path());
}
