#pragma once

#include <QDateTime>

#include "document/BoxGraphRun.h"
#include "engine/BoxBaseObj.h"

class LogMessageSender;
class MyDocument;

// A document's run from its start to its end: refuses a second run or a graph that loops,
// walks the boxes (BoxGraphRun) writing the run's lines, and at the end plays the sound,
// marks the document changed and writes the time it took. A cancel stops the animation at
// once; the walk then skips what is left. The document owns one and tells its views.
class DocumentRun
{
public:
    explicit DocumentRun(MyDocument& document);

    void start();
    void cancel();
    bool isRunning() const { return m_running; }
    // From the start of a run to its end or its cancel.
    bool isProcessing() const { return m_processing; }
    bool shouldCancel() const { return m_shouldCancel; }
    void setShouldCancel(bool cancel) { m_shouldCancel = cancel; }
    QDateTime startTime() const { return m_startTime; }

private:
    void begin();
    void noteStep(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target);
    void finish();
    void setProcessing(bool processing);

    MyDocument& m_document;
    LogMessageSender* m_logger = nullptr;
    QDateTime m_startTime;
    bool m_shouldCancel = false;
    bool m_running = false;
    bool m_processing = false;
};
