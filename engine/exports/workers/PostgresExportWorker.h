#pragma once

#include <QString>
#include <QVariantMap>

#include "engine/exports/workers/ExportWorker.h"

// Postgres: the run's results inserted through the database plug-in at the end of the run.
class PostgresExportWorker : public ExportWorker
{
public:
    void atEnd(BoxExportObject& box) const override;

    static QString buildInsertQueryFromResultsUsingSettings(const BoxExportObject& box,
                                                            const QVariantMap& settings);

private:
    static bool handlePostgresExport(BoxExportObject& box);
};
