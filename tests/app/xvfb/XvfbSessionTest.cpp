// The private X servers themselves: sessions started at the same moment, as parallel test
// programs start them, each get a display served by their own server.
#include "tests/app/xvfb/XvfbSession.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(XvfbSession, SessionsStartedTogetherEachGetTheirOwnServer)
{
    constexpr int kSessions = 6;
    std::vector<std::unique_ptr<XvfbSession>> sessions(kSessions);
    {
        std::vector<std::thread> starts;
        for (auto& session : sessions)
            starts.emplace_back([&session] { session = std::make_unique<XvfbSession>(); });
        for (auto& start : starts)
            start.join();
    }
    if (!sessions.front()->isRunning())
        GTEST_SKIP() << "no X server: " << sessions.front()->error().toStdString();

    QSet<QString> displays;
    for (const auto& session : sessions) {
        ASSERT_TRUE(session->isRunning()) << session->error().toStdString();
        displays.insert(session->display());
    }
    EXPECT_EQ(displays.size(), kSessions);

    // A mark left on each root window is seen only through the session that left it: a
    // session riding on another's server would read the other's mark.
    const QString property = QStringLiteral("QUILL_SESSION_MARK");
    for (int i = 0; i < kSessions; ++i)
        sessions[i]->run(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("-f"), property,
                          QStringLiteral("8s"), QStringLiteral("-set"), property,
                          QStringLiteral("mark%1").arg(i)});
    for (int i = 0; i < kSessions; ++i)
        EXPECT_EQ(sessions[i]->run(QStringLiteral("xprop"), {QStringLiteral("-root"), property}),
                  QStringLiteral("%1(STRING) = \"mark%2\"\n").arg(property).arg(i))
            << sessions[i]->display().toStdString();
}

} // namespace
