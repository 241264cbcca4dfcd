#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of a UTF-8 delimited file as Python's csv module reads them in its strict mode:
// the standard reader of the format, which refuses a malformed quote. Nothing when python3
// fails or refuses the file (the reason goes to the failure message).
std::optional<QList<QStringList>> csvRowsOf(const QString& path, QChar delimiter = u',');
