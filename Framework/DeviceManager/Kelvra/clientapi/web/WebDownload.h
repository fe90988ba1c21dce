#pragma once

#include "DeviceManager/Kelvra/clientapi/web/IWebDownload.h"
#include "DeviceManager/Kelvra/clientapi/web/TransferDeadline.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QFile;

namespace LibClientApi {

/// Fetches one URL at a time into a file, writing as the data arrives; a failed transfer leaves
/// no file. Only a whole reply with a 2xx status is success: a redirect, an error status, a file
/// past the cap (setMaxBytes), a stall and a transfer past its deadline fail it, with a text that
/// says which (errorString). Thread rule: lives and is called on one thread (its network
/// manager's).
class CWebDownload : public QObject, public IWebDownload {
    Q_OBJECT
    Q_INTERFACES(LibClientApi::IWebDownload)
public:
    /// The most read from the reply at once.
    static constexpr qint64 kChunkSize = 10485760;
    /// The most of a reply held in the network layer before it is written.
    static constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;
    /// A transfer that moves no data for this long ends with an error.
    static constexpr int kDefaultTransferTimeoutMs = 60000;
    /// The largest file taken unless the caller sets another cap.
    static constexpr qint64 kDefaultMaxBytes = qint64(1) << 30;

    explicit CWebDownload(QObject* parent = nullptr);
    ~CWebDownload() override;

    bool download(const QString& url, const QString& path) override;
    void abort() override;
    bool wasSuccessful() const override { return !m_inProgress && m_successful; }
    bool isFinished() const override { return !m_inProgress; }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    /// The stall limit of later transfers.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    /// The largest file later transfers take; a longer one (announced or arriving) is aborted.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }
    /// The deadline of later transfers, sized by the file's announced length (at most the cap).
    void setDeadline(const TransferDeadline& deadline) { m_deadline = deadline; }
    const TransferDeadline& deadline() const { return m_deadline; }
    /// Why the last transfer failed; empty when it did not.
    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    void finished(bool successfulTransfer) override;
    void downloadProgress(qint64 bytesRecieved, qint64 bytesTotal) override;
    void error(QNetworkReply::NetworkError code, QString stErrorString) override;

private Q_SLOTS:
    void transferFinished();
    void handleError(QNetworkReply::NetworkError code);
    void storeData();
    void checkHeaders();
    void deadlinePassed();

private:
    /// Marks the transfer failed once and tells it; with `abortReply`, aborts the reply, whose
    /// error and finish follow at once.
    void fail(QNetworkReply::NetworkError code, const QString& text, bool abortReply = true);

    QNetworkAccessManager* m_manager;  // child
    QPointer<QNetworkReply> m_reply;   // the manager's child; deleted later when finished
    QFile* m_file = nullptr;           // child while a download runs
    QTimer* m_deadlineTimer;           // child; runs while a transfer does
    QElapsedTimer m_started;
    bool m_inProgress = false;
    bool m_successful = false;
    bool m_failed = false;      // a cause was told for the running transfer
    bool m_abortAsked = false;  // the caller's abort, not a limit
    qint64 m_written = 0;
    int m_allowedMs = 0;
    QString m_errorString;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    qint64 m_maxBytes = kDefaultMaxBytes;
    TransferDeadline m_deadline;
};

}  // namespace LibClientApi
