#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class BoxBaseObj;
class EditSheet;

// The fill and write-back of one box kind's panels. The sheet makes one per kind when its
// window loads (each kind then adds its panels to the sheet's cache) and calls fill whenever
// it shows the copy under edit, writeBack at OK.
class KindPanel
{
public:
    virtual ~KindPanel() = default;
    // Sets the panel's controls from the copy and shows the panel (or the plug-in's view) of
    // the copy's subtype through the sheet.
    virtual void fill(BoxBaseObj& copy) = 0;
    // Sets the copy's fields from the controls of the panel of the copy's subtype.
    virtual void writeBack(BoxBaseObj& copy) = 0;
    // The settings rows, by key, that the subtype's panel binds to its controls.
    virtual QStringList boundKeys(const QString& /*subtype*/) const { return {}; }
    // The Command key (Ctrl here) went down or up while this kind's panel shows.
    virtual void commandKeyChanged(bool /*down*/) { }
    // The document's run ended while the sheet exists.
    virtual void documentDidFinishProcessing() { }
};

// One maker per kind, each in the kind's folder.
std::unique_ptr<KindPanel> makeSourcePanel(EditSheet& sheet);
std::unique_ptr<KindPanel> makeProcessorPanel(EditSheet& sheet);
std::unique_ptr<KindPanel> makeExportPanel(EditSheet& sheet);
std::unique_ptr<KindPanel> makeReportPanel(EditSheet& sheet);
std::unique_ptr<KindPanel> makeResultsPanel(EditSheet& sheet);

// The makers the sheet uses, one per kind; tests put panels of their own in their place.
struct KindPanelMakers
{
    using Maker = std::function<std::unique_ptr<KindPanel>(EditSheet& sheet)>;
    Maker source = makeSourcePanel;
    Maker processor = makeProcessorPanel;
    Maker exportPanel = makeExportPanel;
    Maker report = makeReportPanel;
    Maker results = makeResultsPanel;
};
