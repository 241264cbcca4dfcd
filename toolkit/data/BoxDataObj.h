#pragma once

#include "core/CoreExport.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>

#include "toolkit/foundation/archive/ArchivableObject.h"
#include "toolkit/text/TextTable.h"

// The unit of data that travels between boxes: one payload (a text, a StyledText, raw bytes,
// a list, or nothing), the URL or label it came from, the kind of box that made it and a size
// derived from the payload. Inside lists it travels as a QVariant holding
// std::shared_ptr<BoxDataObj> (toVariant / fromVariant).
class QUILL_CORE_EXPORT BoxDataObj : public ArchivableObject
{
public:
    // Kind tags.
    enum { KindNone = 0, KindSource = 1, KindProcessor = 2, KindReport = 4 };

    // Empty raw bytes, kind 0, size 0, an empty URL text.
    BoxDataObj();
    // An invalid payload leaves the empty bytes, a null URL the empty text.
    BoxDataObj(const QVariant& data, int type, const QString& sourceURL);
    ~BoxDataObj() override;

    static std::shared_ptr<BoxDataObj> create() { return std::make_shared<BoxDataObj>(); }
    static std::shared_ptr<BoxDataObj>
    initWithDataOfTypeFromSourceURL(const QVariant& data, int type, const QString& sourceURL);
    static QVariant toVariant(const std::shared_ptr<BoxDataObj>& object);
    // The data object a list element holds, or nullptr.
    static std::shared_ptr<BoxDataObj> fromVariant(const QVariant& value);

    // Registers the archive class (version 0) and the list form; done once, also by the
    // constructors.
    static void initialize();

    // A text held as its Latin-1 bytes comes out as the text, made afresh on each call.
    QVariant boxDataObject() const;
    // Applies the size rule unless the new payload equals the one held.
    void setBoxDataObject(const QVariant& payload);
    // A text payload held as the Latin-1 bytes that spell it, one byte per character: half
    // the memory of the text, which stays unmade until the payload is read, and then is only
    // a passing copy. Many pages held at once thus cost their bytes, not twice as much again.
    // Same size and text form as the text itself; empty bytes give the empty text.
    void setLatin1TextPayload(const QByteArray& bytes);
    // The bytes of a text held so; null for any other payload.
    QByteArray latin1TextPayload() const;
    // A list payload (of texts, or of rows of texts) held as one table: a few bytes a cell
    // instead of a QVariant and a QString each. It reads as the list it stands for, made
    // afresh on each call, and archives as that list.
    void setTextTablePayload(TextTable table);
    // The table of a list held so; nullptr for any other payload.
    const TextTable* textTablePayload() const;
    // The payload itself, for changing it in place (the size stays as it was); a text held
    // as bytes is made and held as the text from then on.
    QVariant& mutableBoxDataObject();

    int boxDataType() const { return m_boxDataType; }
    void setBoxDataType(int type) { m_boxDataType = type; }
    // The size of a list or styled text is its archive's length, worked out when first asked
    // (few ask, and archiving a long list costs more than making it).
    quint32 boxDataSize() const;
    void setBoxDataSize(quint32 size) { m_boxDataSize = size; }
    QString boxSourceURL() const { return m_boxSourceURL; }
    void setBoxSourceURL(const QString& url) { m_boxSourceURL = url; }

    // The payload as text, or a null QString when it has none.
    QString stringValue() const;
    virtual QString description() const;

    QString className() const override { return QStringLiteral("BoxDataObj"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

    // The size rule on its own.
    static quint32 sizeOfPayload(const QVariant& payload);

protected:
    // The unarchiver's starting point: nothing set, not even the defaults of init.
    struct Unset
    { };
    explicit BoxDataObj(Unset);

private:
    static QString stringValueOfList(const QVariantList& list);

    // A text held as the Latin-1 bytes that spell it (never null bytes).
    struct Latin1Text
    {
        QByteArray bytes;
    };
    // The payload in the one form it is held in: as it was set, as Latin-1 bytes, or as a
    // table of texts.
    using Payload = std::variant<QVariant, Latin1Text, std::shared_ptr<const TextTable>>;

    Payload m_payload;
    int m_boxDataType = 0;
    // Measured when first read: measuring a list means archiving it, and most data objects
    // of a run are never asked for their size.
    mutable std::optional<quint32> m_boxDataSize = 0;
    QString m_boxSourceURL;
};

Q_DECLARE_METATYPE(std::shared_ptr<BoxDataObj>)
// Two pointers that move as their bytes: a QVariant holds it in place, not in a box of its own
// on the heap, and a run of many pages holds one such QVariant per page and list. Declared
// here, with the type, so that every QVariant of it agrees.
Q_DECLARE_TYPEINFO(std::shared_ptr<BoxDataObj>, Q_RELOCATABLE_TYPE);
