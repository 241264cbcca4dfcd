#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Writes SOAP and XML-RPC requests and reads their replies with libxml2. Replies are parsed
// without network access and without entity expansion; a reply carrying a DTD is refused.
class SoapEnvelope
{
public:
    enum Protocol { SOAP2001, SOAP1999, XMLRPC };

    // The keys of a decoded reply, as the system's invocation results name them.
    static inline const QString ResultKey = QStringLiteral("/Result");
    static inline const QString FaultCodeKey = QStringLiteral("/FaultCode");
    static inline const QString FaultStringKey = QStringLiteral("/FaultString");
    static inline const QString FaultExtraKey = QStringLiteral("/FaultExtra");
    static inline const QString IncomingBodyKey = QStringLiteral("/WSDebugInBody");
    static inline const QString IsFaultKey = QStringLiteral("/IsFault");

    // Parameters are written in the given order; names not in the dictionary are left out.
    // A name that is no XML name makes the request fail (null, with a console line).
    static QByteArray requestDocument(Protocol protocol, const QString& method,
                                      const QString& methodNamespace, const QVariantMap& parameters,
                                      const QStringList& order);
    // The decoded reply: the result, or the fault entries with IsFaultKey true.
    static QVariantMap decodeReply(Protocol protocol, const QByteArray& document);
};
