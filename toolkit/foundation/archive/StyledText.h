#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// Text with attributes (fonts, colours, ...), the value that stands for an attributed string.
// Runs cover the text in order; their lengths count UTF-16 units. Attribute values are plain
// values (ColorValue for a colour, FontValue for a font, numbers, strings).
class QUILL_CORE_EXPORT StyledText
{
public:
    struct Run
    {
        int length = 0;
        QVariantMap attributes;
        bool operator==(const Run& other) const
        {
            return length == other.length && attributes == other.attributes;
        }
    };

    StyledText() = default;
    // One run over the whole text with the given attributes.
    explicit StyledText(const QString& string, const QVariantMap& attributes = {});
    StyledText(const QString& string, const QList<Run>& runs);

    QString string() const { return m_string; }
    QList<Run> runs() const { return m_runs; }
    // True when the runs' lengths add up to the text's length.
    bool runsCoverString() const;

    bool operator==(const StyledText& other) const
    {
        return m_string == other.m_string && m_runs == other.m_runs;
    }

private:
    QString m_string;
    QList<Run> m_runs;
};

Q_DECLARE_METATYPE(StyledText)
