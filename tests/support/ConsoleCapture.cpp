/*
 * Swaps a collecting sink into Console for the object's lifetime and then restores the previous
 * one, so nested captures must end innermost first.
 */
#include "tests/support/ConsoleCapture.h"

ConsoleCapture::ConsoleCapture()
{
    m_previous = Console::setSink([this](const QString& line) { m_lines << line; });
}

ConsoleCapture::~ConsoleCapture()
{
    Console::setSink(std::move(m_previous));
}

bool ConsoleCapture::contains(const QString& fragment) const
{
    for (const QString& line : m_lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}
