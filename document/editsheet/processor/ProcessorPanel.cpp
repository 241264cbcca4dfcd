/*
 * Moves settings between a processor box and the sheet's panel for its subtype. Filling hands the
 * edit copy to the subtype sheets, loads the controls and then shows the matching panel, or the
 * default one when there is nothing to edit. Writing back takes the same subtype decision and
 * stores the controls in the copy, logging the cases that store nothing.
 */
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorRegistry.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

namespace {

QString processorPanelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(ProcessorRegistry::subtypes(), subtype);
}

// The testing and no-operation subtypes: their boxes write no settings, so nothing to edit
// either.
bool processorIsSettingsless(const QString& subtype)
{
    // An unknown subtype has no entry and answers false, so it goes on to be reported as unhandled
    // instead of passing for one without settings.
    const ProcessorRegistry::Entry* entry =
        SubtypeRegistry::find(ProcessorRegistry::subtypes(), subtype);
    return entry && !entry->hasSettings;
}

// The panels of processor boxes: the sheet of each subtype that has one, a file of its own in
// this folder.
class ProcessorPanel : public KindPanel
{
public:
    explicit ProcessorPanel(EditSheet& sheet)
        : m_sheet(sheet), m_sheets(sheet, processorPanelOf) { }

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override
    {
        return m_sheets.panels().keys(subtype);
    }

private:
    // Held by reference, so the sheet must outlive this panel.
    EditSheet& m_sheet;
    SubtypeSheets<BoxProcessorObject> m_sheets;
};

void ProcessorPanel::fill(BoxBaseObj& copy)
{
    // This runs before any row is filled, so a sheet that keeps the copy itself has the current
    // one. Locking the weak pointer gives null for a box that no shared_ptr owns, where
    // shared_from_this would throw.
    m_sheets.editCopy(copy.weak_from_this().lock());
    auto* box = dynamic_cast<BoxProcessorObject*>(&copy);
    const QString subtype = copy.subtype();
    if (processorIsSettingsless(subtype)) {
        m_sheet.showDefaultPanel();
        return;
    }
    // The null test comes first because the call dereferences box; a box of another class is
    // reported like a subtype without a panel.
    if (!box || !m_sheets.panels().fill(subtype, *box)) {
        Console::log("Edit Window Controller", "Handle Edit Processor", Console::Warning,
                     cocoaFormat(QStringLiteral("subtype %@ (UNHANDLED)"), {subtype}));
        // A known subtype without a panel (Concatenate) keeps its own name as the title.
        if (!SubtypeRegistry::find(ProcessorRegistry::subtypes(), subtype))
            SheetControls::setPanelBoxTitle(m_sheet, QStringLiteral("Unknown Subtype"));
        m_sheet.showDefaultPanel();
        return;
    }
    // The lookup can be dereferenced here because fill has just succeeded for the same subtype.
    m_sheet.showPanel(m_sheets.panels().find(subtype)->viewName);
}

void ProcessorPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxProcessorObject*>(&copy);
    const QString subtype = copy.subtype();
    const auto debug = [](const QString& text) {
        Console::log("WKLEditWindowController", "doHandleProcessorObjectEdits", Console::Debug,
                     text);
    };
    // Tested before the general settingsless case so that it is logged under its own name.
    if (subtype == WCKProcessorTypeKeyNOOP) {
        debug(QStringLiteral("NOOP"));
    } else if (processorIsSettingsless(subtype)) {
        debug(QStringLiteral("TEST"));
    } else if (!box || !m_sheets.panels().writeBack(subtype, *box)) {
        debug(cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeProcessorPanel(EditSheet& sheet)
{
    return std::make_unique<ProcessorPanel>(sheet);
}
