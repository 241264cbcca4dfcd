/*
 * Builds the table that links each source panel's controls to the settings of a box. Every
 * m_panels.add() call pairs a view name with bindings: plain rows for settings that map to one
 * control, and hand-written fill and write functions where a value needs parsing, defaults or
 * several controls. addBindings() is the entry and calls the search, server and ASCII art parts on
 * its way. The order of bindings within a panel matters where one setting depends on another, as
 * with the passwords and the ASCII art font. Query history and counts come from the user defaults
 * instead of the box.
 */
#include "document/editsheet/source/SourcePanel.h"

#include <QCompleter>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QUrl>

#include "document/editsheet/RowBindings.h"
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

// Selected when the box names no user agent, or one that the pop-up does not offer.
const QString DefaultUserAgentName = QStringLiteral("Quillmere");
const QString HeaderPartsFillLine = QStringLiteral(
    "WKLEditWindowController:doHandleEditSource:DEBUG:WARNING:expertURLHeaderParts IGNORED...");
const QString HeaderPartsOKLine =
    QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ExpertURL:WARNING:"
                   "expertURLHeaderParts UNHANDLED");

// Handed to the row options as a function, so the text is looked up on a call and not while static
// objects are being built.
QString noneSetText()
{
    return StringTable::localizedString(QStringLiteral("MyDoc-NoneSet"));
}

// What the web-command source shows before a command is typed.
QString helpCommand()
{
    return QStringLiteral("help");
}

// The day of the last query as the search source writes it ("%m/%d/%y %I:%M %p").
QDate queryDay(const QString& text)
{
    // A two-digit year is placed in the 1900s: "11/30/23 09:05 AM" is first read as 1923, and
    // adding 100 years gives 2023. The C locale keeps the AM and PM marks independent of the
    // user's language.
    QDateTime time = QLocale::c().toDateTime(text, QStringLiteral("MM/dd/yy hh:mm AP"));
    if (time.isValid() && time.date().year() < 2000)
        time = time.addYears(100);
    // Unreadable text ends up as a null date, which matches no current date.
    return time.date();
}

} // namespace

