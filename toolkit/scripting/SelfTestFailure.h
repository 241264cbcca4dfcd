#pragma once

#include "core/CoreExport.h"

#include <QString>

#include <stdexcept>

// What a start-up self-test throws when a check fails; the application's test runner
// catches it and reports its name and reason.
class QUILL_CORE_EXPORT SelfTestFailure : public std::runtime_error
{
public:
    explicit SelfTestFailure(
        const QString& reason,
        const QString& name = QStringLiteral("NSInternalInconsistencyException"))
        : std::runtime_error(reason.toStdString()), m_name(name), m_reason(reason)
    {
    }
    QString name() const { return m_name; }
    QString reason() const { return m_reason; }

private:
    QString m_name;
    QString m_reason;
};
