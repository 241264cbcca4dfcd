#include "document/editsheet/source/SourcePanel.h"

#include <QCompleter>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QUrl>

#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"

using namespace PanelControls;

namespace {

using Box = BoxSourceObject;
using Binding = FieldBinding<Box>;

const QString DefaultUserAgentName = QStringLiteral("Quillmere");
const QString HeaderPartsFillLine = QStringLiteral(
    "WKLEditWindowController:doHandleEditSource:DEBUG:WARNING:expertURLHeaderParts IGNORED...");
const QString HeaderPartsOKLine =
    QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ExpertURL:WARNING:"
                   "expertURLHeaderParts UNHANDLED");

QString oneDecimal(double value)
{
    return QString::asprintf("%3.1f", value).trimmed();
}

QString noneSetText()
{
    return StringTable::localizedString(QStringLiteral("MyDoc-NoneSet"));
}

// The day of the last query as the search source writes it ("%m/%d/%y %I:%M %p").
QDate queryDay(const QString& text)
{
    QDateTime time = QLocale::c().toDateTime(text, QStringLiteral("MM/dd/yy hh:mm AP"));
    if (time.isValid() && time.date().year() < 2000)
        time = time.addYears(100);
    return time.date();
}

// A radio matrix ("<matrix>Cell<i>") holding the index of a number field.
template <class Get, class Set>
Binding matrix(const char* key, QWidget* cells, Get get, Set set)
{
    return {key,
            {cells},
            [=](const Box& box) { selectCell(cells, std::invoke(get, box)); },
            [=](Box& box) {
                const int cell = selectedCell(cells);
                if (cell >= 0)
                    std::invoke(set, box, cell);
            }};
}

// A flag shown as the first (on) or second (off) cell of a radio matrix.
template <class Get, class Set>
Binding flagMatrix(const char* key, QWidget* cells, Get get, Set set)
{
    return {key,
            {cells},
            [=](const Box& box) { selectCell(cells, std::invoke(get, box) ? 0 : 1); },
            [=](Box& box) { std::invoke(set, box, selectedCell(cells) == 0); }};
}

// A number field that shows a real with one decimal and stores what the user typed.
template <class Get, class Set>
Binding decimal(const char* key, QLineEdit* field, Get get, Set set)
{
    return {key,
            {field},
            [=](const Box& box) { field->setText(oneDecimal(std::invoke(get, box))); },
            [=](Box& box) { std::invoke(set, box, float(leadingDouble(field->text()))); }};
}

template <class Get, class Set>
Binding integer(const char* key, QLineEdit* field, Get get, Set set)
{
    return {key,
            {field},
            [=](const Box& box) { field->setText(QString::number(std::invoke(get, box))); },
            [=](Box& box) { std::invoke(set, box, leadingInt(field->text())); }};
}

// A list of the copy that its table edits at once: the fill shows it afresh, OK has nothing
// left to write.
Binding table(const char* key, std::function<void()> reload)
{
    return {key, {}, [=](const Box&) { reload(); }, {}};
}
} // namespace

