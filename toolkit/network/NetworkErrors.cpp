#include "toolkit/network/NetworkErrors.h"

#include <QNetworkRequest>

#include "toolkit/foundation/CocoaFormat.h"

QString shortBodyReason(const QNetworkReply& reply, qint64 received)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.operation() == QNetworkAccessManager::HeadOperation || (status >= 100 && status < 200)
        || status == 204 || status == 304)
        return {};
    bool known = false;
    const qint64 declared = reply.rawHeader("Content-Length").trimmed().toLongLong(&known);
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!known || declared <= received || !(coding.isEmpty() || coding == "identity"))
        return {};
    return cocoaFormat(QStringLiteral("The connection closed after %d of %d bytes."),
                       {received, declared});
}
