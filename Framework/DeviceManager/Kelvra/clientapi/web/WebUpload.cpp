#include "DeviceManager/Kelvra/clientapi/web/WebUpload.h"
#include "DeviceManager/Kelvra/clientapi/web/ReplyStatus.h"

#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace LibClientApi {

namespace {

/// A name that would end the part's quoted file name or its header line.
bool breaksPartHeader(const QString& fileName) {
    return fileName.contains(QLatin1Char('"')) || fileName.contains(QLatin1Char('\r')) ||
           fileName.contains(QLatin1Char('\n'));
}

}  // namespace

CWebUpload::CWebUpload(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadlineTimer(new QTimer(this)) {
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, &CWebUpload::deadlinePassed);
}

CWebUpload::~CWebUpload() = default;

bool CWebUpload::upload(const QString& url, const QString& location, QIODevice* device, const QString& fileName) {
    m_errorOccurred = false;
    m_errorString.clear();
    if (!device || breaksPartHeader(fileName))
        return false;
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return false;
    if (!device->isReadable())
        return false;
    m_inProgress = true;
    m_abortAsked = false;
    m_replyBytes = 0;

    // The body goes with its reply, not with this long-lived object: otherwise every upload's
    // content would stay in memory until the client ends.
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart locationPart;
    locationPart.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant("form-data; name=\"location\""));
    locationPart.setBody(location.toLatin1());
    multiPart->append(locationPart);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("application/octet-stream"));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant(QStringLiteral("form-data; name=\"file\"; filename=\"") + fileName + QLatin1Char('"')));
    filePart.setBodyDevice(device);
    multiPart->append(filePart);

    QNetworkRequest request(QUrl(url + QStringLiteral("/cgi-bin/post.py"), QUrl::TolerantMode));
    // A stalled projector ends the transfer instead of blocking the client's thread for good.
    request.setTransferTimeout(m_transferTimeoutMs);
    // A redirect is an answer of its own, which fails the upload, never a second post elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager->post(request, multiPart.get());
    multiPart.release()->setParent(m_reply);
    // The reply is read as it comes, through a small buffer, and thrown away: a projector that
    // answers without end cannot fill the memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    // By name: the reply's connections may be freed on the network manager's own thread, and
    // connections by name keep no object of this library there.
    connect(m_reply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(handleError(QNetworkReply::NetworkError)));
    connect(m_reply, SIGNAL(uploadProgress(qint64, qint64)), this, SIGNAL(uploadProgress(qint64, qint64)));
    connect(m_reply, SIGNAL(metaDataChanged()), this, SLOT(checkStatus()));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(discardReply()));
    connect(m_reply, SIGNAL(finished()), this, SLOT(transferFinished()));
    // The deadline grows with what is sent: a small buffer, a large file.
    m_allowedMs = m_deadline.allowedMs(device->size() + location.size());
    m_deadlineTimer->start(m_allowedMs);
    return true;
}

bool CWebUpload::uploadLocalFile(const QString& url, const QString& location, const QString& path,
                                 const QString& fileName) {
    delete m_file;
    m_file = new QFile(path, this);
    const bool started = upload(url, location, m_file, fileName.isEmpty() ? path : fileName);
    if (!started) {
        delete m_file;
        m_file = nullptr;
    }
    return started;
}

void CWebUpload::abort() {
    if (m_reply) {
        m_abortAsked = true;
        m_reply->abort();
    }
}

void CWebUpload::fail(QNetworkReply::NetworkError code, const QString& text, bool abortReply) {
    if (m_errorOccurred)
        return;  // the first cause stands; the abort's own error follows it
    m_errorOccurred = true;
    m_inProgress = false;
    m_errorString = text;
    qDebug() << "Upload Error " << text;
    Q_EMIT error(code, text);
    if (abortReply && m_reply)
        m_reply->abort();
}

void CWebUpload::handleError(QNetworkReply::NetworkError code) {
    QString text = m_reply ? networkFailure(*m_reply, code, m_replyBytes + m_reply->bytesAvailable()) : QString();
    // The network layer ends a transfer at its stall limit as if it were aborted.
    if (code == QNetworkReply::OperationCanceledError && !m_abortAsked)
        text = QStringLiteral("The upload moved no byte for %1 ms").arg(m_transferTimeoutMs);
    fail(code, text, false);  // the reply is ending by itself
}

void CWebUpload::checkStatus() {
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    if (m_reply) {
        const QString failure = statusFailure(*m_reply, code);
        if (!failure.isEmpty())
            fail(code, failure);
    }
}

void CWebUpload::discardReply() {
    while (m_reply && !m_errorOccurred && m_reply->bytesAvailable() > 0) {
        const qint64 skipped = m_reply->skip(kReadBufferBytes);
        if (skipped <= 0)
            break;
        m_replyBytes += skipped;
        if (m_replyBytes > kMaxReplyBytes)
            fail(QNetworkReply::ProtocolFailure,
                 QStringLiteral("The upload's reply passed %1 bytes").arg(kMaxReplyBytes));
    }
}

void CWebUpload::deadlinePassed() {
    if (m_reply)
        fail(QNetworkReply::TimeoutError,
             QStringLiteral("The upload took longer than its deadline of %1 ms").arg(m_allowedMs));
}

void CWebUpload::transferFinished() {
    m_deadlineTimer->stop();
    if (m_reply) {
        // A status that came with the end only (a reply without headers before it) decides too.
        checkStatus();
        discardReply();
        // A peer that closes before the announced length can end the reply without an error.
        if (!m_errorOccurred) {
            const QString cut = shortBodyFailure(*m_reply, m_replyBytes);
            if (!cut.isEmpty())
                fail(QNetworkReply::RemoteHostClosedError, cut, false);
        }
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    delete m_file;
    m_file = nullptr;
    m_inProgress = false;
    Q_EMIT finished();
}

}  // namespace LibClientApi
