#pragma once

#include <QString>

#include <memory>

// Qt's warnings and critical messages fail the test during which they arrive: each one is a
// fault Qt noticed (a signal connected twice, a reply error set twice, a timer of another
// thread) that would otherwise only scroll past in the output. The test main installs the
// check; messages from any thread count. A message that arrives outside every test (while a
// suite is set up or torn down) fails the next test to end, or the run when none follows.
namespace QtWarningCheck {
void install();
// True when messages arrived that no test could be failed for.
bool strayMessagesSeen();
} // namespace QtWarningCheck

// For a test that provokes a Qt warning on purpose: while it lives, warnings and critical
// messages whose text contains the fragment are expected and fail nothing.
//
//     ExpectedQtWarning expected("QFile::open: File access not supported");
//     ... provoke it ...
//     EXPECT_EQ(expected.count(), 1);
class ExpectedQtWarning
{
public:
    explicit ExpectedQtWarning(const QString& fragment);
    ~ExpectedQtWarning();
    ExpectedQtWarning(const ExpectedQtWarning&) = delete;
    ExpectedQtWarning& operator=(const ExpectedQtWarning&) = delete;

    // How many matching messages arrived so far.
    int count() const;

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
};