// The forms are dereferenced here and the functions below keep plain pointers to their widgets.
// The forms must therefore exist before this runs and stay alive as long as the bindings are used.
void SourcePanel::addBindings()
{
    auto& ul = *m_urlList;
    QComboBox* agents = ul.QUILEditSourceTypeURLListUserAgentPopUp;
    m_panels.add(
        {QStringLiteral("WKLEditSourceURLListView"),
         {Bind::row<Box>("urlArray", ul.WKLEditSourceTypeURLListTableView),
          {"baseSettingsDict",
           {agents},
           [=](const Box& box) {
               // The list is rebuilt at every fill, so it follows the agents the controller knows
               // at that moment. Without a controller it stays empty, a case the write function
               // checks for.
               agents->clear();
               if (AppControllerServices* controller = appController())
                   agents->addItems(controller->userAgents().keys());
               const QString stored =
                   box.baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent).toString();
               // The empty check comes first so that a box without a choice goes straight to the
               // default. If the default is not on offer either, the pop-up keeps the selection it
               // got while being filled.
               if (stored.isEmpty() || !selectTitle(agents, stored))
                   selectTitle(agents, DefaultUserAgentName);
           },
           [=](Box& box) {
               // Without user agents to choose from, the stored choice stays as it is.
               if (agents->currentIndex() < 0)
                   return;
               // The dictionary holds more than this panel shows, so it is read, changed at one
               // key and set again; a new dictionary would lose the other settings.
               QVariantMap base = box.baseSettingsDict();
               base.insert(QUILSourceObjKeyURLListUserAgent, agents->currentText());
               box.setBaseSettingsDict(base);
           }}}});

    m_panels.add({QStringLiteral("QUILEditSourceURLListFileView"),
                  {Bind::row<Box>("urlListFilePath",
                                  m_urlListFile->QUILEditSourceTypeURLListFilePathField)}});

    auto& ug = *m_urlGenerator;
    QLineEdit* range = ug.WKLEditSourceTypeURLGenRangeInfoField;
    m_panels.add({QStringLiteral("WKLEditSourceURLGeneratorView"),
                  {Bind::row<Box>("urlgenBaseURLField", ug.WKLEditSourceTypeURLGenBaseURLField),
                   {"urlgenReplaceRangeString",
                    {range},
                    [=, this](const Box& box) {
                        // The stored text is shown as it is, even when it is not a valid range, so
                        // the user can see and correct it.
                        range->setText(box.urlgenReplaceRangeString());
                        int location = 0;
                        int length = 0;
                        // An empty range has nothing to highlight: "{7, 2}" selects two characters
                        // from position 7 of the base URL, while "{7, 0}" is shown in the field
                        // and selects nothing.
                        if (parseRange(box.urlgenReplaceRangeString(), &location, &length)
                            && length > 0)
                            showURLGenSelection(box.urlgenBaseURLField(), location, length);
                    },
                    [=](Box& box) { box.setUrlgenReplaceRangeString(range->text()); }},
                   Bind::row<Box>("urlgenMethod", ug.WKLEditSourceTypeURLGenMethodSelector),
                   Bind::row<Box>("urlgenStartField", ug.WKLEditSourceTypeURLGenStartField),
                   Bind::row<Box>("urlgenEndField", ug.WKLEditSourceTypeURLGenEndField),
                   Bind::row<Box>("urlgenShouldPad", ug.WKLEditSourceTypeURLGenShouldPadSelector),
                   Bind::row<Box>("urlgenFilePath", ug.WKLEditSourceTypeURLGenListFileField)}});

    auto& di = *m_directory;
    m_panels.add(
        {QStringLiteral("WKLEditSourceDirectoryView"),
         // The "none set" text says there is no folder yet; it is never one.
         {Bind::row<Box>("dirlistPathStr", di.WKLEditSourceTypeDirFilesPathField,
                         {.empty = noneSetText, .emptyIsNone = true}),
          Bind::row<Box>("dirlistSearchSubfolders",
                         di.WKLEditSourceTypeDirFilesSearchSubfoldersButton),
          Bind::row<Box>("dirlistIgnoreDotfiles",
                         di.QUILEditSourceTypeDirFilesIgnoreDotfilesButton),
          Bind::row<Box>("dirlistFileTypesMethod",
                         di.QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons,
                         {.unshown = {"WKLEditWindowController",
                                      "doHandleEditSource:WCKSourceObjTypeKeyDirectory",
                                      "Selecting FileType Radio Button with tag:%d"}}),
          Bind::row<Box>("dirlistAllowedFileTypes", di.QUILEditSourceTypeDirFilesTypesListField)}});

    // These calls add further panels to the same m_panels, each through its own view name.
    addSearchBindings();
    addServerBindings();

    m_panels.add({QStringLiteral("WKLEditSourceLinksOnPageView"),
                  {Bind::row<Box>("sourceLinksOnPageURL",
                                  m_linksOnPage->WKLEditSourceTypeLinksOnPageURLField)}});
    m_panels.add({QStringLiteral("QUILEditSourceAppleScriptView"),
                  {Bind::row<Box>("sourceAppleScript",
                                  m_appleScript->QUILEditSourceTypeAppleScriptTextView)}});
    m_panels.add(
        {QStringLiteral("QUILEditSourceStaticTextView"),
         {Bind::row<Box>("sourceStaticText", m_staticText->QUILEditSourceTypeStaticTextView)}});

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
               // Missing keys read as empty text, so a box that was never loaded fills the panel
               // without a special case.
               const QString url = settings.value(QStringLiteral("url")).toString();
               const QString header = settings.value(QStringLiteral("header")).toString();
               changedURL->setText(url);
               QString text =
                   cocoaFormat(QStringLiteral("%@:\n"),
                               {StringTable::localizedString(QStringLiteral("LastLoadedInfo"))});
               // The saved header is shown just when there is a URL for it to belong to; otherwise
               // the label holds the heading line alone.
               if (!url.isEmpty() && !header.isEmpty())
                   text += header;
               information->setText(text);
           },
           [=](Box& box) {
               // This replaces the whole dictionary, which also drops the saved header: after an
               // OK, the next fill shows the heading without header text.
               box.setSourceLoadIfChangedSettings({{QStringLiteral("url"), changedURL->text()}});
           }}}});

    m_panels.add({QStringLiteral("QUILEditSourceYubNubView"),
                  {Bind::row<Box>("sourceYubNubCommand", m_yubNub->QUILEditSourceYubNubCommandField,
                                  {.empty = helpCommand})}});

    addASCIIArtBindings();
}

