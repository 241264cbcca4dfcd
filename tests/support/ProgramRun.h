#pragma once

#include <QString>
#include <QStringList>

// The real Quillmere program of this build.
inline const QString QuillmereProgram = QStringLiteral(QUILL_BINARY_DIR "/bin/Quillmere");

struct ProgramOutcome
{
    int exitCode = -1;
    bool crashed = true;
    QString console; // standard error and standard output together
};

// Runs the program to its end in the working folder, with the private environment of
// privateProgramEnvironment(home) and the variables ("NAME=value") of `environment` added.
ProgramOutcome runProgram(const QStringList& arguments, const QString& workingFolder,
                          const QString& home, const QString& program = QuillmereProgram,
                          const QStringList& environment = {});
