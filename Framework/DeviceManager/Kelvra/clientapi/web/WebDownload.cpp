#include "DeviceManager/Kelvra/clientapi/web/WebDownload.h"

#include <QFile>
#include <QNetworkRequest>
#include <QUrl>

namespace LibClientApi {

CWebDownload::CWebDownload(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

CWebDownload::~CWebDownload() = default;

bool CWebDownload::download(const QString& url, const QString& path) {
    if (m_inProgress)
        return false;
    m_successful = true;
    m_file = new QFile(path, this);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete m_file;
        m_file = nullptr;
        return false;
    }
    m_inProgress = true;
    m_reply = m_manager->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    // By name, as in the upload: the reply's connections may be freed on the network manager's
    // own thread.
    connect(m_reply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(handleError(QNetworkReply::NetworkError)));
    connect(m_reply, SIGNAL(downloadProgress(qint64, qint64)), this, SIGNAL(downloadProgress(qint64, qint64)));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(storeData()));
    connect(m_reply, SIGNAL(finished()), this, SLOT(transferFinished()));
    return true;
}

void CWebDownload::abort() {
    if (m_reply)
        m_reply->abort();
}

void CWebDownload::storeData() {
    if (!m_file || !m_reply)
        return;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kChunkSize);
        if (chunk.isEmpty())
            break;
        if (m_file->write(chunk) != chunk.size())
            m_successful = false;
    }
}

void CWebDownload::handleError(QNetworkReply::NetworkError code) {
    m_inProgress = false;
    m_successful = false;
    Q_EMIT error(code, m_reply ? m_reply->errorString() : QString());
}

void CWebDownload::transferFinished() {
    if (m_reply) {
        storeData();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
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
