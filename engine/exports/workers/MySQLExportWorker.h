#pragma once

#include <QString>

#include "engine/exports/workers/ExportWorker.h"
#include "engine/exports/workers/MySQLClientInput.h"
#include "toolkit/sql/MySQLClientRun.h"

// MySQL: the run's results inserted through the mysql client at the end of the run, as one
// entry or as an entry per page.
class MySQLExportWorker : public ExportWorker
{
public:
    void atEnd(BoxExportObject& box) const override;
    // The single entry takes the upstream boxes' values as they stand at the end.
    bool readsInputValuesAtEnd(const BoxExportObject& box) const override;

    static bool handleMySQLExport(BoxExportObject& box);
    static bool handleMySQLExportMultiple(BoxExportObject& box);

private:
    static bool doMySQLQuery(BoxExportObject& box, const MySQLClientInput::NextText& statements,
                             const MySQLClientRun::Limits& limits);
    static QString inClientEncoding(BoxExportObject& box, const QString& text,
                                    unsigned long encoding);
    // The client path, checked; a null string with a log line when it cannot be run.
    static QString mysqlClientPath(BoxExportObject& box);
    // Runs the client on the statement text of `length` units (-1: not known, so it goes
    // to standard input); what went wrong (its output, a failure status, a limit), empty when
    // it ended well and wrote nothing. ok false when it could not run at all.
    static QString runMySQLClient(BoxExportObject& box, const MySQLClientInput::NextText& statement,
                                  qsizetype length, bool withConnectionWithoutUser, bool forceStdin,
                                  const MySQLClientRun::Limits& limits, bool& ok);
};
