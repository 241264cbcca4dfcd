/*
 * Raises the length limit of line edits that exist at the time of the call; ones added later keep
 * theirs.
 */
#include "document/editsheet/FullLengthFields.h"

#include <QLineEdit>

#include <limits>

namespace FullLengthFields {

void liftLengthLimits(QWidget* root)
{
    if (!root)
        return;
    QList<QLineEdit*> fields = root->findChildren<QLineEdit*>();
    // findChildren never returns the root itself.
    if (auto* field = qobject_cast<QLineEdit*>(root))
        fields << field;
    for (QLineEdit* field : std::as_const(fields))
        field->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace FullLengthFields