void SourcePanel::addSearchBindings()
{
    // go refers to the form object itself, not to a local copy, so the function below that
    // captures it by reference stays valid after this method returns, as long as m_google lives.
    auto& go = *m_google;
    QLineEdit* key = go.googleKeyField;
    QComboBox* queries = go.googleQueryComboBox;
    m_panels.add(
        {QStringLiteral("WKLEditGoogleSearchView"),
         {{"googleKey",
           {key},
           [=](const Box& box) {
               const QString stored = box.googleKey();
               // A missing key is reported but does not block the edit, and the field is filled
               // either way.
               if (stored.isEmpty())
                   logLine(QStringLiteral("The Google API Key is empty, you must have it to "
                                          "perform queries."),
                           LogPriority::Minimum);
               key->setText(stored);
           },
           [=](Box& box) { box.setGoogleKey(key->text()); }},
          {"googleQuery",
           {queries},
           [=, this, &go](const Box& box) {
               // The combo box is filled first, as the write function later takes the query from
               // its current text.
               fillQueryHistory(box.googleQuery());
               UserDefaults& defaults = UserDefaults::standardUserDefaults();
               // The count stays 0 unless the last query was made today: a stored 25 from
               // yesterday is shown as 0. A missing or unreadable date has the same effect.
               qint64 daily = 0;
               const QVariant lastDate = defaults.objectForKey(WKLPrefKeyGoogleQueryLastDate);
               if (lastDate.isValid() && queryDay(lastDate.toString()) == QDate::currentDate())
                   daily = defaults.integerForKey(WKLPrefKeyGoogleQueriesDailyCount);
               go.googleDailyCountField->setText(cocoaFormat(
                   StringTable::localizedString(QStringLiteral("Today's Query Count: %@")),
                   {daily}));
               // The lifetime count has no day attached and is shown as stored.
               go.googleLifetimeCountField->setText(
                   cocoaFormat(StringTable::localizedString(QStringLiteral("GoogleLifetimeCount")),
                               {defaults.integerForKey(WKLPrefKeyGoogleQueriesLifetimeCount)}));
           },
           [=](Box& box) { storeQuery(box, queries->currentText()); }},
          Bind::row<Box>("googleStartIndex", go.googleStartIndexField),
          Bind::row<Box>("googleMaxResults", go.googleMaxResultsField),
          Bind::row<Box>("googleFilter", go.googleShouldFilterMatrix),
          Bind::row<Box>("googleSafeSearch", go.googleSafeSearchMatrix),
          Bind::row<Box>("googleRestrict", go.googleRestrictField),
          Bind::row<Box>("googleLanguage", go.googleLanguageField),
          Bind::row<Box>("googleResultType", go.googleResultTypeMatrix)}});
}

// Rebuilds the combo box from the stored queries and then shows the box's own query, whether or
// not it is among them.
void SourcePanel::fillQueryHistory(const QString& query)
{
    QComboBox* queries = m_google->googleQueryComboBox;
    // Clearing comes before the history is read, so a box shown after another one does not inherit
    // its entries even when no history exists.
    queries->clear();
    const QVariant history =
        UserDefaults::standardUserDefaults().objectForKey(WKLPrefKeyGoogleQueries);
    QStringList entries;
    // An invalid value means the key was never stored, which is logged as an error as well; a
    // stored but empty list gets a verbose line.
    if (!history.isValid()) {
        logLine(QStringLiteral("The Google queries in the defaults were NIL."),
                LogPriority::Verbose);
        logLine(QStringLiteral(
                    "Edit Window:ERROR:While editing Google source, googleQueriesToUse was NIL"),
                LogPriority::Error);
    } else {
        for (const QVariant& entry : history.toList())
            entries << entry.toString();
        if (entries.isEmpty())
            logLine(QStringLiteral("There were no Google queries in the defaults to use."),
                    LogPriority::Verbose);
        queries->addItems(entries);
    }
    // A query from the history is selected as an item. Another one, for instance from a document
    // made elsewhere, is put in as typed text without joining the list.
    if (!selectTitle(queries, query)) {
        // This must precede setEditText(), because dropping the selection also clears the edit
        // text.
        queries->setCurrentIndex(-1);
        queries->setEditText(query);
    }
    // A combo box that is not editable has no completer.
    if (QCompleter* completer = queries->completer())
        completer->setCompletionMode(QCompleter::InlineCompletion);
}

