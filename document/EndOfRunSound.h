#pragma once

#include <QString>

// The sounds at the end of a run, through libcanberra: a named system sound (not started
// again while it still plays) and the beep. Without a sound server both stay silent.
class EndOfRunSound
{
public:
    static EndOfRunSound& shared();
    void playNamed(const QString& name);
    void beep();

    ~EndOfRunSound();
    EndOfRunSound(const EndOfRunSound&) = delete;
    EndOfRunSound& operator=(const EndOfRunSound&) = delete;

private:
    EndOfRunSound();
    bool ready();

    struct ca_context* m_context = nullptr;
    bool m_tried = false;
};
