#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/FieldBindings.h"
#include "engine/BoxBaseObj.h"

// The sheet of one subtype: its Designer form, its {row, control} bindings and what its own
// buttons and tables do. Each lives in a file of its own, beside its .ui, and enters itself in
// its kind's list under the view name its registry line gives; the kind's panel makes every
// listed sheet when the sheet's window loads, keeps them, and hands each fill and write-back
// to the bindings of the copy's subtype.
template <class B>
class SubtypeSheet
{
public:
    using Box = B;
    virtual ~SubtypeSheet() = default;
    // The bindings, in the order the rows are written; asked once, when the sheet is made.
    virtual QList<FieldBinding<Box>> bindings() = 0;
    // The kind's panel shows a copy of its kind, of whatever subtype: the sheet's tables and
    // buttons act on this one from now on.
    void editCopy(const std::shared_ptr<BoxBaseObj>& copy)
    {
        m_copy = copy;
        showCopy(copy);
    }

protected:
    // The tables show the copy's lists.
    virtual void showCopy(const std::shared_ptr<BoxBaseObj>& /*copy*/) { }
    // The copy under edit while it lives, else nullptr.
    Box* copyUnderEdit() const { return dynamic_cast<Box*>(m_copy.lock().get()); }

private:
    std::weak_ptr<BoxBaseObj> m_copy;
};

// A sheet built on its Designer form, which is made and put in the sheet's panel cache first.
template <class B, class Form>
class FormSheet : public SubtypeSheet<B>
{
public:
    explicit FormSheet(EditSheet& sheet) : m_sheet(sheet) { installForm(sheet, m_form); }

protected:
    EditSheet& m_sheet;
    Form m_form;
};

// The subtype sheets of one box kind: the list every sheet file enters itself in, by view
// name, and the sheets a kind's panel made from it, whose bindings it fills and writes back.
template <class Box>
class SubtypeSheets
{
public:
    using Maker = std::unique_ptr<SubtypeSheet<Box>> (*)(EditSheet& sheet);

    static QMap<QString, Maker>& makers()
    {
        static QMap<QString, Maker> makers;
        return makers;
    }

    // Makes every listed sheet on the sheet's panel cache; viewOf gives the view name of a
    // subtype's panel, or an empty one.
    SubtypeSheets(EditSheet& sheet, QString (*viewOf)(const QString& subtype)) : m_panels(viewOf)
    {
        const QMap<QString, Maker>& all = makers();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            m_sheets.push_back(it.value()(sheet));
            m_panels.add({it.key(), m_sheets.back()->bindings()});
        }
    }

    // Every sheet's tables and buttons act on the copy from now on.
    void editCopy(const std::shared_ptr<BoxBaseObj>& copy)
    {
        for (const std::unique_ptr<SubtypeSheet<Box>>& sheet : m_sheets)
            sheet->editCopy(copy);
    }
    SubtypePanels<Box>& panels() { return m_panels; }
    const SubtypePanels<Box>& panels() const { return m_panels; }

private:
    std::vector<std::unique_ptr<SubtypeSheet<Box>>> m_sheets;
    // After the sheets, so it goes first: its bindings call into them.
    SubtypePanels<Box> m_panels;
};

// Enters a sheet class in its kind's list at load time: one object of it, at file scope in the
// sheet's file (the library is linked whole, so every such file is loaded).
template <class Sheet>
struct SheetEntry
{
    explicit SheetEntry(const char* viewName)
    {
        SubtypeSheets<typename Sheet::Box>::makers().insert(
            QString::fromLatin1(viewName),
            [](EditSheet& sheet) -> std::unique_ptr<SubtypeSheet<typename Sheet::Box>> {
                return std::make_unique<Sheet>(sheet);
            });
    }
};
