#pragma once

#include "core/CoreExport.h"

#include <QStringList>

#include <functional>
#include <optional>

#include "engine/BoxBaseObj.h"

// The headless run of a document file from the shell. Every message goes to the console
// (standard error), not to the log window.
class QUILL_CORE_EXPORT CommandLineRun
{
public:
    enum class Action { OrdinaryLaunch, Help, Run, Search, IncorrectArguments };
    struct Request
    {
        Action action = Action::OrdinaryLaunch;
        QString path;
        bool debug = false;
        // Search: the term to look for in the document at path once its window is up.
        QString term;
    };
    enum ExitStatus { Completed = 0, Errors = 1, Refused = 2 };
    using Printer = std::function<void(const QString&)>;
    // Called with the boxes once the document is read, before they run.
    using Preparation = std::function<void(const BoxList&)>;

    // The arguments with the program's path first.
    static Request parse(const QStringList& arguments);
    // Answers the request; the exit status, or nothing for an ordinary launch.
    static std::optional<int> execute(const QStringList& arguments, const Printer& print,
                                      const Preparation& prepare = {});
    // The boxes of the document file, or nullopt with `error` saying why; `contents`, when
    // given, becomes the file's bytes.
    static std::optional<BoxList> readDocument(const QString& path, QString* error,
                                               qsizetype* bytes = nullptr,
                                               QByteArray* contents = nullptr);
    // Reads the document as readDocument does and keeps the outcome, with the console lines
    // the reading wrote, for the run of the same path (in either half) to take instead of
    // reading it again: the launch reads it to decide which half runs it.
    static const std::optional<BoxList>& readAndKeepDocument(const QString& path);
    // Drops a kept document that no run took.
    static void forgetKeptDocument();
    // Runs the boxes; true when no box has an error at the end.
    static bool doProcessSetOfBoxObjectsWithDebug(const BoxList& boxes, bool debug,
                                                  const Printer& print);
    static QString helpText();
};
