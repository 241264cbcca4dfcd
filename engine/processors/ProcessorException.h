#pragma once

#include <QString>

#include <stdexcept>

// What a worker raises when it must give up on its whole input (the excerpt of an array does
// so for an impossible range). The dispatch catches this type around the workers that may
// raise it, logs it, and hands on the value array as the worker left it.
class ProcessorException : public std::runtime_error
{
public:
    ProcessorException(const QString& name, const QString& reason)
        : std::runtime_error(reason.toStdString()), m_name(name), m_reason(reason)
    {
    }

    QString name() const { return m_name; }
    QString reason() const { return m_reason; }
    // "name: reason", the form the dispatch writes to the console.
    QString description() const { return m_name + QStringLiteral(": ") + m_reason; }

private:
    QString m_name;
    QString m_reason;
};
