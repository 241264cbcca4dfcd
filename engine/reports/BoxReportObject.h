#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

#include "engine/BoxBaseObj.h"
#include "engine/SettingsRows.h"

class BoxDataObj;
class ResultsMan;

// The report box: collects what its inputs deliver during a run and, once every source is
// done, composes one HTML text (a basic report, or a filled template) that it hands to the
// boxes downstream as a single data object of the report kind.
class QUILL_CORE_EXPORT BoxReportObject : public BoxBaseObj
{
public:
    static constexpr int ClassVersion = 3;

    static void initialize();

    BoxReportObject();
    explicit BoxReportObject(Uninitialized);
    ~BoxReportObject() override;

    // Fields.
    QString boxReportBasicHeader() const { return m_boxReportBasicHeader; }
    void setBoxReportBasicHeader(const QString& text) { m_boxReportBasicHeader = text; }
    QString boxReportBasicFooter() const { return m_boxReportBasicFooter; }
    void setBoxReportBasicFooter(const QString& text) { m_boxReportBasicFooter = text; }
    bool boxReportBasicShowSource() const { return m_boxReportBasicShowSource; }
    void setBoxReportBasicShowSource(bool on) { m_boxReportBasicShowSource = on; }
    bool boxReportBasicShowSourceAsLink() const { return m_boxReportBasicShowSourceAsLink; }
    void setBoxReportBasicShowSourceAsLink(bool on) { m_boxReportBasicShowSourceAsLink = on; }
    // What the inputs delivered in the current run; nullptr before the first delivery.
    ResultsMan* resultsMan() const { return m_resultsMan.get(); }
    void setResultsMan(std::shared_ptr<ResultsMan> results) { m_resultsMan = std::move(results); }
    QString boxReportTemplate() const { return m_boxReportTemplate; }
    void setBoxReportTemplate(const QString& text) { m_boxReportTemplate = text; }
    // 0: boxReportTemplate names the template's URL; 1: it is the template text.
    qint32 boxReportTemplateType() const { return m_boxReportTemplateType; }
    void setBoxReportTemplateType(qint32 type) { m_boxReportTemplateType = type; }

    // The conditional-data fields are kept, archived and edited only.
    qint32 quilReportConditionalPassBlock() const { return m_quilReportConditionalPassBlock; }
    void setQuilReportConditionalPassBlock(qint32 v) { m_quilReportConditionalPassBlock = v; }
    QString quilReportConditionalWhichInput() const { return m_quilReportConditionalWhichInput; }
    void setQuilReportConditionalWhichInput(const QString& v)
    {
        m_quilReportConditionalWhichInput = v;
    }
    qint32 quilReportConditionalDataType() const { return m_quilReportConditionalDataType; }
    void setQuilReportConditionalDataType(qint32 v) { m_quilReportConditionalDataType = v; }
    qint32 quilReportConditionalCondition() const { return m_quilReportConditionalCondition; }
    void setQuilReportConditionalCondition(qint32 v) { m_quilReportConditionalCondition = v; }
    qint32 quilReportConditionalModifierType() const { return m_quilReportConditionalModifierType; }
    void setQuilReportConditionalModifierType(qint32 v) { m_quilReportConditionalModifierType = v; }
    qint32 quilReportConditionalMatchModifier() const
    {
        return m_quilReportConditionalMatchModifier;
    }
    void setQuilReportConditionalMatchModifier(qint32 v)
    {
        m_quilReportConditionalMatchModifier = v;
    }
    QVariant quilReportConditionalMatchQuantity() const
    {
        return m_quilReportConditionalMatchQuantity;
    }
    void setQuilReportConditionalMatchQuantity(const QVariant& v)
    {
        m_quilReportConditionalMatchQuantity = v;
    }
    qint32 quilReportConditionalMatchUnits() const { return m_quilReportConditionalMatchUnits; }
    void setQuilReportConditionalMatchUnits(qint32 v) { m_quilReportConditionalMatchUnits = v; }
    QString quilReportConditionalMatchText() const { return m_quilReportConditionalMatchText; }
    void setQuilReportConditionalMatchText(const QString& v)
    {
        m_quilReportConditionalMatchText = v;
    }

    // The settings table (engine/SettingsTable.h) behind settings, configureFromSettings and
    // the archive.
    using Field = SettingsTable::Row<BoxReportObject, QString, bool, qint32, QVariant>;
    static const QList<Field>& settingsTable();
    static QStringList subtypesWithSettings();

    // Box operations.
    std::optional<QVariantList> validTypesArray() const override;
    std::optional<QVariantMap> settings() const override;
    void configureFromSettings(const QVariantMap& settings) override;
    void handleDocumentDidStartProcessing() override;
    void addResultFrom(const QVariant& value, const QString& title) override;
    void addResult(const QVariant& value) override;
    void process() override;
    // Builds the report and hands it downstream, once all sources of the run are done.
    void handleDocumentSourcesFinishedLoading() override;

    // The report text of the current subtype.
    QString doGenerateReport();
    // The HTML of one data object in a basic report.
    QString formatBDObj(const BoxDataObj& object) const;
    // For each input, in connection order, the data objects it delivered this run.
    QList<QVariantList> sortValueArrayByInputConnection() const;

    // Template engine.
    static QStringList QUILDefaultTemplateTags();
    // Turns the "__name__" markers of custom text into tags, then fills it.
    QString doConvertCustomTemplateToFinishedApacheTemplate(const QString& custom);
    // Fills the template in place.
    void doGenerateApacheTemplate(QString& text);

    // The clock the date and time tags read; an empty function restores the system clock.
    static void setClock(std::function<QDateTime()> clock);

    // Archive.
    QString className() const override { return QStringLiteral("BoxReportObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

private:
    QString basicReport();
    QString templateReport();
    // Header or footer: loaded when it names a URL, otherwise written as text.
    QString headerOrFooter(const QString& text, bool isFooter) const;
    void fillCustomTemplate(QString& text);
    void fillURLTemplate(QString& text);
    QString textOfInput(const QString& input) const;
    void deliverReport();

    QString m_boxReportBasicHeader;
    QString m_boxReportBasicFooter;
    bool m_boxReportBasicShowSource = false;
    bool m_boxReportBasicShowSourceAsLink = false;
    std::shared_ptr<ResultsMan> m_resultsMan;
    QString m_boxReportTemplate;
    qint32 m_boxReportTemplateType = 0;
    qint32 m_quilReportConditionalPassBlock = 0;
    QString m_quilReportConditionalWhichInput;
    qint32 m_quilReportConditionalDataType = 0;
    qint32 m_quilReportConditionalCondition = 0;
    qint32 m_quilReportConditionalModifierType = 0;
    qint32 m_quilReportConditionalMatchModifier = 0;
    QVariant m_quilReportConditionalMatchQuantity;
    qint32 m_quilReportConditionalMatchUnits = 0;
    QString m_quilReportConditionalMatchText;
};
