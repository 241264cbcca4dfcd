#pragma once

#include <QString>

#include "tests/support/TempDir.h"
#include "toolkit/foundation/UserDefaults.h"

// Points the shared user defaults at a fresh private store for the life of the test and
// registers the application's defaults, as a launch does (the support folder is the
// fixture's own folder). Restores the previous store on destruction.
class PrivateDefaults
{
public:
    explicit PrivateDefaults(bool registerApplicationDefaults = true);
    ~PrivateDefaults();
    PrivateDefaults(const PrivateDefaults&) = delete;
    PrivateDefaults& operator=(const PrivateDefaults&) = delete;

    UserDefaults& defaults() const { return UserDefaults::standardUserDefaults(); }
    QString storePath() const { return m_storePath; }
    QString supportPath() const { return m_dir.path(); }
    // The next launch: stored values are written and read anew, the registration made again.
    void relaunch();

private:
    void registerDefaults();

    TempDir m_dir;
    QString m_storePath;
    QString m_previousStorePath;
    bool m_register;
};
