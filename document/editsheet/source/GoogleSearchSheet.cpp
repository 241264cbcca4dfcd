/*
 * Edits a web search source and keeps a history of its queries outside the box. On fill,
 * bindings() shows the key, fillQueryHistory() rebuilds the combo box from the user defaults, and
 * the two counts are read from there as well. On write-back, storeQuery() puts the query on the
 * box and adds a new one to the history that the next fill reads. The remaining options are plain
 * row bindings.
 */
#include <QCompleter>
#include <QDate>
#include <QLocale>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include "ui_WKLEditGoogleSearchView.h"

namespace {

// The day of the last query as the search source writes it ("%m/%d/%y %I:%M %p").
QDate googleQueryDay(const QString& text)
{
    // The two-digit year is read as 19yy, so "03/05/24 02:15 PM" first comes out in 1924 and the
    // step below moves it to 2024. The C locale keeps AM and PM readable whatever the user's
    // language.
    QDateTime time = QLocale::c().toDateTime(text, QStringLiteral("MM/dd/yy hh:mm AP"));
    if (time.isValid() && time.date().year() < 2000)
        time = time.addYears(100);
    // Text in another form gives a null date, which equals no real day, so the caller treats it as
    // not today.
    return time.date();
}

// A web search: its key, its query (chosen from the ones typed before) and its options.
class GoogleSearchSheet : public FormSheet<BoxSourceObject, Ui::WKLEditGoogleSearchView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& go = m_form;
        QLineEdit* key = go.googleKeyField;
        QComboBox* queries = go.googleQueryComboBox;
        return {{"googleKey",
                 {key},
                 [=](const Box& box) {
                     const QString stored = box.googleKey();
                     if (stored.isEmpty())
                         PanelControls::logLine(QStringLiteral("The Google API Key is empty, you "
                                                               "must have it to perform queries."),
                                                LogPriority::Minimum);
                     key->setText(stored);
                 },
                 [=](Box& box) { box.setGoogleKey(key->text()); }},
                {"googleQuery",
                 {queries},
                 [this](const Box& box) {
                     fillQueryHistory(box.googleQuery());
                     UserDefaults& defaults = UserDefaults::standardUserDefaults();
                     // The stored daily count belongs to the day of the last query: 12 queries
                     // made yesterday show as 0 today. The stored number itself is not reset here.
                     qint64 daily = 0;
                     const QVariant lastDate = defaults.objectForKey(WKLPrefKeyGoogleQueryLastDate);
                     if (lastDate.isValid()
                         && googleQueryDay(lastDate.toString()) == QDate::currentDate())
                         daily = defaults.integerForKey(WKLPrefKeyGoogleQueriesDailyCount);
                     m_form.googleDailyCountField->setText(cocoaFormat(
                         StringTable::localizedString(QStringLiteral("Today's Query Count: %@")),
                         {daily}));
                     m_form.googleLifetimeCountField->setText(cocoaFormat(
                         StringTable::localizedString(QStringLiteral("GoogleLifetimeCount")),
                         {defaults.integerForKey(WKLPrefKeyGoogleQueriesLifetimeCount)}));
                 },
                 [=](Box& box) { storeQuery(box, queries->currentText()); }},
                Bind::row<Box>("googleStartIndex", go.googleStartIndexField),
                Bind::row<Box>("googleMaxResults", go.googleMaxResultsField),
                Bind::row<Box>("googleFilter", go.googleShouldFilterMatrix),
                Bind::row<Box>("googleSafeSearch", go.googleSafeSearchMatrix),
                Bind::row<Box>("googleRestrict", go.googleRestrictField),
                Bind::row<Box>("googleLanguage", go.googleLanguageField),
                Bind::row<Box>("googleResultType", go.googleResultTypeMatrix)};
    }

private:
    void fillQueryHistory(const QString& query)
    {
        QComboBox* queries = m_form.googleQueryComboBox;
        queries->clear();
        const QVariant history =
            UserDefaults::standardUserDefaults().objectForKey(WKLPrefKeyGoogleQueries);
        QStringList entries;
        // A history that was never stored and one that is stored but empty are told apart: the
        // first is also logged as an error.
        if (!history.isValid()) {
            PanelControls::logLine(QStringLiteral("The Google queries in the defaults were NIL."),
                                   LogPriority::Verbose);
            PanelControls::logLine(QStringLiteral("Edit Window:ERROR:While editing Google "
                                                  "source, googleQueriesToUse was NIL"),
                                   LogPriority::Error);
        } else {
            for (const QVariant& entry : history.toList())
                entries << entry.toString();
            if (entries.isEmpty())
                PanelControls::logLine(
                    QStringLiteral("There were no Google queries in the defaults to use."),
                    LogPriority::Verbose);
            queries->addItems(entries);
        }
        if (!PanelControls::selectTitle(queries, query)) {
            // Filling an empty combo box can select its first item, so the selection is dropped
            // before the query goes in as free text. In the other order, dropping it would wipe
            // the text.
            queries->setCurrentIndex(-1);
            queries->setEditText(query);
        }
        if (QCompleter* completer = queries->completer())
            completer->setCompletionMode(QCompleter::InlineCompletion);
    }

    static void storeQuery(BoxSourceObject& box, const QString& query)
    {
        // The box takes the query even when it is empty or already known; the returns below skip
        // just the history.
        box.setGoogleQuery(query);
        if (query.isEmpty())
            return;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        QVariantList history = defaults.arrayForKey(WKLPrefKeyGoogleQueries);
        if (history.contains(query))
            return;
        const qint64 limit = defaults.integerForKey(WKLPrefKeyGoogleQueriesMax);
        // At most one entry makes room for the new one: with a limit of 3, the list a, b, c plus d
        // becomes b, c, d. The empty check keeps removeFirst() off an empty list when the limit is
        // 0.
        if (!history.isEmpty() && history.size() >= limit)
            history.removeFirst();
        history << query;
        defaults.setObjectForKey(history, WKLPrefKeyGoogleQueries);
    }
};

const SheetEntry<GoogleSearchSheet> googleSearchSheetEntry("WKLEditGoogleSearchView");

} // namespace
