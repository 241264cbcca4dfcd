/*
 * Builds HTML fragments for a result preview, encodes the finished page and saves it under the
 * path held in the user defaults. The caller joins the fragments it needs, passes the page to
 * write and, once the result says it was written, passes the result's path to open. Nothing is
 * kept between calls: path and encoding are read again for each write, so a changed preference
 * takes effect at the next preview.
 */
#include "document/resultwindows/PreviewPage.h"

#include "document/dialogs/UrlOpener.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/text/TextProcessor.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace PreviewPage {

QString heading(const QString& sourceURL)
{
    const QString url = sourceURL.toHtmlEscaped();
    return QStringLiteral("Results From: <a href=\"%1\">%1</a>").arg(url);
}

QString table(const QVariantList& array)
{
    TextProcessor processor;
    return processor.arrayToHTMLTableWithTableAttributesNumberingRows(
        array, QStringLiteral("border=\"1\" cellspacing=\"0\" cellpadding=\"2\""), true);
}

QString styled(const StyledText& text)
{
    const QString html = TagMan::htmlFromAttributedString(text);
    if (html.isEmpty())
        return QStringLiteral("<pre>%1</pre>").arg(text.string());
    return QStringLiteral("<font face=\"Monospace\" size=\"1\">%1</font>").arg(html);
}

int defaultStringEncoding()
{
    const QVariant stored =
        UserDefaults::standardUserDefaults().objectForKey(WKLDefaultStringEncoding);
    return stored.isValid() ? int(stored.toLongLong()) : int(StringEncodings::ASCII);
}

QString previewPath()
{
    return UserDefaults::standardUserDefaults().stringForKey(WKLPrefKeyPreviewTmpFilePath);
}

WriteResult write(const QString& page)
{
    WriteResult result;
    result.path = previewPath();
    result.encoding = defaultStringEncoding();
    // Looked up before the save, because a successful commit leaves a file at the path whether or
    // not one was there.
    result.fileExisted = !result.path.isEmpty() && QFileInfo::exists(result.path);
    bool encoded = false;
    const QByteArray bytes =
        StringEncodings::encode(page, quint32(result.encoding), false, &encoded);
    if (!encoded) {
        result.encodingFailed = true;
        return result;
    }
    // The path is tested after the encoding, so a page that cannot be encoded reports
    // encodingFailed even when no path is set.
    if (result.path.isEmpty())
        return result;
    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly))
        return result;
    file.write(bytes);
    result.written = file.commit();
    return result;
}

bool open(const QString& path)
{
    return UrlOpener::shared().open(QUrl::fromLocalFile(path));
}

} // namespace PreviewPage
