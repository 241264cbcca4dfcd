#include "app/desktop/windows/OutsideText.h"

#include "toolkit/foundation/DirectionalText.h"

namespace OutsideText {

QString forDisplay(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text)
        if (!DirectionalText::isControl(c))
            shown.append(c);
    return shown;
}

} // namespace OutsideText
