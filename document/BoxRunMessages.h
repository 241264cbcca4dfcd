#pragma once

#include "core/CoreExport.h"

#include "engine/BoxBaseObj.h"

// Sends the run messages that only some box kinds understand; a box that does not know a
// message ignores it.
namespace BoxRunMessages {
QUILL_CORE_EXPORT void handleSourceObjectDidFinishPass(const BoxPtr& box);
// Whether handleSourceObjectDidFinishPass does anything for the box, so a run tells only these.
bool hearsSourcePass(const BoxPtr& box);
QUILL_CORE_EXPORT void handleDocumentSourcesFinishedLoading(const BoxPtr& box);
void emptyContents(const BoxPtr& box);
// A source drops what it loaded: an empty value array and an empty URL text.
void dropSourceData(const BoxPtr& box);
// A source lets go of its values and its finished loads, which it has handed on.
void releaseSourceValues(const BoxPtr& box);
// The number of loads a source still waits for (0 for other kinds).
int pendingLoadCount(const BoxPtr& box);
// The box types the runs tell apart.
inline const QString Source = QStringLiteral("Source");
inline const QString Processor = QStringLiteral("Processor");
inline const QString Results = QStringLiteral("Results");
inline const QString Export = QStringLiteral("Export");
inline const QString Report = QStringLiteral("Report");
} // namespace BoxRunMessages
