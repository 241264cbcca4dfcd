/*
 * Picks the launch's document from the arguments: a search's path and term, otherwise a single
 * argument after the program name.
 */
#include "app/desktop/LaunchDocument.h"

#include "app/launch/CommandLineRun.h"

LaunchDocument launchDocumentOf(const QStringList& arguments)
{
    const CommandLineRun::Request request = CommandLineRun::parse(arguments);
    if (request.action == CommandLineRun::Action::Search)
        return {request.path, request.term};
    return {arguments.size() == 2 ? arguments.at(1) : QString(), QString()};
}
