#include "engine/processors/BoxProcessorObject.h"

#include "toolkit/foundation/Console.h"
#include "toolkit/text/TextProcessor.h"

namespace {

void notBuiltYet(const char* method)
{
    Console::log(QStringLiteral("BoxProcessorObject"), QString::fromLatin1(method),
                 QStringLiteral("WARNING"), QStringLiteral("not built yet"));
}

} // namespace

void BoxProcessorObject::doSubprocessStripTextInPlaceUsingTP(QString& text, TextProcessor& tp)
{
    Q_UNUSED(text);
    Q_UNUSED(tp);
    notBuiltYet("doSubprocessStripTextInPlace:usingTP:");
}

void BoxProcessorObject::doSubprocessUnixCmdUsingDataObjs()
{
    notBuiltYet("doSubprocessUnixCmdUsingDataObjs");
}

void BoxProcessorObject::doSubprocessUnixCmdPerformCmdOnString(QString& text)
{
    Q_UNUSED(text);
    notBuiltYet("doSubprocessUnixCmdPerformCmdOnString:");
}

void BoxProcessorObject::doSubprocessExcerpt()
{
    notBuiltYet("doSubprocessExcerpt");
}

void BoxProcessorObject::doSubprocessConcatenate()
{
    notBuiltYet("doSubprocessConcatenate");
}

void BoxProcessorObject::doSubprocessTableUsingDataObjs()
{
    notBuiltYet("doSubprocessTableUsingDataObjs");
}

QString BoxProcessorObject::doSubprocessTableReturningString(const QString& html)
{
    Q_UNUSED(html);
    notBuiltYet("doSubprocessTableReturningString:");
    return QString();
}

QVariantList BoxProcessorObject::doSubprocessTableReturningArray(const QString& html)
{
    Q_UNUSED(html);
    notBuiltYet("doSubprocessTableReturningArray:");
    return QVariantList();
}

void BoxProcessorObject::doSubprocessFixLinksUsingDataObjs()
{
    notBuiltYet("doSubprocessFixLinksUsingDataObjs");
}

QString BoxProcessorObject::doSubprocessHandleFixLinksInStringRelativeTo(const QString& text,
                                                                        const QString& baseURL)
{
    Q_UNUSED(text);
    Q_UNUSED(baseURL);
    notBuiltYet("doSubprocessHandleFixLinksInString:relativeTo:");
    return QString();
}

void BoxProcessorObject::doSubprocessConditional()
{
    notBuiltYet("doSubprocessConditional");
}

QString BoxProcessorObject::doSubprocessConditionalSubprocessor(const QString& text)
{
    Q_UNUSED(text);
    notBuiltYet("doSubprocessConditionalSubprocessor:");
    return QString();
}

void BoxProcessorObject::doSubprocessRemoveTag()
{
    notBuiltYet("doSubprocessRemoveTag");
}

void BoxProcessorObject::doSubprocessXSLT()
{
    notBuiltYet("doSubprocessXSLT");
}
