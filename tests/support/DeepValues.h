#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>

// Values nested as deep as hostile input makes them (settings on the clipboard, in a
// document), and the stacks to handle them on: a walk that recurses per level fails on a
// small stack, and Qt's own destructors recurse per level, so deep values are let go on a
// large one.
namespace DeepValues {

// `depth` dictionaries inside one another, each holding the next under `key` and a
// "password" entry; the innermost holds {"leaf": "bottom"}.
QVariantMap nestedDictionaries(int depth, const QString& key = QStringLiteral("k"));
// The archive of nestedDictionaries(depth).
QByteArray archivedNestedDictionaries(int depth);
// The value `levels` dictionaries down under `key`; invalid when the chain ends earlier.
QVariant levelDown(const QVariantMap& top, int levels, const QString& key = QStringLiteral("k"));
// Runs the work on a thread with a stack of that size.
void onStackOf(std::size_t bytes, const std::function<void()>& work);
// Too small for a walk that recurses per level over many thousand levels.
inline void onSmallStack(const std::function<void()>& work)
{
    onStackOf(512 * 1024, work);
}
void runReleaseOnLargeStack(const std::function<void()>& work);
// Destroys what the holder keeps on a stack large enough for any depth.
template <class T>
void release(T& holder)
{
    runReleaseOnLargeStack([&holder] { holder = T(); });
}

} // namespace DeepValues