void SourcePanel::addBindings()
{
    const auto reloader = [this](QTableView* view) { return [this, view] { reloadTable(view); }; };

    auto& ul = *m_urlList;
    QComboBox* agents = ul.QUILEditSourceTypeURLListUserAgentPopUp;
    m_panels.add(
        {QStringLiteral("WKLEditSourceURLListView"),
         {table("urlArray", reloader(ul.WKLEditSourceTypeURLListTableView)),
          {"baseSettingsDict",
           {agents},
           [=](const Box& box) {
               agents->clear();
               if (AppControllerServices* controller = appController())
                   agents->addItems(controller->userAgents().keys());
               const QString stored =
                   box.baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent).toString();
               if (stored.isEmpty() || !selectTitle(agents, stored))
                   selectTitle(agents, DefaultUserAgentName);
           },
           [=](Box& box) {
               // Without user agents to choose from, the stored choice stays as it is.
               if (agents->currentIndex() < 0)
                   return;
               QVariantMap base = box.baseSettingsDict();
               base.insert(QUILSourceObjKeyURLListUserAgent, agents->currentText());
               box.setBaseSettingsDict(base);
           }}}});

    m_panels.add(
        {QStringLiteral("QUILEditSourceURLListFileView"),
         {Bind::text<Box>("urlListFilePath", m_urlListFile->QUILEditSourceTypeURLListFilePathField,
                          &Box::urlListFilePath, &Box::setUrlListFilePath)}});

    auto& ug = *m_urlGenerator;
    QLineEdit* range = ug.WKLEditSourceTypeURLGenRangeInfoField;
    m_panels.add(
        {QStringLiteral("WKLEditSourceURLGeneratorView"),
         {Bind::text<Box>("urlgenBaseURLField", ug.WKLEditSourceTypeURLGenBaseURLField,
                          &Box::urlgenBaseURLField, &Box::setUrlgenBaseURLField),
          {"urlgenReplaceRangeString",
           {range},
           [=, this](const Box& box) {
               range->setText(box.urlgenReplaceRangeString());
               int location = 0;
               int length = 0;
               if (parseRange(box.urlgenReplaceRangeString(), &location, &length) && length > 0)
                   showURLGenSelection(box.urlgenBaseURLField(), location, length);
           },
           [=](Box& box) { box.setUrlgenReplaceRangeString(range->text()); }},
          matrix("urlgenMethod", ug.WKLEditSourceTypeURLGenMethodSelector, &Box::urlgenMethod,
                 &Box::setUrlgenMethod),
          Bind::text<Box>("urlgenStartField", ug.WKLEditSourceTypeURLGenStartField,
                          &Box::urlgenStartField, &Box::setUrlgenStartField),
          Bind::text<Box>("urlgenEndField", ug.WKLEditSourceTypeURLGenEndField,
                          &Box::urlgenEndField, &Box::setUrlgenEndField),
          Bind::checkbox<Box>("urlgenShouldPad", ug.WKLEditSourceTypeURLGenShouldPadSelector,
                              &Box::urlgenShouldPad, &Box::setUrlgenShouldPad),
          Bind::text<Box>("urlgenFilePath", ug.WKLEditSourceTypeURLGenListFileField,
                          &Box::urlgenFilePath, &Box::setUrlgenFilePath)}});

    auto& di = *m_directory;
    QLineEdit* folder = di.WKLEditSourceTypeDirFilesPathField;
    QWidget* typeMethod = di.QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons;
    m_panels.add(
        {QStringLiteral("WKLEditSourceDirectoryView"),
         {{"dirlistPathStr",
           {folder},
           [=](const Box& box) {
               const QString path = box.dirlistPathStr();
               folder->setText(path.isEmpty() ? noneSetText() : path);
           },
           [=](Box& box) {
               // The "none set" text says there is no folder yet; it is never one.
               if (folder->text() != noneSetText())
                   box.setDirlistPathStr(folder->text());
           }},
          Bind::checkbox<Box>("dirlistSearchSubfolders",
                              di.WKLEditSourceTypeDirFilesSearchSubfoldersButton,
                              &Box::dirlistSearchSubfolders, &Box::setDirlistSearchSubfolders),
          Bind::checkbox<Box>("dirlistIgnoreDotfiles",
                              di.QUILEditSourceTypeDirFilesIgnoreDotfilesButton,
                              &Box::dirlistIgnoreDotfiles, &Box::setDirlistIgnoreDotfiles),
          {"dirlistFileTypesMethod",
           {typeMethod},
           [=](const Box& box) {
               if (!selectCell(typeMethod, box.dirlistFileTypesMethod()))
                   Console::log(
                       "WKLEditWindowController", "doHandleEditSource:WCKSourceObjTypeKeyDirectory",
                       Console::Error,
                       cocoaFormat(QStringLiteral("Selecting FileType Radio Button with tag:%d"),
                                   {box.dirlistFileTypesMethod()}));
           },
           [=](Box& box) {
               const int method = selectedCell(typeMethod);
               if (method >= 0)
                   box.setDirlistFileTypesMethod(method);
           }},
          Bind::text<Box>("dirlistAllowedFileTypes", di.QUILEditSourceTypeDirFilesTypesListField,
                          &Box::dirlistAllowedFileTypes, &Box::setDirlistAllowedFileTypes)}});

    addSearchBindings();
    addServerBindings();

    m_panels.add({QStringLiteral("WKLEditSourceLinksOnPageView"),
                  {Bind::text<Box>("sourceLinksOnPageURL",
                                   m_linksOnPage->WKLEditSourceTypeLinksOnPageURLField,
                                   &Box::sourceLinksOnPageURL, &Box::setSourceLinksOnPageURL)}});
    m_panels.add({QStringLiteral("QUILEditSourceAppleScriptView"),
                  {Bind::textView<Box>("sourceAppleScript",
                                       m_appleScript->QUILEditSourceTypeAppleScriptTextView,
                                       &Box::sourceAppleScript, &Box::setSourceAppleScript)}});
    m_panels.add(
        {QStringLiteral("QUILEditSourceStaticTextView"),
         {Bind::textView<Box>("sourceStaticText", m_staticText->QUILEditSourceTypeStaticTextView,
                              &Box::sourceStaticText, &Box::setSourceStaticText)}});

    QLineEdit* changedURL = m_loadIfChanged->QUILEditSourceLoadIfChangedURLField;
    QLabel* information = m_loadIfChanged->QUILEditSourceLoadIfChangedInformationField;
    m_panels.add(
        {QStringLiteral("QUILEditSourceLoadIfChangedView"),
         // Written at every OK: only the URL is kept, so the next run treats the page as
         // changed.
         {{"sourceLoadIfChangedSettings",
           {},
           [=](const Box& box) {
               const QVariantMap settings = box.sourceLoadIfChangedSettings();
               const QString url = settings.value(QStringLiteral("url")).toString();
               const QString header = settings.value(QStringLiteral("header")).toString();
               changedURL->setText(url);
               QString text =
                   cocoaFormat(QStringLiteral("%@:\n"),
                               {StringTable::localizedString(QStringLiteral("LastLoadedInfo"))});
               if (!url.isEmpty() && !header.isEmpty())
                   text += header;
               information->setText(text);
           },
           [=](Box& box) {
               box.setSourceLoadIfChangedSettings({{QStringLiteral("url"), changedURL->text()}});
           }}}});

    QLineEdit* command = m_yubNub->QUILEditSourceYubNubCommandField;
    m_panels.add({QStringLiteral("QUILEditSourceYubNubView"),
                  {{"sourceYubNubCommand",
                    {command},
                    [=](const Box& box) {
                        const QString stored = box.sourceYubNubCommand();
                        command->setText(stored.isEmpty() ? QStringLiteral("help") : stored);
                    },
                    [=](Box& box) { box.setSourceYubNubCommand(command->text()); }}}});

    addASCIIArtBindings();
}

