#include "toolkit/network/NetworkErrors.h"

#include "toolkit/foundation/CocoaFormat.h"

QString shortBodyReason(const QByteArray& method, int status, const HttpTransfer::Fields& fields,
                        qint64 received)
{
    if (method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304)
        return {};
    bool known = false;
    const qint64 declared =
        HttpTransfer::field(fields, "Content-Length").trimmed().toLongLong(&known);
    const QByteArray coding = HttpTransfer::field(fields, "Content-Encoding").trimmed().toLower();
    if (!known || declared <= received || !(coding.isEmpty() || coding == "identity"))
        return {};
    return cocoaFormat(QStringLiteral("The connection closed after %d of %d bytes."),
                       {received, declared});
}
