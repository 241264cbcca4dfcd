#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Shapes of the arrays that travel between boxes and the operations on them. A 1-D array
// has no list among its elements, a 2-D array is a list of rows of strings, a 3-D array a
// non-empty list of 2-D arrays; an empty array is 1-D and 2-D at once but not 3-D.
// An instance examines one array (amArray); operations needing no instance are static.
class QUILL_CORE_EXPORT ArrayMan
{
public:
    // Transposition pad methods.
    enum PadMethod { PadIgnore = 0, PadPad = 1, PadTrim = 2 };

    ArrayMan() = default;
    explicit ArrayMan(const QVariantList& array);
    // A nil (invalid) variant leaves the empty array; a list becomes amArray.
    explicit ArrayMan(const QVariant& arrayOrNil);

    const QVariantList& amArray() const { return m_amArray; }
    void setAmArray(const QVariantList& array) { m_amArray = array; }

    bool arrayContainsOnlyStrings() const;
    bool arrayContainsOnlyArrays() const;
    bool arrayIs1D() const;
    bool arrayIs2D() const;
    bool arrayIs3D() const;
    bool arrayContainsOnlyObjectsOfSameTypeAs(const QVariant& object) const;
    bool OLDarrayContainsOnlyStrings() const;

    // The array flattened to one level; invalid (nil) when it has none of the three shapes.
    QVariant collapsedArray() const;
    // Cell n of every row long enough; invalid (nil) when no row has one or n < 0.
    QVariant extractColumn(int column) const;
    // Characters in all strings of a 1-D, 2-D or 3-D array; 0 for any other shape.
    uint arraySize() const;
    // Moves one element; to == -1 or past the end appends it.
    void handleMoveObjectInArrayFromObjectToObject(int from, int to);
    // Applies the operation to every string at any depth; a null result drops the string.
    QVariantList processArrayItemsWithObjectUsingSelector(
        const std::function<QString(const QString&)>& operation) const;
    void testArray() const;
    void whatsInArray() const;

    static QVariantList uniqueArray(const QVariantList& array);
    static int countSubElements(const QVariantList& array);
    static QVariantList joinSubElements(const QVariantList& array);
    static bool arrayContainsString(const QVariantList& array, const QString& string);
    static QVariantList collapse2DArrayTo1DUsingDelimiter(const QVariantList& array,
                                                          const QString& delimiter);
    static QVariantList transposeColumnsToRows(const QVariantList& columns);
    static QVariantList transposeColumnsToRowsPadMethod(const QVariantList& columns, int padMethod);
    // "maxCharacters" (int) and "avgCharacters" (float) of a list of strings; else empty.
    static QVariantMap arrayStats(const QVariantList& array);
    static void testArray(const QVariantList& array);
    // The start-up self-test; throws SelfTestFailure on a failed check.
    static void arrayManTestSuite();

private:
    QVariantList m_amArray;
};
