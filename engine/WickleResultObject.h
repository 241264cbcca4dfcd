#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

#include "engine/ObjectSpecifier.h"
#include "toolkit/foundation/archive/ArchivableObject.h"

class BoxBaseObj;
class WickleResultObject;

using WickleResultPtr = std::shared_ptr<WickleResultObject>;

// One time-stamped node of the tree a results box keeps: a text entry (type "String"), an
// array entry (type "Array") or a run record whose dataArray holds entries (type nil).
// Parents are not owned; only a results box's run records have them.
class QUILL_CORE_EXPORT WickleResultObject : public ArchivableObject,
                                             public ScriptableObject,
                                             public std::enable_shared_from_this<WickleResultObject>
{
public:
    struct Uninitialized
    { };

    static constexpr int WKRVersion = 1;

    static void initialize();

    WickleResultObject();
    explicit WickleResultObject(Uninitialized);
    ~WickleResultObject() override;
    WickleResultObject(const WickleResultObject&) = delete;
    WickleResultObject& operator=(const WickleResultObject&) = delete;

    // The class version the record was read with (0 for a record made here).
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    QDateTime datestamp() const { return m_datestamp; }
    void setDatestamp(const QDateTime& date) { m_datestamp = date; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString data() const { return m_data; }
    void setData(const QString& data) { m_data = data; }
    const QVariantList& dataArray() const { return m_dataArray; }
    QVariantList& dataArray() { return m_dataArray; }
    void setDataArray(const QVariantList& entries) { m_dataArray = entries; }
    // "Array", "String" or nil (a null string).
    QString type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }

    std::shared_ptr<BoxBaseObj> parentBoxObject() const { return m_parentBoxObject.lock(); }
    // Also makes the box the parent object.
    void setParentBoxObject(const std::shared_ptr<BoxBaseObj>& box);
    std::shared_ptr<ScriptableObject> parentObject() const { return m_parentObject.lock(); }
    // A null parent is refused with a console line; the old parent stays.
    void setParentObject(const std::shared_ptr<ScriptableObject>& parent);

    QString description() const;
    // An index specifier under the parent box's "dataArray", for records the box lists;
    // nullptr for any other record.
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override;

    QString className() const override { return QStringLiteral("WickleResultObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

private:
    int m_version = 0;
    QDateTime m_datestamp;
    QString m_title;
    QString m_data;
    QVariantList m_dataArray;
    QString m_type;
    std::weak_ptr<BoxBaseObj> m_parentBoxObject;
    std::weak_ptr<ScriptableObject> m_parentObject;
};

Q_DECLARE_METATYPE(WickleResultPtr)
