#include "DeviceManager/Kelvra/clientapi/web/WebUpload.h"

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

CWebUpload::CWebUpload(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

CWebUpload::~CWebUpload() = default;

bool CWebUpload::upload(const QString& url, const QString& location, QIODevice* device, const QString& fileName) {
    m_errorOccurred = false;
    if (!device || breaksPartHeader(fileName))
        return false;
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return false;
    if (!device->isReadable())
        return false;
    m_inProgress = true;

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
    m_reply = m_manager->post(request, multiPart.get());
    multiPart.release()->setParent(m_reply);
    // By name: the reply's connections may be freed on the network manager's own thread, and
    // connections by name keep no object of this library there.
    connect(m_reply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(handleError(QNetworkReply::NetworkError)));
    connect(m_reply, SIGNAL(uploadProgress(qint64, qint64)), this, SIGNAL(uploadProgress(qint64, qint64)));
    connect(m_reply, SIGNAL(finished()), this, SLOT(transferFinished()));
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
    if (m_reply)
        m_reply->abort();
}

void CWebUpload::handleError(QNetworkReply::NetworkError code) {
    m_errorOccurred = true;
    m_inProgress = false;
    const QString text = m_reply ? m_reply->errorString() : QString();
    qDebug() << "Upload Error " << text;
    Q_EMIT error(code, text);
}

void CWebUpload::transferFinished() {
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    delete m_file;
    m_file = nullptr;
    m_inProgress = false;
    Q_EMIT finished();
}

}  // namespace LibClientApi
