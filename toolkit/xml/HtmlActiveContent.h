#pragma once

#include "core/CoreExport.h"

#include <QString>

// HTML from outside (a downloaded page's text) made inert before it is written into a file a
// browser opens: script, style, iframe, object and embed elements, event-handler attributes
// ("on..." ) and javascript: URLs are found with libxml2's HTML parser and removed.
namespace HtmlActiveContent {

// The markup as it came when it holds none of those; otherwise the markup the parser read
// with them taken out.
QUILL_CORE_EXPORT QString inert(const QString& markup);

} // namespace HtmlActiveContent