void SourcePanel::addSearchBindings()
{
    auto& go = *m_google;
    QLineEdit* key = go.googleKeyField;
    QComboBox* queries = go.googleQueryComboBox;
    m_panels.add(
        {QStringLiteral("WKLEditGoogleSearchView"),
         {{"googleKey",
           {key},
           [=](const Box& box) {
               const QString stored = box.googleKey();
               if (stored.isEmpty())
                   logLine(QStringLiteral("The Google API Key is empty, you must have it to "
                                          "perform queries."),
                           3);
               key->setText(stored);
           },
           [=](Box& box) { box.setGoogleKey(key->text()); }},
          {"googleQuery",
           {queries},
           [=, this, &go](const Box& box) {
               fillQueryHistory(box.googleQuery());
               UserDefaults& defaults = UserDefaults::standardUserDefaults();
               qint64 daily = 0;
               const QVariant lastDate = defaults.objectForKey(WKLPrefKeyGoogleQueryLastDate);
               if (lastDate.isValid() && queryDay(lastDate.toString()) == QDate::currentDate())
                   daily = defaults.integerForKey(WKLPrefKeyGoogleQueriesDailyCount);
               go.googleDailyCountField->setText(cocoaFormat(
                   StringTable::localizedString(QStringLiteral("Today's Query Count: %@")),
                   {daily}));
               go.googleLifetimeCountField->setText(
                   cocoaFormat(StringTable::localizedString(QStringLiteral("GoogleLifetimeCount")),
                               {defaults.integerForKey(WKLPrefKeyGoogleQueriesLifetimeCount)}));
           },
           [=](Box& box) { storeQuery(box, queries->currentText()); }},
          integer("googleStartIndex", go.googleStartIndexField, &Box::googleStartIndex,
                  &Box::setGoogleStartIndex),
          integer("googleMaxResults", go.googleMaxResultsField, &Box::googleMaxResults,
                  &Box::setGoogleMaxResults),
          flagMatrix("googleFilter", go.googleShouldFilterMatrix, &Box::googleFilter,
                     &Box::setGoogleFilter),
          flagMatrix("googleSafeSearch", go.googleSafeSearchMatrix, &Box::googleSafeSearch,
                     &Box::setGoogleSafeSearch),
          Bind::text<Box>("googleRestrict", go.googleRestrictField, &Box::googleRestrict,
                          &Box::setGoogleRestrict),
          Bind::text<Box>("googleLanguage", go.googleLanguageField, &Box::googleLanguage,
                          &Box::setGoogleLanguage),
          matrix("googleResultType", go.googleResultTypeMatrix, &Box::googleResultType,
                 &Box::setGoogleResultType)}});
}

