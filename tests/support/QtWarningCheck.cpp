#include "tests/support/QtWarningCheck.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>

struct ExpectedQtWarning::Entry
{
    QString fragment;
    int count = 0;
};

namespace {

struct State
{
    std::mutex mutex;
    QList<std::shared_ptr<ExpectedQtWarning::Entry>> expected;
    QStringList unexpected;
    bool stray = false;
    QtMessageHandler previous = nullptr;
};

State& state()
{
    static State* shared = new State(); // outlives every static that may still warn
    return *shared;
}

// Takes the messages recorded so far.
QStringList takeUnexpected()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    QStringList messages;
    messages.swap(s.unexpected);
    return messages;
}

// The offscreen platform that tests run on cannot raise windows or pass size hints, and says
// so for every window: a limit of the test platform, not a fault of the code under test.
bool offscreenPlatformLimit(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support"));
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    State& s = state();
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !offscreenPlatformLimit(message)) {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool allowed = false;
        for (const auto& entry : s.expected) {
            if (message.contains(entry->fragment)) {
                ++entry->count;
                allowed = true;
            }
        }
        if (!allowed)
            s.unexpected << message;
    }
    if (s.previous)
        s.previous(type, context, message);
}

class FailOnQtWarning : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& message : takeUnexpected())
            ADD_FAILURE() << "Qt warned: " << message.toStdString();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        const QStringList left = takeUnexpected();
        if (left.isEmpty())
            return;
        std::lock_guard<std::mutex> lock(state().mutex);
        state().stray = true;
    }
};

} // namespace

void QtWarningCheck::install()
{
    state().previous = qInstallMessageHandler(handler);
    // Appended last, so it ends each test before the printer reports the outcome.
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailOnQtWarning);
}

bool QtWarningCheck::strayMessagesSeen()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().stray;
}

ExpectedQtWarning::ExpectedQtWarning(const QString& fragment) : m_entry(std::make_shared<Entry>())
{
    m_entry->fragment = fragment;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().expected << m_entry;
}

ExpectedQtWarning::~ExpectedQtWarning()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().expected.removeOne(m_entry);
}

int ExpectedQtWarning::count() const
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return m_entry->count;
}
