#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <cstring>
#include <variant>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/processor/SheetControls.h"

// One settings row of a box, by its key, tied to the controls that edit it: how the fill
// shows the row and how the write-back stores the controls. The controls say whether the
// user edited the row: OK writes a row back only when one of them changed since the fill, so
// an untouched OK never rewrites a value through a control that cannot show it exactly. A
// binding without controls is written at every OK. A subtype's panel is a view name and its
// bindings, in the order the rows are written (which matters where one setter depends on
// another field, as a password does on its user).
template <class Box>
struct FieldBinding
{
    QString key;
    QList<QWidget*> controls;
    std::function<void(const Box&)> fill;
    std::function<void(Box&)> writeBack;
};

template <class Box>
struct SubtypePanel
{
    QString viewName;
    QList<FieldBinding<Box>> fields;
};

// The panels of one box kind, each under its view name; a subtype's panel is the one its
// kind names for it (a registry entry's panel). fill and writeBack answer false for a subtype
// without a panel, having touched nothing.
template <class Box>
class SubtypePanels
{
public:
    // viewOf gives the view name of a subtype's panel, or an empty one.
    explicit SubtypePanels(QString (*viewOf)(const QString& subtype)) : m_viewOf(viewOf) { }

    void add(SubtypePanel<Box> panel) { m_panels.insert(panel.viewName, panel); }
    const SubtypePanel<Box>* find(const QString& subtype) const
    {
        const auto it = m_panels.constFind(m_viewOf(subtype));
        return it == m_panels.constEnd() ? nullptr : &*it;
    }
    // The row keys the subtype's panel binds, in write order.
    QStringList keys(const QString& subtype) const
    {
        QStringList keys;
        if (const SubtypePanel<Box>* panel = find(subtype)) {
            for (const FieldBinding<Box>& field : panel->fields)
                keys << field.key;
        }
        return keys;
    }
    bool fill(const QString& subtype, const Box& box)
    {
        const SubtypePanel<Box>* panel = find(subtype);
        m_filledSubtype.clear();
        m_filledStates.clear();
        m_showsUnstored.clear();
        if (!panel)
            return false;
        for (const FieldBinding<Box>& field : panel->fields) {
            if (field.fill)
                field.fill(box);
        }
        // After every fill: a later binding may set a control an earlier one also shows.
        for (const FieldBinding<Box>& field : panel->fields) {
            m_filledStates << SheetControls::controlStates(field.controls);
            m_showsUnstored << showsItemOverNothing(field, box);
        }
        m_filledSubtype = subtype;
        return true;
    }
    bool writeBack(const QString& subtype, Box& box)
    {
        const SubtypePanel<Box>* panel = find(subtype);
        if (!panel)
            return false;
        const bool filled = subtype == m_filledSubtype;
        QList<QVariantList> written;
        for (qsizetype i = 0; i < panel->fields.size(); ++i) {
            const FieldBinding<Box>& field = panel->fields.at(i);
            written << SheetControls::controlStates(field.controls);
            const bool edited = !filled || field.controls.isEmpty()
                || written.last() != m_filledStates.value(i) || m_showsUnstored.value(i);
            if (field.writeBack && edited)
                field.writeBack(box);
        }
        // The copy now holds what the controls show.
        m_filledSubtype = subtype;
        m_filledStates = written;
        m_showsUnstored = QList<bool>(written.size(), false);
        return true;
    }

private:
    // A pop-up showing an item over an empty stored value: OK stores the item shown, as the
    // user sees it chosen, even untouched.
    static bool showsItemOverNothing(const FieldBinding<Box>& field, const Box& box)
    {
        const QByteArray key = field.key.toLatin1();
        for (const auto& row : Box::settingsTable()) {
            if (key.isEmpty() || std::strcmp(row.key, key.constData()) != 0)
                continue;
            const QVariant value = row.getter
                ? QVariant::fromValue((box.*row.getter)())
                : std::visit([&](auto member) { return QVariant::fromValue(box.*member); },
                             row.field);
            if (value.typeId() != QMetaType::QString || !value.toString().isEmpty())
                return false;
            for (QWidget* control : field.controls) {
                const auto* popUp = qobject_cast<const QComboBox*>(control);
                if (popUp && !popUp->isEditable() && popUp->currentIndex() >= 0)
                    return true;
            }
            return false;
        }
        return false;
    }

    QString (*m_viewOf)(const QString& subtype);
    QHash<QString, SubtypePanel<Box>> m_panels;
    QString m_filledSubtype;
    QList<QVariantList> m_filledStates;
    QList<bool> m_showsUnstored;
};

// The binding, also written back when one of the other controls changed: a password filed
// in the keyring under a user and server is stored again when those change.
template <class Box>
FieldBinding<Box> withControls(FieldBinding<Box> binding, const QList<QWidget*>& others)
{
    binding.controls << others;
    return binding;
}

// Builds a Designer form on a new view and hands the view to the sheet's panel cache under
// its object name (the view name).
template <class Form>
Form& installForm(EditSheet& sheet, Form& form)
{
    auto* view = new QWidget;
    form.setupUi(view);
    sheet.addPanel(view->objectName(), view);
    return form;
}
