#include "DeviceManager/Kelvra/clientapi/web/WebDownload.h"
#include "DeviceManager/Kelvra/clientapi/web/ReplyStatus.h"

#include <QFile>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

namespace LibClientApi {

CWebDownload::CWebDownload(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadlineTimer(new QTimer(this)) {
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, &CWebDownload::deadlinePassed);
}

CWebDownload::~CWebDownload() = default;

bool CWebDownload::download(const QString& url, const QString& path) {
    if (m_inProgress)
        return false;
    m_successful = true;
    m_failed = false;
    m_abortAsked = false;
    m_written = 0;
    m_errorString.clear();
    m_file = new QFile(path, this);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete m_file;
        m_file = nullptr;
        return false;
    }
    m_inProgress = true;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setTransferTimeout(m_transferTimeoutMs);
    // A redirect is an answer of its own, which fails the download.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager->get(request);
    // Bounded: the network layer holds at most this much before storeData writes it out.
    m_reply->setReadBufferSize(kReadBufferBytes);
    // By name, as in the upload: the reply's connections may be freed on the network manager's
    // own thread.
    connect(m_reply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(handleError(QNetworkReply::NetworkError)));
    connect(m_reply, SIGNAL(downloadProgress(qint64, qint64)), this, SIGNAL(downloadProgress(qint64, qint64)));
    connect(m_reply, SIGNAL(metaDataChanged()), this, SLOT(checkHeaders()));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(storeData()));
    connect(m_reply, SIGNAL(finished()), this, SLOT(transferFinished()));
    // The base until the reply announces its length (checkHeaders).
    m_started.start();
    m_allowedMs = m_deadline.allowedMs(0);
    m_deadlineTimer->start(m_allowedMs);
    return true;
}

void CWebDownload::abort() {
    if (m_reply) {
        m_abortAsked = true;
        m_reply->abort();
    }
}

void CWebDownload::fail(QNetworkReply::NetworkError code, const QString& text, bool abortReply) {
    m_inProgress = false;
    m_successful = false;
    if (m_failed)
        return;  // the first cause stands; the abort's own error follows it
    m_failed = true;
    m_errorString = text;
    Q_EMIT error(code, text);
    if (abortReply && m_reply)
        m_reply->abort();
}

void CWebDownload::checkHeaders() {
    if (!m_reply || m_failed)
        return;
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    const QString failure = statusFailure(*m_reply, code);
    if (!failure.isEmpty()) {
        fail(code, failure);
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    const qint64 announced = length.toLongLong();
    if (announced > m_maxBytes) {
        fail(QNetworkReply::ProtocolFailure,
             QStringLiteral("The download announces %1 bytes, more than its cap of %2").arg(announced).arg(m_maxBytes));
        return;
    }
    // The deadline grows with the announced length, counted from the start.
    m_allowedMs = m_deadline.allowedMs(announced);
    m_deadlineTimer->start(static_cast<int>(std::max<qint64>(0, m_allowedMs - m_started.elapsed())));
}

void CWebDownload::storeData() {
    if (!m_file || !m_reply || m_failed)
        return;
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = m_maxBytes - m_written;
        if (m_reply->bytesAvailable() > room) {
            fail(QNetworkReply::ProtocolFailure,
                 QStringLiteral("The download passed its cap of %1 bytes").arg(m_maxBytes));
            return;  // the file is gone with the finish the abort brought
        }
        const QByteArray chunk = m_reply->read(kChunkSize);
        if (chunk.isEmpty())
            break;
        m_written += chunk.size();
        if (m_file->write(chunk) != chunk.size()) {
            fail(QNetworkReply::UnknownContentError,
                 QStringLiteral("The download could not be written to %1").arg(m_file->fileName()));
            return;
        }
    }
}

void CWebDownload::handleError(QNetworkReply::NetworkError code) {
    QString text = m_reply ? networkFailure(*m_reply, code, m_written + m_reply->bytesAvailable()) : QString();
    // The network layer ends a transfer at its stall limit as if it were aborted.
    if (code == QNetworkReply::OperationCanceledError && !m_abortAsked)
        text = QStringLiteral("The download moved no byte for %1 ms").arg(m_transferTimeoutMs);
    fail(code, text, false);  // the reply is ending by itself
}

void CWebDownload::deadlinePassed() {
    if (m_reply)
        fail(QNetworkReply::TimeoutError,
             QStringLiteral("The download took longer than its deadline of %1 ms").arg(m_allowedMs));
}

void CWebDownload::transferFinished() {
    if (m_reply) {
        // What arrived with the end: its status (when no headers came before) and its last bytes.
        checkHeaders();
        storeData();
        // A peer that closes before the announced length can end the reply without an error.
        if (!m_failed) {
            const QString cut = shortBodyFailure(*m_reply, m_written);
            if (!cut.isEmpty())
                fail(QNetworkReply::RemoteHostClosedError, cut, false);
        }
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_deadlineTimer->stop();
    if (m_file) {
        m_file->flush();
        m_file->close();
        if (!m_successful)
            m_file->remove();
        delete m_file;
        m_file = nullptr;
    }
    m_inProgress = false;
    Q_EMIT finished(m_successful);
}

}  // namespace LibClientApi
