#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

#include "document/editsheet/FieldBindings.h"
#include "document/editsheet/KindPanel.h"
#include "engine/BoxBaseObj.h"
#include "engine/sources/BoxSourceObject.h"
#include "ui_QUILEditSourceAppleScriptView.h"
#include "ui_QUILEditSourceLoadIfChangedView.h"
#include "ui_QUILEditSourceSOAPView.h"
#include "ui_QUILEditSourceStaticTextView.h"
#include "ui_QUILEditSourceURLListFileView.h"
#include "ui_QUILEditSourceYubNubView.h"
#include "ui_WKLEditASCIIArtView.h"
#include "ui_WKLEditGoogleSearchView.h"
#include "ui_WKLEditSourceCURLView.h"
#include "ui_WKLEditSourceDirectoryView.h"
#include "ui_WKLEditSourceExpertURLView.h"
#include "ui_WKLEditSourceLinksOnPageView.h"
#include "ui_WKLEditSourceMySQLView.h"
#include "ui_WKLEditSourceUNIXCommandView.h"
#include "ui_WKLEditSourceURLGeneratorView.h"
#include "ui_WKLEditSourceURLListView.h"

class BoxSourceObject;
class QAbstractButton;
class QTableView;
class QUILPlugin_Protocol;

// Where the help page of the web-command service is read from, and its address when the
// user set none.
inline const QString QUILPrefKeyWebCommandHelpURL =
    QStringLiteral("QUIL Pref Key Web Command Help URL");
inline const QString QUILDefaultWebCommandHelpURL =
    QStringLiteral("http://yubnub.org/kernel/most_used_commands");

// The panels of source boxes: one per subtype with a panel of its own; plug-in subtypes show
// the plug-in's view. The buttons act on the copy under edit at once (only OK reaches the
// real box).
class SourcePanel : public KindPanel
{
public:
    explicit SourcePanel(EditSheet& sheet);
    ~SourcePanel() override;

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override;

    // The URL list file operations of the URL List panel, on the copy under edit.
    void loadURLListFile(const QString& path);
    void saveURLListFile();

private:
    template <class Ui>
    Ui& makePanel(std::unique_ptr<Ui>& ui);
    void connectButtons();
    void connectTables();

    // The bindings of every subtype's controls to the copy's settings rows.
    void addBindings();
    void addSearchBindings();
    void addServerBindings();
    void addASCIIArtBindings();
    void fillQueryHistory(const QString& query);
    static void storeQuery(BoxSourceObject& box, const QString& query);
    void fillExpertURL(const BoxSourceObject& box);
    void writeExpertURL(BoxSourceObject& box);
    static void storeExpertURLPassword(const QString& user, const QString& host,
                                       const QString& password);
    void fillSOAP(const BoxSourceObject& box);
    void writeSOAP(BoxSourceObject& box);
    static void giveFirstFixedWidthFont(BoxSourceObject& box);
    // The subtypes without a panel of the sheet's: their plug-in's view.
    void fillPostgres(BoxSourceObject& box);
    void fillPlugin(BoxSourceObject& box);
    void writePostgres(BoxSourceObject& box);
    void writePlugin(BoxSourceObject& box);

    // Buttons.
    void urlListButtonClicked(QAbstractButton* sender);
    void urlListDetailsToggled(bool on);
    void chooseURLListFile();
    void chooseDirectory();
    void chooseURLGenListFile();
    void setURLGenRangeFromSelection();
    void showURLGenSelection(const QString& baseURL, int location, int length);
    void argumentButtonClicked(QAbstractButton* sender);
    void openWebCommandHelp();

    // The copy under edit when it is a source box still alive, else nullptr.
    BoxSourceObject* copyUnderEdit() const;
    // Every table of the panels shows the lists of this copy (none between edits).
    void showCopyInTables(const BoxPtr& copy);
    void reloadTable(QTableView* table);
    static int selectedRow(const QTableView* table);
    static void selectRow(QTableView* table, int row);

    EditSheet& m_sheet;
    SubtypePanels<BoxSourceObject> m_panels;
    std::weak_ptr<BoxBaseObj> m_copy;
    // The SOAP parameters under edit ({"name", "value"} dictionaries): the one value of the
    // panel that lives in the sheet rather than in the controls or the copy.
    QVariantList m_soapParameters;

    std::unique_ptr<Ui::WKLEditSourceURLListView> m_urlList;
    std::unique_ptr<Ui::QUILEditSourceURLListFileView> m_urlListFile;
    std::unique_ptr<Ui::WKLEditSourceDirectoryView> m_directory;
    std::unique_ptr<Ui::WKLEditSourceURLGeneratorView> m_urlGenerator;
    std::unique_ptr<Ui::WKLEditGoogleSearchView> m_google;
    std::unique_ptr<Ui::WKLEditSourceExpertURLView> m_expertURL;
    std::unique_ptr<Ui::WKLEditSourceUNIXCommandView> m_unixCommand;
    std::unique_ptr<Ui::WKLEditSourceMySQLView> m_mysql;
    std::unique_ptr<Ui::WKLEditSourceLinksOnPageView> m_linksOnPage;
    std::unique_ptr<Ui::WKLEditSourceCURLView> m_curl;
    std::unique_ptr<Ui::QUILEditSourceStaticTextView> m_staticText;
    std::unique_ptr<Ui::QUILEditSourceAppleScriptView> m_appleScript;
    std::unique_ptr<Ui::QUILEditSourceSOAPView> m_soap;
    std::unique_ptr<Ui::QUILEditSourceLoadIfChangedView> m_loadIfChanged;
    std::unique_ptr<Ui::QUILEditSourceYubNubView> m_yubNub;
    std::unique_ptr<Ui::WKLEditASCIIArtView> m_asciiArt;
};
