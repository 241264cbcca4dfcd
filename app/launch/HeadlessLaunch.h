#pragma once

#include "core/CoreExport.h"

#include <QStringList>

#include <optional>

// The command line answered without the desktop: the help text, and the run of a document
// none of whose boxes needs the desktop's application object. Start-up does what the run
// needs first, in order: class initialisation, the operating-system line, the greeting and
// the reachability test; log lines reach standard error as the run asks.
namespace HeadlessLaunch {

// Whether these arguments are answered here, deciding a run from its document's boxes.
// Needs the application object; quiet (the document is read again for the run).
QUILL_CORE_EXPORT bool answers(const QStringList& arguments);

// Answers the command line once an application object exists: the exit status, or nothing
// when the desktop must take it.
QUILL_CORE_EXPORT std::optional<int> answer(const QStringList& arguments);

// The same with an application object of its own, gone again when the desktop must take it.
QUILL_CORE_EXPORT std::optional<int> run(int& argc, char** argv);

} // namespace HeadlessLaunch
