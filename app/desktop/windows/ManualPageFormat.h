#pragma once

#include <QString>

// A manual page formatted for a terminal (groff's utf8 device, overstrike mode: "X\bX" is a
// bold X, "_\bX" an underlined one) as HTML: one <pre> block, bold and underlined runs marked,
// everything else escaped. The terminal device needs no helper program, unlike groff's own
// HTML device.
namespace ManualPageFormat {
QString htmlFromOverstrike(const QString& text);
} // namespace ManualPageFormat