void SourcePanel::storeQuery(BoxSourceObject& box, const QString& query)
{
    // The box is updated before the early returns, so clearing the query or repeating an old one
    // still reaches it.
    box.setGoogleQuery(query);
    if (query.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QVariantList history = defaults.arrayForKey(WKLPrefKeyGoogleQueries);
    // A repeated query keeps its old place in the history, so the order is that of first use, and
    // the entry dropped below is the one added longest ago.
    if (history.contains(query))
        return;
    const qint64 limit = defaults.integerForKey(WKLPrefKeyGoogleQueriesMax);
    // One entry leaves for the one that arrives: with a limit of 2, the list x, y plus z becomes
    // y, z. A list already longer than the limit keeps its length. The empty check matters when
    // the limit is 0, where there would be nothing to remove.
    if (!history.isEmpty() && history.size() >= limit)
        history.removeFirst();
    history << query;
    // arrayForKey() filled a local list, so the new history takes effect when it is set here.
    defaults.setObjectForKey(history, WKLPrefKeyGoogleQueries);
}

void SourcePanel::addServerBindings()
{
    auto& ex = *m_expertURL;
    // The URL is stored as one string but edited in six controls, so they all belong to the one
    // binding for expertURLString and are filled and written together.
    QList<QWidget*> urlParts{
        ex.WKLEditSourceTypeExpertURLProtocolSelector, ex.WKLEditSourceTypeExpertURLUsernameField,
        ex.WKLEditSourceTypeExpertURLPasswordField,    ex.WKLEditSourceTypeExpertURLHostnameField,
        ex.WKLEditSourceTypeExpertURLPortNumberField,  ex.WKLEditSourceTypeExpertURLPathField};
    m_panels.add({QStringLiteral("WKLEditSourceExpertURLView"),
                  {{"expertURLString", urlParts, [this](const Box& box) { fillExpertURL(box); },
                    [this](Box& box) { writeExpertURL(box); }},
                   Bind::row<Box>("expertURLMethod", ex.WKLEditSourceTypeExpertURLMethodSelector),
                   Bind::row<Box>("expertURLIncludeResultHeader",
                                  ex.WKLEditSourceTypeExpertURLIncludeHeaderCheckbox),
                   Bind::row<Box>("expertURLArgs", ex.WKLEditSourceTypeExpertURLArgsTableView),
                   // The header parts have no control; every fill and OK says so.
                   {"expertURLHeaderParts",
                    {},
                    [](const Box&) { Console::logRaw(HeaderPartsFillLine); },
                    [](Box&) {
                        // The OK line goes to the console and the log, the fill line to the
                        // console alone.
                        Console::logRaw(HeaderPartsOKLine);
                        logLine(HeaderPartsOKLine, LogPriority::Quiet);
                    }}}});

    auto& ux = *m_unixCommand;
    m_panels.add(
        {QStringLiteral("WKLEditSourceUNIXCommandView"),
         {Bind::row<Box>("srcUNIXCommandPath", ux.WKLEditSourceTypeUNIXCommandPathField),
          Bind::row<Box>("srcUNIXCommandArgs", ux.WKLEditSourceTypeUNIXCommandArgsTableView),
          Bind::row<Box>("srcUNIXCommandForceASCII",
                         ux.QUILEditSourceTypeUNIXCommandForceASCIICheckbox)}});

    // The keyring files a password under the user and server: those come first, and a
    // changed user or server writes the password again under them.
    auto& my = *m_mysql;
    // The port counts as part of the server: it is listed among the password's controls along with
    // user and host, whereas the socket is not. A row added here that the password depends on
    // belongs before it and in that list.
    m_panels.add(
        {QStringLiteral("WKLEditSourceMySQLView"),
         {Bind::row<Box>("mysqlUser", my.WKLEditSourceTypeMySQLUserField),
          Bind::row<Box>("mysqlHost", my.WKLEditSourceTypeMySQLHostField),
          Bind::row<Box>("mysqlPort", my.WKLEditSourceTypeMySQLPortField),
          Bind::row<Box>("mysqlSocket", my.WKLEditSourceTypeMySQLSocketField),
          withControls(Bind::row<Box>("mysqlPassword", my.WKLEditSourceTypeMySQLPasswordField),
                       {my.WKLEditSourceTypeMySQLUserField, my.WKLEditSourceTypeMySQLHostField,
                        my.WKLEditSourceTypeMySQLPortField}),
          Bind::row<Box>("mysqlQuery", my.WKLEditSourceTypeMySQLQueryTextView),
          Bind::row<Box>("mysqlReturnArray", my.WKLEditSourceTypeMySQLReturnArrayCheckbox)}});

    // The password row follows the same pattern as the MySQL one: URL and user come before it and
    // are named as its extra controls, so this order should be kept when rows are added.
    auto& cu = *m_curl;
    m_panels.add(
        {QStringLiteral("WKLEditSourceCURLView"),
         {Bind::row<Box>("sourceCURLURL", cu.WKLEditSourceTypeCURLURLField),
          Bind::row<Box>("sourceCURLUser", cu.WKLEditSourceTypeCURLUserField),
          withControls(Bind::row<Box>("sourceCURLPassword", cu.WKLEditSourceTypeCURLPasswordField),
                       {cu.WKLEditSourceTypeCURLURLField, cu.WKLEditSourceTypeCURLUserField}),
          Bind::row<Box>("sourceCURLWhatDataReturned", cu.WKLEditSourceTypeCURLReturnDataPopUp),
          Bind::row<Box>("sourceCURLShouldFollow", cu.WKLEditSourceTypeCURLShouldFollowCheckbox),
          Bind::row<Box>("sourceCURLUserAgent", cu.WKLEditSourceTypeCURLUserAgentField),
          Bind::row<Box>("sourceCURLCookie", cu.WKLEditSourceTypeCURLCookieField),
          Bind::row<Box>("sourceCURLReferer", cu.WKLEditSourceTypeCURLRefererField),
          Bind::row<Box>("sourceCURLHeaderLines", cu.WKLEditSourceTypeCURLHeaderLinesTable),
          Bind::row<Box>("sourceCURLWhichFormMethod", cu.WKLEditSourceTypeCURLMethodPopUp),
          Bind::row<Box>("sourceCURLFormData", cu.WKLEditSourceTypeCURLFormDataTable)}});

    // The parameters live in the sheet, not in a control: the dictionary is written at
    // every OK.
    m_panels.add({QStringLiteral("QUILEditSourceSOAPView"),
                  {{"sourceSOAPSettings",
                    {},
                    [this](const Box& box) { fillSOAP(box); },
                    [this](Box& box) { writeSOAP(box); }}}});
}

// The font name has two bindings. The first follows the pop-up; the second has no control and no
// fill, and runs after it, so a font chosen in the pop-up is already on the box when
// giveFirstFixedWidthFont() is called. Swapping them would let the default be considered before
// the user's choice.
void SourcePanel::addASCIIArtBindings()
{
    auto& aa = *m_asciiArt;
    QComboBox* fonts = aa.WKLEditASCIIFontPopUpButton;
    m_panels.add({QStringLiteral("WKLEditASCIIArtView"),
                  {Bind::row<Box>("eggASCIISourceURLString", aa.WKLEditASCIISourceURLField),
                   Bind::row<Box>("eggASCIIConversionTable", aa.WKLEditASCIIConversionTableField),
                   {"eggASCIIFontName",
                    {fonts},
                    [=](const Box& box) {
                        // A stored font that the pop-up does not list falls back to the first
                        // item, if there is one. A box without a font name leaves the selection as
                        // it is.
                        if (!box.eggASCIIFontName().isEmpty()
                            && !selectTitle(fonts, box.eggASCIIFontName()) && fonts->count() > 0)
                            fonts->setCurrentIndex(0);
                    },
                    [=](Box& box) {
                        // With nothing selected, for example when the pop-up is empty, the box
                        // keeps its stored font instead of receiving an empty name.
                        if (fonts->currentIndex() >= 0)
                            box.setEggASCIIFontName(fonts->currentText());
                    }},
                   // A new box has no font yet: it gets the first fixed-width one at OK.
                   {"eggASCIIFontName", {}, {}, [](Box& box) { giveFirstFixedWidthFont(box); }},
                   Bind::row<Box>("eggASCIIFontSize", aa.WKLEditASCIIFontSizeField),
                   Bind::row<Box>("eggASCIIKerning", aa.WKLEditASCIIKerningField),
                   Bind::row<Box>("eggASCIILeading", aa.WKLEditASCIILineHeightField),
                   Bind::row<Box>("eggASCIIColumnWidth", aa.WKLEditASCIIOutputColumnWidthField),
                   Bind::row<Box>("eggASCIIScrunch", aa.WKLEditASCIIScrunchPopUpButton),
                   Bind::row<Box>("eggASCIIColorOutput", aa.WKLEditASCIIColorOutputCheckbox),
                   Bind::row<Box>("eggASCIIBackgroundColor", aa.WKLEditASCIIBackgroundColorWell)}});
}
