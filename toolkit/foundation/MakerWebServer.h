#pragma once

#include <QString>

// The base URL of the maker's web server: the version file, the download page and the
// feedback page lie under it. Registered empty, because no server is ours to name; the
// version check is then skipped.
inline const QString QUILPrefKeyMakerWebServerURL =
    QStringLiteral("QUIL Pref Key Maker Web Server URL");