void SourcePanel::fillQueryHistory(const QString& query)
{
    QComboBox* queries = m_google->googleQueryComboBox;
    queries->clear();
    const QVariant history =
        UserDefaults::standardUserDefaults().objectForKey(WKLPrefKeyGoogleQueries);
    QStringList entries;
    if (!history.isValid()) {
        logLine(QStringLiteral("The Google queries in the defaults were NIL."), 1);
        logLine(QStringLiteral(
                    "Edit Window:ERROR:While editing Google source, googleQueriesToUse was NIL"),
                5);
    } else {
        for (const QVariant& entry : history.toList())
            entries << entry.toString();
        if (entries.isEmpty())
            logLine(QStringLiteral("There were no Google queries in the defaults to use."), 1);
        queries->addItems(entries);
    }
    if (!selectTitle(queries, query)) {
        queries->setCurrentIndex(-1);
        queries->setEditText(query);
    }
    if (QCompleter* completer = queries->completer())
        completer->setCompletionMode(QCompleter::InlineCompletion);
}

void SourcePanel::storeQuery(BoxSourceObject& box, const QString& query)
{
    box.setGoogleQuery(query);
    if (query.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QVariantList history = defaults.arrayForKey(WKLPrefKeyGoogleQueries);
    if (history.contains(query))
        return;
    const qint64 limit = defaults.integerForKey(WKLPrefKeyGoogleQueriesMax);
    if (!history.isEmpty() && history.size() >= limit)
        history.removeFirst();
    history << query;
    defaults.setObjectForKey(history, WKLPrefKeyGoogleQueries);
}

void SourcePanel::addServerBindings()
{
    auto& ex = *m_expertURL;
    QList<QWidget*> urlParts{
        ex.WKLEditSourceTypeExpertURLProtocolSelector, ex.WKLEditSourceTypeExpertURLUsernameField,
        ex.WKLEditSourceTypeExpertURLPasswordField,    ex.WKLEditSourceTypeExpertURLHostnameField,
        ex.WKLEditSourceTypeExpertURLPortNumberField,  ex.WKLEditSourceTypeExpertURLPathField};
    QComboBox* method = ex.WKLEditSourceTypeExpertURLMethodSelector;
    m_panels.add(
        {QStringLiteral("WKLEditSourceExpertURLView"),
         {{"expertURLString", urlParts, [this](const Box& box) { fillExpertURL(box); },
           [this](Box& box) { writeExpertURL(box); }},
          {"expertURLMethod",
           {method},
           [=](const Box& box) { selectTitle(method, box.expertURLMethod()); },
           [=](Box& box) { box.setExpertURLMethod(method->currentText()); }},
          Bind::checkbox<Box>(
              "expertURLIncludeResultHeader", ex.WKLEditSourceTypeExpertURLIncludeHeaderCheckbox,
              &Box::expertURLIncludeResultHeader, &Box::setExpertURLIncludeResultHeader),
          table("expertURLArgs",
                [this] { reloadTable(m_expertURL->WKLEditSourceTypeExpertURLArgsTableView); }),
          // The header parts have no control; every fill and OK says so.
          {"expertURLHeaderParts",
           {},
           [](const Box&) { Console::logRaw(HeaderPartsFillLine); },
           [](Box&) {
               Console::logRaw(HeaderPartsOKLine);
               logLine(HeaderPartsOKLine, 4);
           }}}});

    auto& ux = *m_unixCommand;
    m_panels.add(
        {QStringLiteral("WKLEditSourceUNIXCommandView"),
         {Bind::text<Box>("srcUNIXCommandPath", ux.WKLEditSourceTypeUNIXCommandPathField,
                          &Box::srcUNIXCommandPath, &Box::setSrcUNIXCommandPath),
          table("srcUNIXCommandArgs",
                [this] { reloadTable(m_unixCommand->WKLEditSourceTypeUNIXCommandArgsTableView); }),
          Bind::checkbox<Box>("srcUNIXCommandForceASCII",
                              ux.QUILEditSourceTypeUNIXCommandForceASCIICheckbox,
                              &Box::srcUNIXCommandForceASCII, &Box::setSrcUNIXCommandForceASCII)}});

    // The keyring files a password under the user and server: those come first, and a
    // changed user or server writes the password again under them.
    auto& my = *m_mysql;
    m_panels.add(
        {QStringLiteral("WKLEditSourceMySQLView"),
         {Bind::text<Box>("mysqlUser", my.WKLEditSourceTypeMySQLUserField, &Box::mysqlUser,
                          &Box::setMysqlUser),
          Bind::text<Box>("mysqlHost", my.WKLEditSourceTypeMySQLHostField, &Box::mysqlHost,
                          &Box::setMysqlHost),
          Bind::text<Box>("mysqlPort", my.WKLEditSourceTypeMySQLPortField, &Box::mysqlPort,
                          &Box::setMysqlPort),
          Bind::text<Box>("mysqlSocket", my.WKLEditSourceTypeMySQLSocketField, &Box::mysqlSocket,
                          &Box::setMysqlSocket),
          withControls(Bind::text<Box>("mysqlPassword", my.WKLEditSourceTypeMySQLPasswordField,
                                       &Box::mysqlPassword, &Box::setMysqlPassword),
                       {my.WKLEditSourceTypeMySQLUserField, my.WKLEditSourceTypeMySQLHostField,
                        my.WKLEditSourceTypeMySQLPortField}),
          Bind::textView<Box>("mysqlQuery", my.WKLEditSourceTypeMySQLQueryTextView,
                              &Box::mysqlQuery, &Box::setMysqlQuery),
          Bind::checkbox<Box>("mysqlReturnArray", my.WKLEditSourceTypeMySQLReturnArrayCheckbox,
                              &Box::mysqlReturnArray, &Box::setMysqlReturnArray)}});

    auto& cu = *m_curl;
    m_panels.add(
        {QStringLiteral("WKLEditSourceCURLView"),
         {Bind::text<Box>("sourceCURLURL", cu.WKLEditSourceTypeCURLURLField, &Box::sourceCURLURL,
                          &Box::setSourceCURLURL),
          Bind::text<Box>("sourceCURLUser", cu.WKLEditSourceTypeCURLUserField, &Box::sourceCURLUser,
                          &Box::setSourceCURLUser),
          withControls(Bind::text<Box>("sourceCURLPassword", cu.WKLEditSourceTypeCURLPasswordField,
                                       &Box::sourceCURLPassword, &Box::setSourceCURLPassword),
                       {cu.WKLEditSourceTypeCURLURLField, cu.WKLEditSourceTypeCURLUserField}),
          Bind::byPosition<Box>(
              "sourceCURLWhatDataReturned", cu.WKLEditSourceTypeCURLReturnDataPopUp,
              &Box::sourceCURLWhatDataReturned, &Box::setSourceCURLWhatDataReturned),
          Bind::checkbox<Box>("sourceCURLShouldFollow",
                              cu.WKLEditSourceTypeCURLShouldFollowCheckbox,
                              &Box::sourceCURLShouldFollow, &Box::setSourceCURLShouldFollow),
          Bind::text<Box>("sourceCURLUserAgent", cu.WKLEditSourceTypeCURLUserAgentField,
                          &Box::sourceCURLUserAgent, &Box::setSourceCURLUserAgent),
          Bind::text<Box>("sourceCURLCookie", cu.WKLEditSourceTypeCURLCookieField,
                          &Box::sourceCURLCookie, &Box::setSourceCURLCookie),
          Bind::text<Box>("sourceCURLReferer", cu.WKLEditSourceTypeCURLRefererField,
                          &Box::sourceCURLReferer, &Box::setSourceCURLReferer),
          table("sourceCURLHeaderLines",
                [this] { reloadTable(m_curl->WKLEditSourceTypeCURLHeaderLinesTable); }),
          Bind::byPosition<Box>("sourceCURLWhichFormMethod", cu.WKLEditSourceTypeCURLMethodPopUp,
                                &Box::sourceCURLWhichFormMethod,
                                &Box::setSourceCURLWhichFormMethod),
          table("sourceCURLFormData",
                [this] { reloadTable(m_curl->WKLEditSourceTypeCURLFormDataTable); })}});

    // The parameters live in the sheet, not in a control: the dictionary is written at
    // every OK.
    m_panels.add({QStringLiteral("QUILEditSourceSOAPView"),
                  {{"sourceSOAPSettings",
                    {},
                    [this](const Box& box) { fillSOAP(box); },
                    [this](Box& box) { writeSOAP(box); }}}});
}

void SourcePanel::addASCIIArtBindings()
{
    auto& aa = *m_asciiArt;
    QComboBox* fonts = aa.WKLEditASCIIFontPopUpButton;
    QComboBox* scrunch = aa.WKLEditASCIIScrunchPopUpButton;
    ColorWell* background = aa.WKLEditASCIIBackgroundColorWell;
    m_panels.add({QStringLiteral("WKLEditASCIIArtView"),
                  {Bind::text<Box>("eggASCIISourceURLString", aa.WKLEditASCIISourceURLField,
                                   &Box::eggASCIISourceURLString, &Box::setEggASCIISourceURLString),
                   Bind::text<Box>("eggASCIIConversionTable", aa.WKLEditASCIIConversionTableField,
                                   &Box::eggASCIIConversionTable, &Box::setEggASCIIConversionTable),
                   {"eggASCIIFontName",
                    {fonts},
                    [=](const Box& box) {
                        if (!box.eggASCIIFontName().isEmpty()
                            && !selectTitle(fonts, box.eggASCIIFontName()) && fonts->count() > 0)
                            fonts->setCurrentIndex(0);
                    },
                    [=](Box& box) {
                        if (fonts->currentIndex() >= 0)
                            box.setEggASCIIFontName(fonts->currentText());
                    }},
                   // A new box has no font yet: it gets the first fixed-width one at OK.
                   {"eggASCIIFontName", {}, {}, [](Box& box) { giveFirstFixedWidthFont(box); }},
                   decimal("eggASCIIFontSize", aa.WKLEditASCIIFontSizeField, &Box::eggASCIIFontSize,
                           &Box::setEggASCIIFontSize),
                   decimal("eggASCIIKerning", aa.WKLEditASCIIKerningField, &Box::eggASCIIKerning,
                           &Box::setEggASCIIKerning),
                   decimal("eggASCIILeading", aa.WKLEditASCIILineHeightField, &Box::eggASCIILeading,
                           &Box::setEggASCIILeading),
                   integer("eggASCIIColumnWidth", aa.WKLEditASCIIOutputColumnWidthField,
                           &Box::eggASCIIColumnWidth, &Box::setEggASCIIColumnWidth),
                   {"eggASCIIScrunch",
                    {scrunch},
                    [=](const Box& box) {
                        selectTitle(scrunch, QString::asprintf("%1.1f", box.eggASCIIScrunch()));
                    },
                    [=](Box& box) {
                        if (scrunch->currentIndex() >= 0)
                            box.setEggASCIIScrunch(float(leadingDouble(scrunch->currentText())));
                    }},
                   Bind::checkbox<Box>("eggASCIIColorOutput", aa.WKLEditASCIIColorOutputCheckbox,
                                       &Box::eggASCIIColorOutput, &Box::setEggASCIIColorOutput),
                   {"eggASCIIBackgroundColor",
                    {background},
                    [=](const Box& box) { background->setValue(box.eggASCIIBackgroundColor()); },
                    [=](Box& box) { box.setEggASCIIBackgroundColor(background->value()); }}}});
}
