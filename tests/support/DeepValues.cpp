/*
 * Builds, archives and walks dictionaries nested to a chosen depth, and runs work on stacks of a
 * chosen size. Building and walking are loops, while archiving and releasing go through
 * StackRoom's large stack.
 */
#include "DeepValues.h"

#include <QThread>

#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StackRoom.h"

namespace DeepValues {

QVariantMap nestedDictionaries(int depth, const QString& key)
{
    QVariantMap level{{QStringLiteral("leaf"), QStringLiteral("bottom")}};
    for (int i = 0; i < depth; ++i) {
        // Built from the inside out: depth 2 wraps the leaf twice, so the leaf dictionary lies two
        // keys down.
        QVariantMap outer{{key, level}, {QStringLiteral("password"), QStringLiteral("secret")}};
        level = std::move(outer);
    }
    return level;
}

QByteArray archivedNestedDictionaries(int depth)
{
    QVariantMap value = nestedDictionaries(depth);
    QByteArray data;
    StackRoom::runOnLargeStack([&] { data = Archiver::archivedDataWithRootObject(value); });
    // Left to the closing brace, the value would be destroyed on the caller's stack, one recursion
    // per level.
    release(value);
    return data;
}

QVariant levelDown(const QVariantMap& top, int levels, const QString& key)
{
    QVariant value = top;
    for (int i = 0; i < levels && value.typeId() == QMetaType::QVariantMap; ++i) {
        const QVariant next = value.toMap().value(key);
        value = next;
    }
    return value;
}

void onStackOf(std::size_t bytes, const std::function<void()>& work)
{
    QThread* thread = QThread::create(work);
    thread->setStackSize(uint(bytes));
    thread->start();
    // Blocks until the work is done, so the work may refer to the caller's locals.
    thread->wait();
    delete thread;
}

void runReleaseOnLargeStack(const std::function<void()>& work)
{
    StackRoom::runOnLargeStack(work);
}

} // namespace DeepValues
