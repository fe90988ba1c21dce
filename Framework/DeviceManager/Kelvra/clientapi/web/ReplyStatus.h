#pragma once

#include <QNetworkReply>
#include <QString>

namespace LibClientApi {

/// Why an HTTP reply whose headers have come is no success: its status is outside 2xx. Answers
/// the reason in words ("http://host/path answered HTTP status 404 Not Found") and sets `code` to
/// the network error that stands for the status; empty (and `code` untouched) while no status
/// has come and for a 2xx status.
QString statusFailure(const QNetworkReply& reply, QNetworkReply::NetworkError& code);

/// The text of an error the network layer reported for `reply`, of which `received` bytes of
/// body have come: a connection closed before the announced length says how much is missing.
QString networkFailure(const QNetworkReply& reply, QNetworkReply::NetworkError code, qint64 received);

/// Why a reply that ended with `received` bytes of body is cut short: the length it announced is
/// more. Empty when it announced none or all of it came. The network layer does not always see a
/// connection closed early as an error, so the end of every transfer asks this too.
QString shortBodyFailure(const QNetworkReply& reply, qint64 received);

}  // namespace LibClientApi
