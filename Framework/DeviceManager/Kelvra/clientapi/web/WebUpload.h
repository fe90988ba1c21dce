#pragma once

#include "DeviceManager/Kelvra/clientapi/web/IWebUpload.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class QFile;

namespace LibClientApi {

/// Posts one file at a time as a multi-part form to "<url>/cgi-bin/post.py": a part "location"
/// and a part "file". Thread rule: lives and is called on one thread (its network manager's).
class CWebUpload : public QObject, public IWebUpload {
    Q_OBJECT
    Q_INTERFACES(LibClientApi::IWebUpload)
public:
    /// A transfer that moves no data for this long ends with an error.
    static constexpr int kDefaultTransferTimeoutMs = 60000;

    explicit CWebUpload(QObject* parent = nullptr);
    ~CWebUpload() override;

    /// Refuses (false, nothing sent) a device that does not open for reading and a file name
    /// holding a double quote, CR or LF, which would break out of the part's header.
    bool upload(const QString& url, const QString& location, QIODevice* device, const QString& fileName) override;
    bool uploadLocalFile(const QString& url, const QString& location, const QString& path,
                         const QString& fileName) override;
    void abort() override;
    bool isFinished() const override { return !m_inProgress; }
    bool hasError() const override { return m_errorOccurred; }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    /// The stall limit of later transfers.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

Q_SIGNALS:
    void finished() override;
    void uploadProgress(qint64 bytesRecieved, qint64 bytesTotal) override;
    void error(QNetworkReply::NetworkError code, QString stErrorString) override;

private Q_SLOTS:
    void transferFinished();
    void handleError(QNetworkReply::NetworkError code);

private:
    QNetworkAccessManager* m_manager;  // child
    QPointer<QNetworkReply> m_reply;   // the manager's child; deleted later when finished
    QFile* m_file = nullptr;           // child, made by uploadLocalFile
    bool m_errorOccurred = false;
    bool m_inProgress = false;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
};

}  // namespace LibClientApi
