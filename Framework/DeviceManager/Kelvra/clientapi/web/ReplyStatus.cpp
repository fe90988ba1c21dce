#include "DeviceManager/Kelvra/clientapi/web/ReplyStatus.h"

#include <QNetworkRequest>
#include <QUrl>

namespace LibClientApi {

namespace {

QNetworkReply::NetworkError errorFor(int status) {
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::ProtocolFailure;  // a redirect or another status that is no answer
}

}  // namespace

QString statusFailure(const QNetworkReply& reply, QNetworkReply::NetworkError& code) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return QString();
    const int value = status.toInt();
    if (value >= 200 && value <= 299)
        return QString();
    code = errorFor(value);
    // A peer's reason phrase may be of any length; a message needs its start only.
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(80);
    QString text =
        reply.url().toString(QUrl::RemoveUserInfo) + QStringLiteral(" answered HTTP status ") + QString::number(value);
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return text;
}

QString shortBodyFailure(const QNetworkReply& reply, qint64 received) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || received >= length.toLongLong())
        return QString();
    return QStringLiteral("The connection closed after %1 of the %2 bytes the reply announced")
        .arg(received)
        .arg(length.toLongLong());
}

QString networkFailure(const QNetworkReply& reply, QNetworkReply::NetworkError code, qint64 received) {
    if (code == QNetworkReply::RemoteHostClosedError) {
        const QString cut = shortBodyFailure(reply, received);
        if (!cut.isEmpty())
            return cut;
    }
    return reply.errorString();
}

}  // namespace LibClientApi
