#pragma once

#include "DeviceManager/Kelvra/clientapi/web/IWebDownload.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class QFile;

namespace LibClientApi {

/// Fetches one URL at a time into a file, writing as the data arrives; a failed transfer leaves
/// no file. Thread rule: lives and is called on one thread (its network manager's).
class CWebDownload : public QObject, public IWebDownload {
    Q_OBJECT
    Q_INTERFACES(LibClientApi::IWebDownload)
public:
    /// The most read from the reply at once.
    static constexpr qint64 kChunkSize = 10485760;

    explicit CWebDownload(QObject* parent = nullptr);
    ~CWebDownload() override;

    bool download(const QString& url, const QString& path) override;
    void abort() override;
    bool wasSuccessful() const override { return !m_inProgress && m_successful; }
    bool isFinished() const override { return !m_inProgress; }
    void setParent(QObject* parent) override { QObject::setParent(parent); }

Q_SIGNALS:
    void finished(bool successfulTransfer) override;
    void downloadProgress(qint64 bytesRecieved, qint64 bytesTotal) override;
    void error(QNetworkReply::NetworkError code, QString stErrorString) override;

private Q_SLOTS:
    void transferFinished();
    void handleError(QNetworkReply::NetworkError code);
    void storeData();

private:
    QNetworkAccessManager* m_manager;  // child
    QPointer<QNetworkReply> m_reply;   // the manager's child; deleted later when finished
    QFile* m_file = nullptr;           // child while a download runs
    bool m_inProgress = false;
    bool m_successful = false;
};

}  // namespace LibClientApi
